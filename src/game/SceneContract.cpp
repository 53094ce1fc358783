/*
 * Appends the level number to fixed resource paths without padding, so unselected level 12 ends in
 * "012" and level 3 in "03".
 */
#include "game/SceneContract.h"

namespace game {

std::string res::levelBanner(int level) { return "2D/LevelSelection/Levels Text/l" + std::to_string(level); }
std::string res::levelPicture(int level) { return "2D/LevelSelection/Levels/" + std::to_string(level); }
std::string res::levelPictureUnselected(int level) { return "2D/LevelSelection/Levels/0" + std::to_string(level); }

}  // namespace game
