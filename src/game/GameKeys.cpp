/*
 * Builds numbered preference keys and level scene names, and parses a level scene name back into
 * its number.
 */
#include "game/GameKeys.h"

namespace game {

std::string pref::truckOwned(int n) { return std::string(Truck) + std::to_string(n); }
std::string pref::vehicleOwned(int n) { return std::string(Vehicle) + std::to_string(n); }

std::string scene::levelSceneName(int level) { return "Level" + std::to_string(level); }

int scene::levelFromSceneName(const std::string& name) {
    static const std::string prefix = "Level";
    // The bare prefix is rejected too, so digits has at least one character.
    if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) return -1;
    const std::string digits = name.substr(prefix.size());
    if (digits.size() > 1 && digits[0] == '0') return -1;  // no leading zeros
    // Six digits keep n at 999999 or less, well inside int.
    if (digits.size() > 6) return -1;
    int n = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return -1;
        n = n * 10 + (c - '0');
    }
    return n;
}

}  // namespace game
