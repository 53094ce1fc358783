/*
 * Finds the directory the game reads its data from: first the binary's own directory, then two
 * places relative to it. Filesystem queries report through an error_code, so a path that is
 * missing moves the search on instead of throwing.
 */
#include "DataRoot.h"

#include <cstdlib>
#include <filesystem>

#ifndef HAULER_DATA_RELATIVE
#define HAULER_DATA_RELATIVE "../share/hauler"
#endif

namespace fs = std::filesystem;

namespace hauler {

std::string executableDir(const char* argv0) {
    std::error_code ec;
    fs::path p = fs::read_symlink("/proc/self/exe", ec);
    if (!ec) return p.parent_path().string();
    // No /proc (a bare chroot): a name without a slash was found on the PATH.
    std::string name = argv0 ? argv0 : "";
    const char* path = std::getenv("PATH");
    if (name.find('/') == std::string::npos && path) {
        std::string dirs = path;
        for (size_t start = 0; start <= dirs.size();) {
            size_t end = dirs.find(':', start);
            if (end == std::string::npos) end = dirs.size();
            fs::path candidate = fs::path(dirs.substr(start, end - start)) / name;
            // end > start skips empty PATH entries: "/usr/bin::/bin" tries two directories, not
            // three.
            if (end > start && fs::is_regular_file(candidate, ec)) return candidate.parent_path().string();
            start = end + 1;
        }
    }
    return fs::absolute(name, ec).parent_path().string();
}

std::string findDataRoot(const std::string& exeDir) {
    const fs::path candidates[] = {fs::path(exeDir) / "assets", fs::path(exeDir) / HAULER_DATA_RELATIVE};
    for (const fs::path& c : candidates) {
        std::error_code ec;
        // With exeDir /opt/h/bin and the default relative path, the second candidate is
        // /opt/h/bin/../share/hauler, returned as /opt/h/share/hauler.
        if (fs::is_regular_file(c / "settings.json", ec)) return c.lexically_normal().string();
    }
    return candidates[0].string();
}

}  // namespace hauler
