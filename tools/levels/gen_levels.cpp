// Writes the truck templates, the level pieces, the level scenes and the
// driving line of each level (the autopilot's) into the source asset tree.
//   gen_levels --assets DIR
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "City.h"
#include "Hud.h"
#include "Pieces.h"
#include "Traffic.h"
#include "Trucks.h"

namespace fs = std::filesystem;
using lv::J;

// Creates missing parent folders and replaces an existing file. Returns false when the file cannot
// be opened, leaving it to the caller to go on or stop.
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
    std::string assets;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--assets" && i + 1 < argc) assets = argv[++i];
        else {
            std::fprintf(stderr, "usage: gen_levels --assets DIR\n");
            return 2;
        }
    }
    if (assets.empty()) {
        std::fprintf(stderr, "usage: gen_levels --assets DIR\n");
        return 2;
    }
    const fs::path root(assets);
    // Collects the results of all writes. Since &= does not short-circuit, a failed write does not
    // keep the later files from being written; it only turns the exit status into 1.
    bool ok = true;
    for (const auto& d : lv::truckDefs()) {
        ok &= write(root / "resources" / "Trucks" / ("Truck" + std::to_string(d.n) + ".json"), lv::truckTemplate(d));
        for (const auto& [path, doc] : lv::truckMeshes(d)) ok &= write(root / "resources" / (path + ".mesh.json"), doc);
    }
    ok &= write(root / "resources" / (std::string(lv::kSkidSoundPath) + ".json"), lv::skidSoundTemplate());
    for (const auto& [path, doc] : lv::levelPieces()) ok &= write(root / "resources" / (path + ".json"), doc);
    ok &= write(root / "resources" / "Skip Level GamePlay.json", lv::skipLevelGamePlay());
    // Unlike the paths of the other pieces, these names already carry their extension.
    for (const auto& [file, doc] : lv::trafficPieces()) ok &= write(root / "resources" / file, doc);
    for (const auto& c : lv::courses()) {
        if (c.trailer) {
            // A trailer problem stops the run at once, before this level's files are written;
            // those of earlier levels stay on disk.
            const std::string problem = lv::trailerProblem(*c.trailer);
            if (!problem.empty()) {
                std::fprintf(stderr, "gen_levels: Level%d: trailer: %s\n", c.level, problem.c_str());
                return 1;
            }
            // Each level with a trailer gets its own copy of every truck, built with that trailer.
            for (const auto& d : lv::truckDefs())
                ok &= write(root / "resources" / (lv::trailerTruckPath(c.level, d.n) + ".json"), lv::truckTemplate(d, &*c.trailer));
        }
        lv::DriveLine line;
        // levelScene also fills line, so it has to run before the driving line is put together
        // below.
        J scene = lv::levelScene(c, line);
        ok &= write(root / "scenes" / ("Level" + std::to_string(c.level) + ".json"), scene);
        J l;
        l["level"] = c.level;
        l["place"] = c.look.place;
        // Turns points into [x, z] pairs. Starting from J::array() makes an empty list come out as
        // [] and not as null, for instance on a level without obstacles.
        auto points = [](const std::vector<lv::P2>& v) {
            J a = J::array();
            for (auto& p : v) a.push_back(J::array({lv::r3(p.x), lv::r3(p.z)}));
            return a;
        };
        l["points"] = points(line.points);
        l["corners"] = points(line.corners);
        l["obstacles"] = points(line.obstacles);
        l["finish"] = J::array({lv::r3(line.finish.x), lv::r3(line.finish.z)});
        l["reverseFrom"] = line.reverseFrom;
        ok &= write(root / "levels" / ("Level" + std::to_string(c.level) + ".line.json"), l);
    }
    return ok ? 0 : 1;
}
