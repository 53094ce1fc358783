// The project's own words: object templates are templates, and a camera is
// the main one by its flag, not by a tag.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/core/Components.h"
#include "support/HeadlessFixture.h"

namespace fs = std::filesystem;

namespace {
std::string readAll(const fs::path& p) {
    std::ifstream in(p);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}
std::string lowered(std::string s) {
    for (char& c : s) c = (char)std::tolower((unsigned char)c);
    return s;
}
}  // namespace

TEST(Words, TheDemoCameraIsFoundByItsMainFlagAlone) {
    testing_support::Headless h;
    ASSERT_TRUE(h.scene("Demo"));
    h.step();
    eng::Camera* cam = h->mainCamera();
    ASSERT_NE(cam, nullptr);
    EXPECT_EQ(cam->gameObject()->name, "Main Camera");
    EXPECT_TRUE(cam->isMain);
    EXPECT_EQ(cam->gameObject()->tag, "Untagged");
    // Without the flag no camera is the main one, whatever its name or tag.
    cam->isMain = false;
    EXPECT_EQ(h->mainCamera(), nullptr);
}

TEST(Words, NoCodeDataOrDocumentSaysTheOldWords) {
    // The words are put together here so that this file does not hold them.
    const std::string oldTemplate = std::string("pre") + "fab";
    const std::string oldCameraTag = std::string("Main") + "Camera";
    const fs::path root = fs::path(HAULER_TEST_FIXTURES).parent_path().parent_path();
    int files = 0;
    for (const char* dir : {"engine", "src", "app", "tools", "assets", "docs", "tests", "scripts"}) {
        if (!fs::exists(root / dir)) continue;
        for (auto& entry : fs::recursive_directory_iterator(root / dir)) {
            if (!entry.is_regular_file()) continue;
            const std::string ext = entry.path().extension().string();
            if (ext != ".cpp" && ext != ".h" && ext != ".json" && ext != ".md" && ext != ".sh" && ext != ".txt") continue;
            const std::string s = readAll(entry.path());
            EXPECT_EQ(lowered(s).find(oldTemplate), std::string::npos) << entry.path();
            EXPECT_EQ(s.find(oldCameraTag), std::string::npos) << entry.path();
            ++files;
        }
    }
    for (const char* file : {"README.md", "CMakeLists.txt"}) {
        EXPECT_EQ(lowered(readAll(root / file)).find(oldTemplate), std::string::npos) << file;
    }
    EXPECT_GT(files, 100);
}
