// Writes the truck templates, the level pieces and the level scenes into the
// source asset tree, and the driving line of each level for the tests.
//   gen_levels --assets DIR [--lines DIR]
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "City.h"
#include "Pieces.h"
#include "Trucks.h"

namespace fs = std::filesystem;
using lv::J;

static bool write(const fs::path& p, const J& doc) {
    fs::create_directories(p.parent_path());
    std::ofstream f(p);
    if (!f) {
        std::fprintf(stderr, "gen_levels: cannot write %s\n", p.string().c_str());
        return false;
    }
    f << doc.dump(1) << "\n";
    return true;
}

int main(int argc, char** argv) {
    std::string assets, lines;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--assets" && i + 1 < argc) assets = argv[++i];
        else if (a == "--lines" && i + 1 < argc) lines = argv[++i];
        else {
            std::fprintf(stderr, "usage: gen_levels --assets DIR [--lines DIR]\n");
            return 2;
        }
    }
    if (assets.empty()) {
        std::fprintf(stderr, "usage: gen_levels --assets DIR [--lines DIR]\n");
        return 2;
    }
    const fs::path root(assets);
    bool ok = true;
    for (const auto& d : lv::truckDefs())
        ok &= write(root / "resources" / "Trucks" / ("Truck" + std::to_string(d.n) + ".json"), lv::truckTemplate(d));
    for (const auto& [path, doc] : lv::levelPieces()) ok &= write(root / "resources" / (path + ".json"), doc);
    for (const auto& c : lv::courses()) {
        lv::DriveLine line;
        J scene = lv::levelScene(c, line);
        ok &= write(root / "scenes" / ("Level" + std::to_string(c.level) + ".json"), scene);
        if (!lines.empty()) {
            J l;
            l["level"] = c.level;
            l["points"] = J::array();
            for (auto& p : line.points) l["points"].push_back(J::array({lv::r3(p.x), lv::r3(p.z)}));
            l["corners"] = J::array();
            for (auto& p : line.corners) l["corners"].push_back(J::array({lv::r3(p.x), lv::r3(p.z)}));
            l["finish"] = J::array({lv::r3(line.finish.x), lv::r3(line.finish.z)});
            ok &= write(fs::path(lines) / ("Level" + std::to_string(c.level) + ".line.json"), l);
        }
    }
    return ok ? 0 : 1;
}
