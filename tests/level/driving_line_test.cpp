// The autopilot's driving lines: every shipped one reads, and a damaged one
// is refused with the file and the field named, never half read.
#include <gtest/gtest.h>

#include <fstream>

#include "level/Autopilot.h"
#include "support/HeadlessFixture.h"

using hauler::DrivingLine;
using hauler::readDrivingLine;

namespace {

// Exercises readDrivingLine with the lines found through the game's resources and with small texts
// written to a temporary directory. The helper returns the path it wrote, which the tests then
// expect at the front of the error message. A successful read fills the given line; a failed one
// returns false, sets the message and leaves the line as it was.
std::string writeLine(const std::string& dir, const std::string& name, const std::string& text) {
    const std::string path = dir + "/" + name;
    // The stream is a temporary that closes at the end of this statement, so the text is on disk
    // before the path is used.
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

}  // namespace

TEST(DrivingLine, EveryShippedLineReadsWithItsBayWhereTheCourseHasOne) {
    testing_support::Headless h;
    for (int level = 0; level <= 20; ++level) {
        DrivingLine l;
        std::string error;
        const std::string path = h->resources().resolve(hauler::drivingLinePath(level));
        ASSERT_TRUE(readDrivingLine(path, l, error)) << error;
        EXPECT_GE(l.points.size(), 2u) << path;
        // Levels 5, 10, 15 and 20 have a bay. Level 0 also divides by 5 and has to be excluded by
        // hand.
        const bool bay = level > 0 && level % 5 == 0;
        EXPECT_EQ(l.reverseFrom > 0, bay) << path;
        if (bay) {
            // With 10 points the last index is 9, so reverseFrom may be 8 at most, leaving one
            // stretch to back along. The cast keeps the comparison signed.
            EXPECT_LT(l.reverseFrom, (int)l.points.size() - 1) << path << ": nothing to back along";
        }
    }
}

TEST(DrivingLine, ADamagedLineIsRefusedNamingTheFileAndField) {
    const std::string dir = testing_support::tempDir("driving-line");
    DrivingLine good;
    std::string error;
    ASSERT_TRUE(readDrivingLine(
        writeLine(dir, "good.json", R"({"points": [[0, 0], [0, 3], [0, 6]], "obstacles": [[1, 2]], "finish": [0, 7], "reverseFrom": 2})"),
        good, error))
        << error;
    EXPECT_EQ(good.points.size(), 3u);
    EXPECT_EQ(good.obstacles.size(), 1u);
    EXPECT_EQ(good.finish, eng::Vec2(0, 7));
    // Index 2 is the last of three points and is still accepted; the same 2 with only two points
    // is refused below.
    EXPECT_EQ(good.reverseFrom, 2);

    std::string many = R"({"finish": [0, 0], "points": [)";
    // The loop includes 20000, which makes 20001 points, one more than allowed. Every point but
    // the first brings its own comma.
    for (int i = 0; i <= 20000; ++i) many += (i ? ",[0," : "[0,") + std::to_string(i) + "]";
    many += "]}";
    // The last entry is 5 x 1048576 spaces, so it must be refused for its size and not for its
    // content.
    const struct {
        const char* what;
        std::string text;
        const char* says;  // in the message, after the file's path
    } cases[] = {
        {"not JSON", "{\"points\": [[0, 0],", ""},
        {"not an object", "[[0, 0], [0, 1]]", "is not an object"},
        {"one point", R"({"points": [[0, 0]], "finish": [0, 1]})", "\"points\" needs at least two points"},
        {"no points", R"({"finish": [0, 1]})", "\"points\" needs at least two points"},
        {"points not a list", R"({"points": {"a": 1}, "finish": [0, 1]})", "\"points\" must be a list"},
        {"a point of three", R"({"points": [[0, 0], [0, 1, 2]], "finish": [0, 1]})", "\"points\"[1] is not a point"},
        {"a point of text", R"({"points": [[0, 0], ["0", 1]], "finish": [0, 1]})", "\"points\"[1] is not a point"},
        {"a point far off", R"({"points": [[0, 0], [0, 1e6]], "finish": [0, 1]})", "\"points\"[1] is not a point"},
        {"a bad obstacle", R"({"points": [[0, 0], [0, 1]], "obstacles": [7], "finish": [0, 1]})",
         "\"obstacles\"[0] is not a point"},
        {"no finish", R"({"points": [[0, 0], [0, 1]]})", "\"finish\" is not a point"},
        {"reverse from the start", R"({"points": [[0, 0], [0, 1]], "finish": [0, 1], "reverseFrom": 0})",
         "\"reverseFrom\" must be -1 or an index"},
        {"reverse past the end", R"({"points": [[0, 0], [0, 1]], "finish": [0, 1], "reverseFrom": 2})",
         "\"reverseFrom\" must be -1 or an index"},
        {"reverse not whole", R"({"points": [[0, 0], [0, 1]], "finish": [0, 1], "reverseFrom": 1.5})",
         "\"reverseFrom\" must be -1 or an index"},
        {"too many points", many, "\"points\" must be a list of at most 20000 points"},
        {"too large", std::string(5u << 20, ' '), "larger than"},
    };
    for (const auto& c : cases) {
        // The same file is written over in each round, since opening it for output empties it.
        const std::string path = writeLine(dir, "bad.json", c.text);
        // Starts from a filled line to show up partial writes: it has three points and none of the
        // damaged texts does, so a changed count gives them away.
        DrivingLine l = good;
        error.clear();
        EXPECT_FALSE(readDrivingLine(path, l, error)) << c.what;
        // rfind from position 0 matches only at the very start, so the message must begin with the
        // path.
        EXPECT_EQ(error.rfind(path + ": ", 0), 0u) << c.what << ": " << error;
        EXPECT_NE(error.find(c.says), std::string::npos) << c.what << ": " << error;
        EXPECT_EQ(l.points.size(), good.points.size()) << c.what << ": the old line was touched";
    }
    error.clear();
    EXPECT_FALSE(readDrivingLine(dir + "/missing.json", good, error));
    EXPECT_NE(error.find("missing.json: cannot read the driving line"), std::string::npos) << error;
}
