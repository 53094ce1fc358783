#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <variant>
#include <vector>

#include "engine/core/Log.h"

struct sqlite3;
struct sqlite3_stmt;

namespace eng {

// The preference store: one typed value per key (32-bit int, 32-bit float or
// string). Reads come from memory; a frame's writes are committed in one
// transaction at the end of the frame.
//
// A player's progress is never thrown away for a passing fault: only a file
// SQLite itself calls corrupt or not a database is moved aside. A store that
// is locked, read-only, on a full disk or beside a broken -wal/-shm path is
// read as it is (read-only when it cannot be written), the problem is logged
// once, and changes stay pending until a later commit can write them.
class Prefs {
public:
    using Value = std::variant<int32_t, float, std::string>;
    enum class Mode { Memory, ReadWrite, ReadOnly, Unavailable };

    Prefs() = default;
    ~Prefs();
    Prefs(const Prefs&) = delete;
    Prefs& operator=(const Prefs&) = delete;

    // Opens (or creates) the store file. Empty path: memory only. True when a
    // store file is in use (possibly read-only); false when progress lives in
    // memory only.
    bool open(const std::string& path, Log* log);
    // Writes what is pending (waiting a little for a lock) and closes.
    void close();

    struct Entry;
    // A key looked up once: reads through it skip the search until the store
    // gains a key or is opened again (fifty cars read one key every frame).
    class Key {
    public:
        explicit Key(std::string name) : name_(std::move(name)) {}
        const std::string& name() const { return name_; }

    private:
        friend class Prefs;
        std::string name_;
        mutable const Entry* entry_ = nullptr;
        mutable const Prefs* prefs_ = nullptr;
        mutable unsigned long long epoch_ = 0;
    };
    int32_t getInt(const std::string& key) const;
    int32_t getInt(const Key& key) const;
    float getFloat(const std::string& key) const;
    std::string getString(const std::string& key) const;
    void setInt(const std::string& key, int32_t v);
    void setFloat(const std::string& key, float v);
    void setString(const std::string& key, const std::string& v);
    bool hasKey(const std::string& key) const { return entries_.count(key) != 0; }

    // Writes the frame's changes in one transaction. Never waits for a lock:
    // when the store cannot be written the changes stay pending and a later
    // call tries again (spaced out while the fault lasts).
    void commit();
    bool dirty() const { return !dirty_.empty(); }
    std::map<std::string, Value> all() const;

    Mode mode() const { return mode_; }
    // What is wrong with the store, "" when nothing.
    const std::string& problem() const { return problem_; }

    struct Entry {
        Value value;
        Value stored;
        bool inStore = false;
        bool dirty = false;
    };

private:
    using Entries = std::map<std::string, Entry, std::less<>>;
    const Entry* resolve(const Key& key) const;
    // Changes whenever the set of keys does (never 0, so a fresh Key looks it up).
    static unsigned long long nextEpoch();
    unsigned long long epoch_ = nextEpoch();

    void set(const std::string& key, Value v);
    // Opens the connection and reads the stored rows over the pending ones.
    bool connect(int busyMs, bool firstOpen);
    void disconnect();
    bool readStored(sqlite3* db, int& rc);
    bool writePending();
    sqlite3_stmt* upsertRows(int n);
    std::vector<Entries::iterator> toWrite_;
    void failed(const std::string& why);
    void report(LogLevel level, const std::string& text);
    std::string describe(int rc, sqlite3* db) const;

    Entries entries_;
    std::vector<Entries::iterator> dirty_;
    sqlite3* db_ = nullptr;
    // upserts_[n - 1] writes n rows in one statement, prepared when first needed.
    static constexpr int kRowsPerStatement = 32;
    sqlite3_stmt* upserts_[kRowsPerStatement] = {};
    sqlite3_stmt* begin_ = nullptr;
    sqlite3_stmt* end_ = nullptr;
    sqlite3_stmt* rollback_ = nullptr;
    Log* log_ = nullptr;
    std::string path_;
    Mode mode_ = Mode::Memory;
    std::string problem_;
    // Spacing of retries while a fault lasts, counted in commit calls.
    int waitCalls_ = 0;
    int backoff_ = 0;
    long long failures_ = 0;
    std::string lastFailure_;
};

}  // namespace eng
