// `hauler --version` and `hauler --help` as a player or packager reads them.
#include <gtest/gtest.h>

#include <cstdio>
#include <regex>
#include <set>
#include <sstream>
#include <string>

namespace {

// Runs the binary with one option; returns its standard output and status.
std::string output(const std::string& option, int* status) {
    std::string cmd = std::string(HAULER_BINARY) + " " + option + " 2>/dev/null";
    FILE* p = popen(cmd.c_str(), "r");
    std::string out;
    if (!p) return out;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    *status = pclose(p);
    return out;
}

}  // namespace

TEST(Help, VersionPrintsTheVersionAlone) {
    int status = -1;
    std::string out = output("--version", &status);
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(std::regex_match(out, std::regex("hauler [0-9]+\\.[0-9]+\\.[0-9]+\n"))) << out;
}

TEST(Help, EveryOptionOfTheUsageHasALineSayingWhatItDoes) {
    int status = -1;
    std::string out = output("--help", &status);
    EXPECT_EQ(status, 0);
    std::set<std::string> used, explained;
    std::istringstream in(out);
    std::string line;
    const std::regex option("--[a-z-]+");
    // "  --name ARG   what it does": an option, its argument, two spaces, words.
    const std::regex helpLine("  (--[a-z-]+)(, -[a-z])?( [^ ]+)?  +[a-z].{10,}");
    std::smatch m;
    while (std::getline(in, line)) {
        if (std::regex_match(line, m, helpLine)) {
            explained.insert(m[1]);
            continue;
        }
        for (std::sregex_iterator it(line.begin(), line.end(), option), end; it != end; ++it) used.insert(it->str());
    }
    EXPECT_GE(used.size(), 15u) << out;
    for (const std::string& o : used) EXPECT_TRUE(explained.count(o)) << o << " has no line of its own\n" << out;
    for (const std::string& o : explained) EXPECT_TRUE(used.count(o)) << o << " is explained but not in the usage";
}
