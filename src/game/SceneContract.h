#pragma once
// The strings scenes and resources must carry for the code to find things:
// tags, object names, resource paths and animation names. All comparisons
// are exact and case-sensitive.
#include <string>

namespace game {

namespace tag {
inline constexpr char Truck[] = "Truck";
inline constexpr char HudCamera[] = "Hud Camera";
inline constexpr char startPosition[] = "startPosition";
inline constexpr char endPosition[] = "endPosition";
inline constexpr char Hardle[] = "Hardle";
inline constexpr char trashCan[] = "trashCan";
inline constexpr char traffic[] = "traffic";
inline constexpr char Collider[] = "Collider";
inline constexpr char signal[] = "signal";
inline constexpr char Target[] = "Target";
inline constexpr char mapView[] = "mapView";
inline constexpr char CallBack[] = "CallBack";
}  // namespace tag

namespace objname {
inline constexpr char HudCamera[] = "Hud Camera";
inline constexpr char ReSpawnPosition[] = "ReSpawnPosition";
inline constexpr char Cube[] = "Cube";
inline constexpr char Road[] = "Road";
inline constexpr char Ground[] = "Ground";
inline constexpr char Bridge[] = "Bridge";
inline constexpr char Mountain[] = "Mountain";
inline constexpr char Hardle[] = "Hardle";
inline constexpr char SkipLevelButton[] = "Skip Level Button";
inline constexpr char Mark[] = "Mark";
}  // namespace objname

namespace res {
inline constexpr char Race[] = "2D/GamePlay/Race";
inline constexpr char Race1[] = "2D/GamePlay/Race1";
inline constexpr char Break[] = "2D/GamePlay/Break";
inline constexpr char Break1[] = "2D/GamePlay/Break1";
inline constexpr char Gear1[] = "2D/GamePlay/Gear1";
inline constexpr char Gear2[] = "2D/GamePlay/Gear2";
inline constexpr char Gear3[] = "2D/GamePlay/Gear3";
inline constexpr char EngineOn[] = "2D/GamePlay/EngineOn";
inline constexpr char SkipLevelGamePlay[] = "Skip Level GamePlay";

// "2D/LevelSelection/Levels Text/l" + n: the banner of a level scene.
std::string levelBanner(int level);
// "2D/LevelSelection/Levels/" + n: a level's picture when selected.
std::string levelPicture(int level);
// "2D/LevelSelection/Levels/0" + n: a level's picture when not selected.
std::string levelPictureUnselected(int level);
}  // namespace res

namespace anim {
inline constexpr char DialogUp[] = "Dialog up";
inline constexpr char DialogDown[] = "Dialog down";
inline constexpr char ShowProgress[] = "ShowProgress";
inline constexpr char IsDialogDown[] = "IsDialogDown";
}  // namespace anim

}  // namespace game
