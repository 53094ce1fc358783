// Engine core costs: a busy frame, a store commit, a scene load.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <filesystem>
#include <unistd.h>

#include "engine/core/Engine.h"
#include "engine/core/Reflect.h"

using namespace eng;

namespace {

// Three engine benchmarks and a bare SQLite baseline. Each sets up its state before the timed
// loop, except the scene load, where building the engine is part of the figure. sceneOf writes
// scene text that names Spinner by type, so Spinner is registered with an engine before that
// engine loads the text. The two store benchmarks work in a temporary directory named after the
// process id and delete it at the end.
class Spinner : public Behaviour {
    HAULER_COMPONENT(Spinner)
public:
    float speed = 10;
    void reflect(Reflector& r) override { r.field("speed", speed); }
    void update() override { transform()->rotate(Vec3(0, speed * engine().deltaTime(), 0)); }
};

// For n = 2 this gives O0 at x = 0 and O1 at x = 1, with a comma only between them; n = 0 gives an
// empty list. The speed of 5 replaces the default 10 through reflect.
std::string sceneOf(int n) {
    std::string s = R"({"objects": [)";
    for (int i = 0; i < n; ++i) {
        if (i) s += ",";
        s += R"({"name": "O)" + std::to_string(i) + R"(", "position": [)" + std::to_string(i) +
             R"(, 0, 0], "components": [{"type": "Spinner", "speed": 5}]})";
    }
    return s + "]}";
}

void BM_Frame1000Objects(benchmark::State& st) {
    Engine e;
    e.log().setEcho(false);
    e.types().add<Spinner>();
    e.loadObjectsFromJson(sceneOf(1000), "bench");
    // One untimed frame, so that first-frame work stays out of the figure.
    e.frame(1.0 / 60);
    for (auto _ : st) e.frame(1.0 / 60);
}
BENCHMARK(BM_Frame1000Objects)->Unit(benchmark::kMicrosecond);

void BM_PrefsCommit10Keys(benchmark::State& st) {
    std::string dir = (std::filesystem::temp_directory_path() / ("hauler-bench-" + std::to_string(getpid()))).string();
    std::filesystem::create_directories(dir);
    Prefs p;
    p.open(dir + "/prefs.db", nullptr);
    int v = 0;
    for (auto _ : st) {
        // A new value each round, so no commit rewrites what the keys already hold.
        ++v;
        for (int k = 0; k < 10; ++k) p.setInt("key" + std::to_string(k), v);
        p.commit();
    }
    p.close();
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_PrefsCommit10Keys)->Unit(benchmark::kMicrosecond);

// The floor under the figure above on this machine: one bare SQLite
// transaction writing one row, same journal settings, same locking.
void BM_SqliteBareCommit1Key(benchmark::State& st) {
    std::string dir = (std::filesystem::temp_directory_path() / ("hauler-bench-bare-" + std::to_string(getpid()))).string();
    std::filesystem::create_directories(dir);
    sqlite3* db = nullptr;
    sqlite3_open((dir + "/bare.db").c_str(), &db);
    // The page size comes first because it can't be changed once the database is in WAL mode.
    sqlite3_exec(db, "PRAGMA page_size=1024; PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;"
                     "CREATE TABLE t (key TEXT PRIMARY KEY, type INTEGER NOT NULL, value) WITHOUT ROWID", nullptr, nullptr, nullptr);
    sqlite3_stmt *begin, *put, *end;
    sqlite3_prepare_v2(db, "BEGIN IMMEDIATE", -1, &begin, nullptr);
    // The first round inserts the row and later rounds update it, so the table stays at one row.
    sqlite3_prepare_v2(db, "INSERT INTO t VALUES ('k', 0, ?) ON CONFLICT(key) DO UPDATE SET value = excluded.value", -1, &put, nullptr);
    sqlite3_prepare_v2(db, "COMMIT", -1, &end, nullptr);
    int v = 0;
    for (auto _ : st) {
        sqlite3_step(begin);
        sqlite3_reset(begin);
        sqlite3_bind_int(put, 1, ++v);
        sqlite3_step(put);
        // Without the reset, the next round's bind on this statement would fail.
        sqlite3_reset(put);
        sqlite3_step(end);
        sqlite3_reset(end);
    }
    // Statements go before the connection: sqlite3_close refuses to close while any are left.
    for (auto* s : {begin, put, end}) sqlite3_finalize(s);
    sqlite3_close(db);
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_SqliteBareCommit1Key)->Unit(benchmark::kMicrosecond);

void BM_Load1000ObjectScene(benchmark::State& st) {
    std::string json = sceneOf(1000);
    for (auto _ : st) {
        // A fresh engine each round, so its construction, the type registration and its teardown
        // are timed along with the load.
        Engine e;
        e.log().setEcho(false);
        e.types().add<Spinner>();
        e.loadObjectsFromJson(json, "bench");
        benchmark::DoNotOptimize(e.objects().size());
    }
}
BENCHMARK(BM_Load1000ObjectScene)->Unit(benchmark::kMillisecond);

}  // namespace
