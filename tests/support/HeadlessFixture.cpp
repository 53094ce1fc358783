/*
 * Runs a real engine in-process at a fixed time step, and runs other programs as child processes
 * whose error text and exit status come back to the test. Both kinds of test keep their files in
 * per-process temp folders, which are recorded as they are made and removed when the process exits
 * normally.
 */
#include "support/HeadlessFixture.h"

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

namespace testing_support {

namespace fs = std::filesystem;

Headless::Headless(HeadlessOptions o) : dt_(o.dt) {
    engine_ = std::make_unique<eng::Engine>();
    if (o.run.assets.empty()) o.run.assets = HAULER_TEST_ASSETS;
    o.run.echoLog = false;
    std::string err;
    if (!bootstrap(*engine_, o.run, err)) ADD_FAILURE() << "bootstrap: " << err;
}

void Headless::load(const std::string& json, const std::string& label) { engine_->loadObjectsFromJson(json, label); }

void Headless::step(int frames) {
    for (int i = 0; i < frames; ++i) engine_->frame(dt_);
}

void Headless::stepSeconds(double s) {
    double target = engine_->time().time + s;
    // The 1e-9 slack keeps rounding in the summed steps from costing an extra frame; the guard
    // ends the loop if game time stands still.
    for (int guard = 0; engine_->time().time < target - 1e-9 && guard < 10000000; ++guard) engine_->frame(dt_);
}

namespace {
// What this process made goes with it: every test is a process of its own,
// and a suite run again and again (CI) would otherwise fill the temp disk.
// A forked child that exits the normal way leaves its parent's folders be.
struct MadeDirs {
    pid_t owner = getpid();
    std::vector<fs::path> paths;
    ~MadeDirs() {
        // A forked child inherits this list but has another pid, so it deletes nothing.
        if (getpid() != owner) return;
        std::error_code ec;
        for (const fs::path& p : paths) fs::remove_all(p, ec);
    }
};
MadeDirs& madeDirs() {
    static MadeDirs made;
    return made;
}
}  // namespace

// The pid keeps parallel test processes apart; asking for the same name again in one process
// empties that folder.
std::string tempDir(const std::string& name) {
    fs::path p = fs::temp_directory_path() / ("hauler-test-" + std::to_string(getpid()) + "-" + name);
    MadeDirs& made = madeDirs();
    fs::remove_all(p);
    fs::create_directories(p);
    if (std::find(made.paths.begin(), made.paths.end(), p) == made.paths.end()) made.paths.push_back(p);
    return p.string();
}

std::string readText(const std::string& path) {
    std::ifstream f(path);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

int runProgram(const std::vector<std::string>& argvIn, std::string* stderrText) {
    if (argvIn.empty()) return 127;
    // Each run clears the previous run's error text, so it is read back before returning.
    std::string errFile = tempDir("stderr") + "/err.txt";
    pid_t pid = fork();
    if (pid == 0) {
        std::vector<std::string> copy = argvIn;
        std::vector<char*> argv;
        for (auto& a : copy) argv.push_back(a.data());
        argv.push_back(nullptr);
        FILE* f = std::freopen(errFile.c_str(), "w", stderr);
        (void)f;
        FILE* o = std::freopen("/dev/null", "w", stdout);
        (void)o;
        execvp(argv[0], argv.data());
        // Reached only when execvp fails; _exit skips the parent's copied exit handlers.
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    if (stderrText) *stderrText = readText(errFile);
    // Exit code 3 returns 3; death by signal 11 returns 139.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

int runHauler(const std::vector<std::string>& args, std::string* stderrText) {
    std::vector<std::string> argv{HAULER_BINARY};
    argv.insert(argv.end(), args.begin(), args.end());
    return runProgram(argv, stderrText);
}

}  // namespace testing_support
