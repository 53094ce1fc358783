// Hostile command lines: each is refused with status 2 and names the option;
// none aborts the binary.
#include <gtest/gtest.h>

#include <fstream>

#include "support/HeadlessFixture.h"

using namespace testing_support;

namespace {

// Both tests load the Mini scene from this fixture set, not from the game's own assets.
const std::string kAssets = std::string(HAULER_TEST_FIXTURES) + "/runner";

TEST(BadArguments, AreRefusedWithStatusTwoAndTheOptionNamed) {
    std::string dir = tempDir("badargs");
    const std::string longName(5000, 'n');
    struct Case {
        std::vector<std::string> args;
        std::string says;
    };
    // The integer cases stand one past each end of the 32-bit range: 2147483647 + 1 and
    // -2147483648 - 1. For floats, 1e39 is finite as a double but above the largest float, about
    // 3.4e38, while 1e999 overflows the double too. The \x strings are not valid UTF-8, once in
    // the value and twice in the name.
    const Case cases[] = {
        {{"--data-dir", ""}, "--data-dir expects a directory"},
        {{"--pref-float", "x=inf"}, "--pref-float expects"},
        {{"--pref-float", "x=nan"}, "--pref-float expects"},
        {{"--pref-float", "x=1e999"}, "--pref-float expects"},
        {{"--pref-float", "x=1e39"}, "--pref-float expects"},
        {{"--pref-int", "x=2147483648"}, "--pref-int expects"},
        {{"--pref-int", "x=-2147483649"}, "--pref-int expects"},
        {{"--pref-int", "x=99999999999999999999"}, "--pref-int expects"},
        {{"--pref-int", "x=1.5"}, "--pref-int expects"},
        {{"--pref-string", "x=\xff\xfe"}, "--pref-string expects"},
        {{"--pref-string", "\xc0\xaf=1"}, "--pref-string expects"},
        {{"--pref-int", "\xed\xa0\x80=1"}, "--pref-int expects"},
        {{"--frames", "1e999"}, "--frames expects"},
        {{"--frames", "99999999999999999999"}, "--frames expects"},
        {{"--seed", "-1"}, "--seed expects"},
        {{"--dt", "inf"}, "--dt expects"},
        {{"--scene", longName}, "no scene"},
        {{"--set", "scene:Mini=" + longName}, "no scene"},
    };
    for (const Case& c : cases) {
        // The case's arguments follow a complete, valid command line, so the refusal can only come
        // from what the case adds. --data-dir, --scene and --frames then appear twice, and those
        // cases pass only if the second one is examined as well.
        std::vector<std::string> args = {"--headless", "--assets", kAssets, "--data-dir", dir, "--scene", "Mini", "--frames", "1"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        std::string err;
        EXPECT_EQ(runHauler(args, &err), 2) << c.says;
        // Only the start of the message is printed on failure, since it may repeat the
        // 5000-character name.
        EXPECT_NE(err.find(c.says), std::string::npos) << err.substr(0, 300);
    }
}

TEST(BadArguments, InputScriptsOfTheWrongShapeAreRefusedWithTheEventAndField) {
    std::string dir = tempDir("badinput");
    struct Case {
        std::string script, says;
    };
    // The two large positions fail at different stages. 1e999 does not fit a double, so the JSON
    // parser refuses the whole text and no event can be named; 1e300 parses, and is refused later
    // as the field "pos" of event 0. The last script opens 100001 arrays, far beyond the 256
    // levels its message speaks of.
    const Case cases[] = {
        {R"([{"frame": 2, "touch": 0, "phase": 3, "pos": [1, 2]}])", "event 0: field \"phase\""},
        {R"([{"frame": 2, "touch": 0, "phase": null, "pos": [1, 2]}])", "event 0: field \"phase\""},
        {R"([{"frame": 2, "touch": 0, "phase": "began", "pos": [1e999, 2]}])", "unreadable JSON"},
        {R"([{"frame": 2, "touch": 0, "phase": "began", "pos": [1e300, 2]}])", "event 0: field \"pos\""},
        {R"([{"frame": 2, "touch": 1e30, "phase": "began", "pos": [1, 2]}])", "event 0: field \"touch\""},
        {R"([{"frame": 2, "mouse": [1, 2], "button": 99999999999999999999, "down": true}])", "event 0: field \"button\""},
        {R"([{"frame": 2, "key": 5, "down": true}])", "event 0: field \"key\""},
        {"[" + std::string(100000, '[') + std::string(100000, ']') + "]", "nested deeper than 256"},
    };
    for (const Case& c : cases) {
        std::string script = dir + "/in.json";
        // The temporary stream closes at the end of this statement, so the script is fully on disk
        // before the binary reads it. The next case overwrites the same file.
        std::ofstream(script) << c.script;
        std::string err;
        EXPECT_EQ(runHauler({"--headless", "--assets", kAssets, "--data-dir", dir, "--scene", "Mini", "--frames", "3", "--input", script}, &err), 2)
            << c.says;
        EXPECT_NE(err.find(c.says), std::string::npos) << err.substr(0, 300);
    }
}

}  // namespace
