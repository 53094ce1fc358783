// Every input the fuzzers ever found (tests/fixtures/fuzz/<target>/) stays a
// regression case: replayed through the same readers in every test run.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "FuzzTargets.h"

namespace fs = std::filesystem;

namespace {

// Nothing is expected of a single input beyond returning: a crash or an abort in a reader takes
// the whole test process down.
TEST(FuzzRegressions, EveryKeptInputIsRefusedOrLoadedWithoutHarm) {
    const std::pair<const char*, std::function<void(const std::string&)>> targets[] = {
        {"scene", fuzz::scene}, {"settings", fuzz::settings}, {"input", fuzz::inputScript}};
    int replayed = 0;
    for (auto& [name, run] : targets) {
        fs::path dir = fs::path(HAULER_FUZZ_FIXTURES) / name;
        ASSERT_TRUE(fs::is_directory(dir)) << dir;
        std::vector<fs::path> files;
        for (auto& f : fs::directory_iterator(dir)) files.push_back(f.path());
        // Directory iteration has no specified order; sorting keeps the replay order the same on
        // every machine.
        std::sort(files.begin(), files.end());
        for (auto& f : files) {
            SCOPED_TRACE(f.filename().string());
            std::ifstream in(f, std::ios::binary);
            std::stringstream ss;
            ss << in.rdbuf();
            run(ss.str());
            ++replayed;
        }
    }
    // Guards against passing on empty folders. The count spans all three targets, so one empty
    // folder alone does not fail it.
    EXPECT_GT(replayed, 0);
}

}  // namespace
