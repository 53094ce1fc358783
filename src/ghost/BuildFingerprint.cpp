/*
 * Hashes the running binary, then settings.json and the regular files directly in scenes, into one
 * 64-bit value written as 16 hex digits. The result is cached per asset root, so files changed
 * while the process runs are not noticed.
 */
#include "ghost/BuildFingerprint.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <vector>

namespace fs = std::filesystem;

namespace hauler {

namespace {

// 64-bit FNV-1a over file names and contents.
struct Fnv {
    uint64_t h = 1469598103934665603ull;
    void add(const char* p, size_t n) {
        for (size_t i = 0; i < n; ++i) h = (h ^ uint8_t(p[i])) * 1099511628211ull;
    }
    // The extra byte is the string's terminating zero, which separates a file name from the
    // contents hashed after it.
    void addText(const std::string& s) { add(s.data(), s.size() + 1); }
    void addFile(const fs::path& p) {
        std::ifstream f(p, std::ios::binary);
        char buf[1 << 16];
        while (f) {
            f.read(buf, sizeof buf);
            // The last block is usually short, so only the bytes actually read count. A file that
            // can't be opened adds nothing.
            add(buf, size_t(f.gcount()));
        }
    }
};

}  // namespace

std::string buildFingerprint(const std::string& assetRoot) {
    static std::map<std::string, std::string> known;
    if (auto it = known.find(assetRoot); it != known.end()) return it->second;
    Fnv f;
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (!ec) f.addFile(exe);
    std::vector<fs::path> files{fs::path(assetRoot) / "settings.json"};
    for (auto it = fs::directory_iterator(fs::path(assetRoot) / "scenes", ec); !ec && it != fs::directory_iterator();
         it.increment(ec))
        if (it->is_regular_file(ec)) files.push_back(it->path());
    // Directory order is unspecified, and the hash depends on order; without sorting, equal data
    // could give different fingerprints.
    std::sort(files.begin(), files.end());
    for (const fs::path& p : files) {
        f.addText(p.filename().string());
        f.addFile(p);
    }
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", (unsigned long long)f.h);
    return known[assetRoot] = hex;
}

}  // namespace hauler
