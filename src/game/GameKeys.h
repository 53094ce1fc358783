#pragma once
// Every preference key and scene name the game uses. Behaviours call the
// store directly with these; nothing wraps it.
#include <string>

namespace game {

namespace pref {
// Progress and menu choices.
inline constexpr char Level[] = "Level";
inline constexpr char UnlockedLevel[] = "UnlockedLevel";
inline constexpr char TotalEarning[] = "TotalEarning";
inline constexpr char Truck[] = "Truck";
inline constexpr char Vehicle[] = "Vehicle";
inline constexpr char RateUs[] = "RateUs";
inline constexpr char ViewAd[] = "ViewAd";
inline constexpr char ResetViewAd[] = "ResetViewAd";
inline constexpr char RemaningTime[] = "RemaningTime";

// Result of the last run, read by the results screen.
inline constexpr char GameOver[] = "GameOver";
inline constexpr char Earning[] = "Earning";
inline constexpr char Time[] = "Time";
inline constexpr char star[] = "star";

// Flags between the behaviours of one scene.
inline constexpr char cam[] = "cam";
inline constexpr char selection[] = "selection";
inline constexpr char selectionOn[] = "selectionOn";
inline constexpr char shake[] = "shake";
inline constexpr char pausetouch[] = "pausetouch";
inline constexpr char stop[] = "stop";
inline constexpr char Rotatespeed[] = "Rotatespeed";

// "Truck1" ... "Truck6": owned trucks; "Vehicle1" ... "Vehicle4": owned vehicles.
std::string truckOwned(int n);
std::string vehicleOwned(int n);
}  // namespace pref

// Values of "GameOver".
namespace outcome {
inline constexpr char LevelComplete[] = "LevelComplete";
inline constexpr char TimeUp[] = "TimeUp";
inline constexpr char Crash[] = "Crash";
inline constexpr char LevelSkipped[] = "LevelSkipped";
}  // namespace outcome

namespace scene {
inline constexpr char Splash[] = "Splash";
inline constexpr char MainMenu[] = "Main Menu";
inline constexpr char ModeSelection[] = "Mode Selection";
inline constexpr char TruckSelection[] = "Truck Selection";
inline constexpr char LevelSelection[] = "Level Selection";
inline constexpr char GameOver[] = "Game Over";

inline constexpr int kFreeModeLevel = 0;
inline constexpr int kLastLevel = 20;

// "Level" followed by the number in decimal: "Level0" is free mode, "Level7" the seventh.
std::string levelSceneName(int level);
// The level number of a level scene name, or -1 when the name is not one.
int levelFromSceneName(const std::string& name);
}  // namespace scene

}  // namespace game
