// The store while another process holds its write lock: commits never wait,
// changes stay pending and are written once the lock goes, the log stays short.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>

#include "engine/core/Log.h"
#include "engine/core/Prefs.h"
#include "support/HeadlessFixture.h"

using namespace eng;

namespace {

int countStoreLines(const Log& log) {
    int n = 0;
    for (auto& l : log.entries())
        if (l.text.find("Preference store") != std::string::npos) ++n;
    return n;
}

int storedInt(sqlite3* db, const char* key) {
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "SELECT value FROM prefs WHERE key = ?", -1, &st, nullptr);
    sqlite3_bind_text(st, 1, key, -1, SQLITE_STATIC);
    int v = sqlite3_step(st) == SQLITE_ROW ? sqlite3_column_int(st, 0) : -1;
    sqlite3_finalize(st);
    return v;
}

TEST(PrefsFaults, ChangesWaitForALockWithoutStallingAndAreWrittenWhenItGoes) {
    std::string path = testing_support::tempDir("prefslock") + "/prefs.db";
    Log log;
    log.setEcho(false);
    Prefs p;
    ASSERT_TRUE(p.open(path, &log));
    p.setInt("UnlockedLevel", 4);
    p.commit();

    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    p.setInt("UnlockedLevel", 5);
    p.setString("GameOver", "LevelComplete");
    for (int frame = 0; frame < 5000; ++frame) p.commit();  // a minute and a half of frames
    EXPECT_TRUE(p.dirty());
    EXPECT_EQ(p.getInt("UnlockedLevel"), 5);
    int lines = countStoreLines(log);
    EXPECT_GE(lines, 1);
    EXPECT_LE(lines, 3);  // said once, then only now and then

    ASSERT_EQ(sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
    for (int frame = 0; frame < 200 && p.dirty(); ++frame) p.commit();
    EXPECT_FALSE(p.dirty());
    EXPECT_TRUE(log.contains("Preference store \"" + path + "\" is saved again"));
    EXPECT_EQ(storedInt(other, "UnlockedLevel"), 5);
    sqlite3_close(other);
}

TEST(PrefsFaults, AValueSetBackToWhatIsStoredIsNotWritten) {
    std::string path = testing_support::tempDir("prefsnochange") + "/prefs.db";
    Prefs p;
    ASSERT_TRUE(p.open(path, nullptr));
    p.setInt("a", 1);
    p.commit();
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &other), SQLITE_OK);
    // Another writer changes the row; an unchanged value must not overwrite it.
    ASSERT_EQ(sqlite3_exec(other, "UPDATE prefs SET value = 7 WHERE key = 'a'", nullptr, nullptr, nullptr), SQLITE_OK);
    p.setInt("a", 1);
    EXPECT_FALSE(p.dirty());
    p.setInt("a", 2);
    p.setInt("a", 1);
    p.commit();
    EXPECT_FALSE(p.dirty());
    EXPECT_EQ(storedInt(other, "a"), 7);
    sqlite3_close(other);
}

TEST(PrefsFaults, TheLogCaptureStaysBounded) {
    Log log;
    log.setEcho(false);
    for (int i = 0; i < 50000; ++i) log.info("line " + std::to_string(i));
    EXPECT_LE(log.entries().size(), 2 * Log::kKeep);
    EXPECT_EQ(log.entries().back().text, "line 49999");
    EXPECT_EQ(log.dropped() + log.entries().size(), 50000u);
}

}  // namespace

// A new store is made of small pages (a commit writes one small page to the
// log); an old store keeps its pages and its rows.
TEST(PrefsFaults, ANewStoreHasSmallPagesAnOldOneKeepsItsOwn) {
    auto pageSize = [](const std::string& path) {
        sqlite3* db = nullptr;
        sqlite3_open(path.c_str(), &db);
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, "PRAGMA page_size", -1, &st, nullptr);
        int n = sqlite3_step(st) == SQLITE_ROW ? sqlite3_column_int(st, 0) : -1;
        sqlite3_finalize(st);
        sqlite3_close(db);
        return n;
    };
    const std::string dir = testing_support::tempDir("prefspages");
    {
        Prefs p;
        ASSERT_TRUE(p.open(dir + "/new.db", nullptr));
        p.setInt("Level", 3);
        p.commit();
    }
    EXPECT_EQ(pageSize(dir + "/new.db"), 1024);

    sqlite3* old = nullptr;
    ASSERT_EQ(sqlite3_open((dir + "/old.db").c_str(), &old), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(old, "PRAGMA page_size=4096; PRAGMA journal_mode=WAL;"
                                "CREATE TABLE prefs (key TEXT PRIMARY KEY, type INTEGER NOT NULL, value) WITHOUT ROWID;"
                                "INSERT INTO prefs VALUES ('Level', 0, 7)",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(old);
    Prefs p;
    ASSERT_TRUE(p.open(dir + "/old.db", nullptr));
    EXPECT_EQ(p.getInt("Level"), 7);
    p.setInt("Level", 8);
    p.commit();
    p.close();
    EXPECT_EQ(pageSize(dir + "/old.db"), 4096);
    Prefs again;
    ASSERT_TRUE(again.open(dir + "/old.db", nullptr));
    EXPECT_EQ(again.getInt("Level"), 8);
}

// One frame changing more keys than one statement writes, of every type,
// some set back to what is stored: all land, in one transaction.
TEST(PrefsFaults, AFrameOfManyChangesLandsWhole) {
    const std::string path = testing_support::tempDir("prefsmany") + "/prefs.db";
    {
        Prefs p;
        ASSERT_TRUE(p.open(path, nullptr));
        p.setInt("k0", 5);
        p.commit();
        for (int k = 0; k < 75; ++k) {
            const std::string key = "k" + std::to_string(k);
            if (k % 3 == 0) p.setInt(key, k);
            else if (k % 3 == 1) p.setFloat(key, k + 0.5f);
            else p.setString(key, std::string(size_t(k), 'x'));
        }
        p.setInt("k0", 5);  // back to what is stored
        p.commit();
        EXPECT_FALSE(p.dirty());
    }
    Prefs again;
    ASSERT_TRUE(again.open(path, nullptr));
    EXPECT_EQ(again.getInt("k0"), 5);
    for (int k = 1; k < 75; ++k) {
        const std::string key = "k" + std::to_string(k);
        if (k % 3 == 0) EXPECT_EQ(again.getInt(key), k) << key;
        else if (k % 3 == 1) EXPECT_EQ(again.getFloat(key), k + 0.5f) << key;
        else EXPECT_EQ(again.getString(key), std::string(size_t(k), 'x')) << key;
    }
}
