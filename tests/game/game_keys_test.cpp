// Level scene names, the keys built from numbers, and the resource paths.
#include <gtest/gtest.h>

#include "game/GameKeys.h"
#include "game/SceneContract.h"

using namespace game;

// Each pair is checked in both directions, so building a name and reading it back must undo each
// other, with 0 as a real level.
TEST(LevelSceneName, IsLevelFollowedByTheNumber) {
    const std::pair<int, const char*> cases[] = {{0, "Level0"}, {1, "Level1"}, {7, "Level7"}, {10, "Level10"}, {20, "Level20"}};
    for (auto [n, name] : cases) {
        EXPECT_EQ(scene::levelSceneName(n), name);
        EXPECT_EQ(scene::levelFromSceneName(name), n);
    }
}

// -1 means no level, which keeps it apart from level 0. "Level07" is refused although 7 is a
// level, because only the exact spelling "Level7" counts.
TEST(LevelSceneName, OtherNamesAreNoLevel) {
    for (const char* name : {"Level", "Level07", "Level 7", "level7", "Level7a", "Main Menu", "Game Over", "", "Level-1"})
        EXPECT_EQ(scene::levelFromSceneName(name), -1) << name;
}

TEST(ContractStrings, NumberedKeysAndPaths) {
    EXPECT_EQ(pref::truckOwned(1), "Truck1");
    EXPECT_EQ(pref::truckOwned(6), "Truck6");
    EXPECT_EQ(pref::vehicleOwned(4), "Vehicle4");
    EXPECT_EQ(res::levelBanner(0), "2D/LevelSelection/Levels Text/l0");
    EXPECT_EQ(res::levelBanner(12), "2D/LevelSelection/Levels Text/l12");
    EXPECT_EQ(res::levelPicture(3), "2D/LevelSelection/Levels/3");
    // The unselected picture has a "0" put before the number, not padding to two digits: 3 gives
    // 03 and 12 gives 012.
    EXPECT_EQ(res::levelPictureUnselected(3), "2D/LevelSelection/Levels/03");
    EXPECT_EQ(res::levelPictureUnselected(12), "2D/LevelSelection/Levels/012");
}
