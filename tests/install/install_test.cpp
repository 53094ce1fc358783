// The installed game: `cmake --install` into a temporary root and the Debian
// package unpacked into one both hold everything the game needs, and the
// binary finds its data there and runs headless.
#include <gtest/gtest.h>

#include <filesystem>

#include <nlohmann/json.hpp>

#include "support/HeadlessFixture.h"

using namespace testing_support;
using json = nlohmann::json;
namespace fs = std::filesystem;

namespace {

// Puts the game into a temporary root in two ways, through CMake's install step and through a
// Debian package, and hands each root to the same two helpers. The file check comes first, then
// the program is started. Both helpers add "usr/..." to the root themselves, so both ways must
// produce that layout. This id ties the desktop entry, the icons and the metainfo file together,
// so their names must all follow it.
const char* kAppId = "com.hauler.Hauler";

// Runs the installed binary headless from a working directory far from the
// build tree, so it can only find its data relative to itself.
void expectRunsHeadless(const fs::path& root) {
    fs::path bin = root / "usr/bin/hauler";
    // An ASSERT here leaves only this helper; the calling test goes on to its next line.
    ASSERT_TRUE(fs::is_regular_file(bin)) << bin;
    std::string data = tempDir("installed-data"), dump = data + "/d.json", err;
    std::error_code ec;
    // The working directory belongs to the whole process, so it is remembered here and put back
    // before the exit code is asserted. Otherwise a failed run would leave later tests in the
    // temporary directory.
    fs::path cwd = fs::current_path();
    fs::current_path(data);
    int rc = runProgram({bin.string(), "--headless", "--frames", "60", "--data-dir", data, "--dump", dump}, &err);
    // The error_code form keeps a failed return from throwing.
    fs::current_path(cwd, ec);
    ASSERT_EQ(rc, 0) << err;
    json d = json::parse(readText(dump));
    EXPECT_EQ(d["frame"], 60);
    EXPECT_EQ(d["scene"], "Splash");
    EXPECT_GT(d["objects"].size(), 0u);
}

// Uses EXPECT throughout, so one run reports every missing file instead of stopping at the first.
void expectDesktopFiles(const fs::path& root) {
    fs::path share = root / "usr/share";
    for (const char* f : {"hauler/settings.json", "hauler/scenes/Main Menu.json", "hauler/scenes/Level1.json",
                          "hauler/fonts/DejaVuSans-Bold.ttf", "hauler/resources/2D/UI/logo.png",
                          "hauler/resources/Sounds/engine_loop.wav"})
        EXPECT_TRUE(fs::is_regular_file(share / f)) << f;
    EXPECT_FALSE(fs::exists(share / "hauler/resources/Icons")) << "icons belong to the icon theme";
    std::string desktop = readText((share / "applications" / (std::string(kAppId) + ".desktop")).string());
    EXPECT_NE(desktop.find("Exec=hauler"), std::string::npos);
    EXPECT_NE(desktop.find(std::string("Icon=") + kAppId), std::string::npos);
    for (int size : {32, 48, 64, 128, 256, 512}) {
        std::string s = std::to_string(size);
        // For size 32 this is icons/hicolor/32x32/apps/com.hauler.Hauler.png.
        EXPECT_TRUE(fs::is_regular_file(share / "icons/hicolor" / (s + "x" + s) / "apps" / (std::string(kAppId) + ".png")))
            << size;
    }
    std::string meta = readText((share / "metainfo" / (std::string(kAppId) + ".metainfo.xml")).string());
    EXPECT_NE(meta.find(std::string("<id>") + kAppId + "</id>"), std::string::npos);
    // The placeholder must have been replaced by a real version before installing.
    EXPECT_EQ(meta.find("@HAULER_VERSION@"), std::string::npos);
}

TEST(Install, CmakeInstallIntoATemporaryRootRunsFromThere) {
    fs::path root = tempDir("install-root");
    std::string err;
    // The install step only copies what is already built, so the build directory must be complete
    // by now. The prefix ends in "usr" to match the paths the helpers expect.
    ASSERT_EQ(runProgram({HAULER_CMAKE, "--install", HAULER_BUILD_DIR, "--prefix", (root / "usr").string()}, &err), 0)
        << err;
    expectDesktopFiles(root);
    expectRunsHeadless(root);
    fs::remove_all(root);
}

TEST(Install, DebianPackageUnpacksWithItsDependenciesAndRuns) {
    fs::path out = tempDir("package");
    std::string err;
    ASSERT_EQ(runProgram({HAULER_CPACK, "-G", "DEB", "--config", std::string(HAULER_BUILD_DIR) + "/CPackConfig.cmake",
                          "-B", out.string()},
                         &err),
              0)
        << err;
    fs::path deb;
    // The package's file name is not fixed here, so it is found by its extension.
    for (auto& f : fs::directory_iterator(out))
        if (f.path().extension() == ".deb") deb = f.path();
    ASSERT_FALSE(deb.empty());
    fs::path control = out / "control";
    ASSERT_EQ(runProgram({"dpkg-deb", "-e", deb.string(), control.string()}, &err), 0) << err;
    std::string fields = readText((control / "control").string());
    // These are looked for as plain substrings, so "libbullet" also matches a package name that
    // carries a version after it.
    for (const char* dep : {"libsdl2-2.0-0", "libepoxy0", "libbullet", "libopenal1", "libsqlite3-0", "libgl1"})
        EXPECT_NE(fields.find(dep), std::string::npos) << dep << " missing from\n" << fields;
    // Extracting with -x only unpacks the files; nothing is installed on the system.
    fs::path root = out / "root";
    ASSERT_EQ(runProgram({"dpkg-deb", "-x", deb.string(), root.string()}, &err), 0) << err;
    expectDesktopFiles(root);
    expectRunsHeadless(root);
    fs::remove_all(out);
}

}  // namespace
