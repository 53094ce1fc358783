#pragma once
// The hauler binary on a fresh data directory, driven by an input script and
// read through its dump: the helpers of the menu tests.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/HeadlessFixture.h"

namespace menu_e2e {

using json = nlohmann::json;
using testing_support::readText;
using testing_support::runHauler;
using testing_support::tempDir;

struct Click { int frame, x, y; };

// A press in one frame and the release in the next.
inline json clicks(const std::vector<Click>& cs) {
    json a = json::array();
    for (const Click& c : cs) {
        a.push_back({{"frame", c.frame}, {"mouse", {c.x, c.y}}, {"button", 0}, {"down", true}});
        a.push_back({{"frame", c.frame + 1}, {"mouse", {c.x, c.y}}, {"button", 0}, {"down", false}});
    }
    return a;
}

class HaulerRun {
public:
    explicit HaulerRun(const std::string& name) : dir_(tempDir(name)) {}
    // Runs hauler on this run's data directory; returns the dump.
    json go(std::vector<std::string> args, const json& input = json::array()) {
        std::string dump = dir_ + "/dump.json";
        std::string script = dir_ + "/input.json";
        std::ofstream(script) << input.dump();
        std::vector<std::string> all = {"--headless", "--data-dir", dir_, "--input", script, "--dump", dump};
        all.insert(all.end(), args.begin(), args.end());
        std::string err;
        EXPECT_EQ(runHauler(all, &err), 0) << err;
        json d = json::parse(readText(dump), nullptr, false);
        byPath_.clear();
        if (d.is_object())
            for (auto& o : d["objects"]) byPath_[o["path"].get<std::string>()] = o;
        return d;
    }
    const json& object(const std::string& path) {
        static const json none;
        auto it = byPath_.find(path);
        EXPECT_NE(it, byPath_.end()) << path;
        return it == byPath_.end() ? none : it->second;
    }
    const std::string& dir() const { return dir_; }
    // Lines of the run's log file with this text ("info: <text>"): the
    // file has the whole run, the dump only the latest lines.
    int logFileCount(const std::string& text) const {
        std::ifstream f(dir_ + "/hauler.log");
        int n = 0;
        for (std::string line; std::getline(f, line);) {
            const size_t colon = line.find(": ");
            n += colon != std::string::npos && line.compare(colon + 2, std::string::npos, text) == 0;
        }
        return n;
    }
    bool active(const std::string& path) { return object(path).value("activeInHierarchy", false); }
    float y(const std::string& path) { return object(path)["position"][1].get<float>(); }
    std::string field(const std::string& path, const std::string& type, const std::string& name) {
        for (auto& c : object(path)["components"])
            if (c["type"] == type) return c["fields"][name].get<std::string>();
        return "<none>";
    }

private:
    std::string dir_;
    std::map<std::string, json> byPath_;
};

inline int logCount(const json& d, const std::string& text) {
    int n = 0;
    for (auto& l : d["log"]) n += l["text"] == text;
    return n;
}

}  // namespace menu_e2e
