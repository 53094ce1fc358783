// The player's progress under store faults, through the real binary: a lock
// held by another process, a read-only directory, a directory where the WAL
// goes, a full disk. The stored progress is shown, the problem is said once
// and truthfully, and the file is never moved aside or emptied.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>

#include <nlohmann/json.hpp>

#include "support/HeadlessFixture.h"

using namespace testing_support;
using json = nlohmann::json;
namespace fs = std::filesystem;

namespace {

const std::string kAssets = std::string(HAULER_TEST_FIXTURES) + "/runner";

// With 200 frames, a warning repeated from frame to frame would show up as more than one line.
std::vector<std::string> runArgs(const std::string& dir, const std::string& dump, std::vector<std::string> extra = {}) {
    std::vector<std::string> a = {"--headless", "--assets", kAssets, "--data-dir", dir, "--scene", "Mini", "--frames", "200", "--dump", dump};
    a.insert(a.end(), extra.begin(), extra.end());
    return a;
}

// Stores the 5 and 900 that the tests look for later. A failed ASSERT here leaves only this
// helper, not the calling test.
void seed(const std::string& dir) {
    ASSERT_EQ(runHauler(runArgs(dir, dir + "/seed.json", {"--pref-int", "UnlockedLevel=5", "--pref-int", "TotalEarning=900"})), 0);
}

// Reads in binary for a true size. A file that cannot be opened gives an empty string.
std::string bytes(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

// The engine's store lines of a dump.
std::vector<std::string> storeLines(const json& d) {
    std::vector<std::string> out;
    for (auto& l : d["log"])
        if (l["text"].get<std::string>().find("Preference store") != std::string::npos) out.push_back(l["text"]);
    return out;
}

// A store that was moved aside is recognised by ".corrupt" in its name.
bool anyAside(const std::string& dir) {
    for (auto& f : fs::directory_iterator(dir))
        if (f.path().filename().string().find(".corrupt") != std::string::npos) return true;
    return false;
}

// Another process's connection to the store.
struct Other {
    sqlite3* db = nullptr;
    // The SQL may leave a transaction open, which holds its lock for as long as this object lives.
    // EXPECT is used because ASSERT cannot return from a constructor.
    explicit Other(const std::string& path, const char* sql) {
        EXPECT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    }
    ~Other() {
        // Ends the open transaction and so frees the lock. After SQL that left none open this
        // fails, and the result is ignored.
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close(db);
    }
};

// Sets up the fault through the environment, for programs started while this object lives. The
// loader reads LD_PRELOAD at program start, so the running test itself is not affected.
struct Preload {
    Preload(const std::string& kind, const std::string& dir) {
        setenv("LD_PRELOAD", HAULER_FAULT_PRELOAD, 1);
        setenv("HAULER_FAULT", kind.c_str(), 1);
        setenv("HAULER_FAULT_DIR", dir.c_str(), 1);
        // A binary built with AddressSanitizer would otherwise refuse to start with another
        // library loaded ahead of its runtime.
        setenv("ASAN_OPTIONS", "verify_asan_link_order=0", 1);
    }
    ~Preload() {
        unsetenv("LD_PRELOAD");
        unsetenv("HAULER_FAULT");
        unsetenv("HAULER_FAULT_DIR");
        unsetenv("ASAN_OPTIONS");
    }
};

struct Fault {
    const char* name;
    const char* says;  // the reason the one warning gives
    // A shared_ptr<void> remembers how to destroy what it was made from, so one type can hold a
    // connection, an environment or a bare cleanup.
    std::function<std::shared_ptr<void>(const std::string& dir)> apply;  // undone when released
};

const Fault kFaults[] = {
    {"exclusive lock", "another process holds a lock on it",
     [](const std::string& dir) {
         // In WAL mode BEGIN EXCLUSIVE alone still lets others read; the locking mode, set before
         // the first access, shuts them out too. The write lock below only keeps out other
         // writers.
         return std::make_shared<Other>(dir + "/prefs.db",
                                        "PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE; SELECT count(*) FROM prefs;");
     }},
    {"write lock", "another process holds a lock on it",
     [](const std::string& dir) { return std::make_shared<Other>(dir + "/prefs.db", "BEGIN IMMEDIATE;"); }},
    {"directory as WAL", "\"prefs.db-wal\" is not a file",
     [](const std::string& dir) {
         fs::create_directory(dir + "/prefs.db-wal");
         // The pointer is null, but its deleter still runs when the last owner goes. It holds its
         // own copy of the path.
         return std::shared_ptr<void>(nullptr, [dir](void*) { fs::remove(dir + "/prefs.db-wal"); });
     }},
    {"read-only directory", "the file or its directory is read-only",
     [](const std::string& dir) { return std::make_shared<Preload>("readonly", dir); }},
    {"full disk", "the disk is full", [](const std::string& dir) { return std::make_shared<Preload>("full", dir); }},
};

TEST(StoreFaults, StoredProgressIsShownTheProblemSaidOnceAndTheFileKept) {
    for (const Fault& f : kFaults) {
        SCOPED_TRACE(f.name);
        std::string dir = tempDir("fault");
        seed(dir);
        // Taken after seeding and before the fault, as the size to compare with.
        std::string before = bytes(dir + "/prefs.db");
        std::string dump = dir + "/d.json";
        {
            // Lives only to the end of this block, so the fault is lifted before the run that
            // checks recovery.
            auto fault = f.apply(dir);
            std::string err;
            // The run must still succeed: a store fault is a warning, not a failure.
            ASSERT_EQ(runHauler(runArgs(dir, dump, {"--pref-int", "Level=3"}), &err), 0) << err;
        }
        json d = json::parse(bytes(dump));
        EXPECT_EQ(d["frame"], 200);
        // These were stored by the seeding run and not passed again, so they must have been read
        // in spite of the fault.
        EXPECT_EQ(d["prefs"]["UnlockedLevel"], 5);
        EXPECT_EQ(d["prefs"]["TotalEarning"], 900);
        EXPECT_EQ(d["prefs"]["Level"], 3);  // the change lives on in memory
        auto lines = storeLines(d);
        ASSERT_EQ(lines.size(), 1u) << (lines.empty() ? "" : lines.back());
        EXPECT_NE(lines[0].find(f.says), std::string::npos) << lines[0];
        EXPECT_EQ(lines[0].find("moved"), std::string::npos) << lines[0];
        EXPECT_FALSE(anyAside(dir));
        // Compares only the size: the file may grow but must not shrink.
        EXPECT_EQ(bytes(dir + "/prefs.db").size() >= before.size(), true);

        // Once the fault is gone, the progress is all there.
        ASSERT_EQ(runHauler(runArgs(dir, dump)), 0);
        json again = json::parse(bytes(dump));
        // Level is not checked here, as nothing promises that a change made during the fault was
        // stored.
        EXPECT_EQ(again["prefs"]["UnlockedLevel"], 5);
        EXPECT_EQ(again["prefs"]["TotalEarning"], 900);
        EXPECT_TRUE(storeLines(again).empty());
    }
}

TEST(StoreFaults, NoStoreAndNoWayToWriteOneLeavesNoFileBehind) {
    for (const char* kind : {"readonly", "full"}) {
        SCOPED_TRACE(kind);
        std::string dir = tempDir("nostore");
        std::string dump = dir + "/out/d.json";
        fs::create_directories(dir + "/data");
        fs::create_directories(dir + "/out");
        {
            // The fault is aimed at data, while the dump goes to out.
            Preload p(kind, dir + "/data");
            ASSERT_EQ(runHauler(runArgs(dir + "/data", dump, {"--pref-int", "Level=3"})), 0);
        }
        json d = json::parse(bytes(dump));
        EXPECT_EQ(d["prefs"]["Level"], 3);
        EXPECT_EQ(storeLines(d).size(), 1u);
        // Not even an empty file may remain.
        EXPECT_FALSE(fs::exists(dir + "/data/prefs.db"));
    }
}

TEST(StoreFaults, TheDumpShowsWhateverTheStoreHolds) {
    std::string dir = tempDir("oddstore");
    seed(dir);
    {
        // Needs the table that the seeding run created. 9e999 overflows to infinity, and the byte
        // ff never occurs in valid UTF-8. The block closes the connection before the binary opens
        // the store.
        Other o(dir + "/prefs.db",
                "INSERT OR REPLACE INTO prefs VALUES ('inf', 1, 9e999);"
                "INSERT OR REPLACE INTO prefs VALUES ('bytes', 2, CAST(x'66ff6f' AS TEXT));");
    }
    std::string dump = dir + "/d.json";
    ASSERT_EQ(runHauler(runArgs(dir, dump)), 0);
    // Parsing is a check in itself, since the parser throws on invalid UTF-8.
    json d = json::parse(bytes(dump));
    // JSON has no infinity, so the dump shows null.
    EXPECT_TRUE(d["prefs"]["inf"].is_null());
    // Only the type is fixed, not what stands in for the bad byte.
    EXPECT_TRUE(d["prefs"]["bytes"].is_string());
    EXPECT_EQ(d["prefs"]["UnlockedLevel"], 5);
}

}  // namespace
