/*
 * Keeps typed values in memory and mirrors them to an SQLite file. open() loads the rows through
 * connect() and readStored(); a setter changes the entry in memory and queues its map iterator in
 * dirty_; commit() hands that queue to writePending(), which writes it as one transaction. After a
 * failure the queue stays as it is, and commit() lets a growing number of calls pass before it
 * tries again, reconnecting first when there is no writable connection. The queue and the cached
 * Key pointers point into entries_: std::map does not move its nodes, and entries are dropped only
 * in open(), which also empties the queue and takes a new epoch.
 */
#include "engine/core/Prefs.h"

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "engine/core/Log.h"

namespace eng {

namespace fs = std::filesystem;

namespace {

constexpr int kOpenBusyMs = 500;    // start-up: a short wait for another process
constexpr int kCloseBusyMs = 1000;  // exit: one last chance to save
constexpr int kMaxBackoff = 128;    // commit calls between retries (about 2 s)
constexpr int kRepeatEvery = 32;    // failed retries between repeated log lines

// Extended result codes carry the primary code in the low byte, so the mask makes the finer
// variants match too: 267 & 0xff is 11, SQLITE_CORRUPT.
bool isCorrupt(int rc) {
    rc &= 0xff;
    return rc == SQLITE_CORRUPT || rc == SQLITE_NOTADB;
}

// Follows links, so a link to a regular file counts as a file. A path whose status cannot be read
// gives false.
bool existsNotFile(const std::string& p) {
    std::error_code ec;
    auto st = fs::status(p, ec);
    return !ec && st.type() != fs::file_type::not_found && st.type() != fs::file_type::regular;
}

// Looks at the link itself, so a dangling link still counts as a name in use.
bool exists(const std::string& p) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(p, ec));
}

// Bit-exact: a NaN written again is no change.
bool same(const Prefs::Value& a, const Prefs::Value& b) {
    // The type is part of the value: int 1 and float 1 differ, and setting one over the other is a
    // change.
    if (a.index() != b.index()) return false;
    if (auto* fa = std::get_if<float>(&a)) {
        float fb = std::get<float>(b);
        return std::memcmp(fa, &fb, sizeof fb) == 0;
    }
    return a == b;
}

// Percent-encodes the path so that characters such as ? or # are not read as URI syntax: "/a b"
// becomes "file:/a%20b?immutable=1". The immutable flag makes SQLite read without taking locks, so
// the file can be shown while another process holds it.
std::string uriPath(const std::string& path) {
    static const char* hex = "0123456789ABCDEF";
    std::string out = "file:";
    // The unsigned type matters: isalnum is undefined for negative values, and c >> 4 must stay
    // within 0 to 15 to index the hex digits.
    for (unsigned char c : path) {
        if (std::isalnum(c) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~') out += (char)c;
        else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out + "?immutable=1";
}

// A false result has two meanings that the caller tells apart by rc: SQLITE_OK means the table is
// absent, anything else that the query failed.
bool hasTable(sqlite3* db, int& rc) {
    sqlite3_stmt* st = nullptr;
    rc = sqlite3_prepare_v2(db, "SELECT 1 FROM sqlite_master WHERE type='table' AND name='prefs'", -1, &st, nullptr);
    if (rc != SQLITE_OK) return false;
    rc = sqlite3_step(st);
    bool found = rc == SQLITE_ROW;
    if (rc == SQLITE_ROW || rc == SQLITE_DONE) rc = SQLITE_OK;
    sqlite3_finalize(st);
    return found;
}

}  // namespace

// May still write and log through log_, so the Log given to open() has to outlive the store.
Prefs::~Prefs() { close(); }

std::string Prefs::describe(int rc, sqlite3* db) const {
    std::string name = fs::path(path_).filename().string();
    // Checked before the result code, because a directory in place of a log file would otherwise
    // show up only as a general open or I/O error.
    for (const char* suffix : {"-wal", "-shm"})
        if (existsNotFile(path_ + suffix)) return "\"" + name + suffix + "\" is not a file";
    bool readonly = db && sqlite3_db_readonly(db, "main") == 1;
    int sys = db ? sqlite3_system_errno(db) : 0;
    int prim = rc & 0xff;
    // The system error number is consulted only for codes that come from file operations; for the
    // others it could be left from an earlier call.
    if (prim == SQLITE_IOERR || prim == SQLITE_CANTOPEN || prim == SQLITE_FULL) {
        if (sys == ENOSPC || sys == EDQUOT) return "the disk is full";
        if (sys == EROFS || sys == EACCES || sys == EPERM) return "the file or its directory is read-only";
    }
    switch (prim) {
        case SQLITE_BUSY:
        case SQLITE_LOCKED: return "another process holds a lock on it";
        case SQLITE_FULL: return "the disk is full";
        case SQLITE_READONLY:
        case SQLITE_PERM: return "the file or its directory is read-only";
        case SQLITE_CANTOPEN:
            if (readonly) return "the file or its directory is read-only";
            return std::string("it cannot be opened (") + sqlite3_errstr(rc) + ")";
        case SQLITE_IOERR: return std::string("an I/O error happened (") + sqlite3_errstr(rc) + ")";
        case SQLITE_ERROR: return std::string("it holds no preference table (") + (db ? sqlite3_errmsg(db) : "error") + ")";
        default: return sqlite3_errstr(rc);
    }
}

void Prefs::report(LogLevel level, const std::string& text) {
    if (log_) log_->write(level, LogSource::Engine, text);
}

// Statements are finalized before the connection, since sqlite3_close refuses to close while any
// remain. Pointers are nulled so that upsertRows() prepares anew on the next connection. mode_ is
// left for the caller to set.
void Prefs::disconnect() {
    for (sqlite3_stmt*& st : upserts_) {
        if (st) sqlite3_finalize(st);
        st = nullptr;
    }
    for (sqlite3_stmt** st : {&begin_, &end_, &rollback_}) {
        if (*st) sqlite3_finalize(*st);
        *st = nullptr;
    }
    if (db_) sqlite3_close(db_);
    db_ = nullptr;
}

void Prefs::close() {
    if (mode_ != Mode::Memory && !dirty_.empty()) {
        // Exit: wait a little for a lock rather than drop the last changes.
        waitCalls_ = 0;
        bool ok = false;
        if (mode_ == Mode::ReadWrite && db_) {
            // connect() left the timeout at 0 for commits, so it is raised here for the last
            // write.
            sqlite3_busy_timeout(db_, kCloseBusyMs);
            ok = writePending();
        } else {
            // connect() also returns true for a read-only store, hence the extra test of the mode
            // before writing.
            ok = connect(kCloseBusyMs, false) && mode_ == Mode::ReadWrite && writePending();
        }
        if (!ok)
            report(LogLevel::Error, "Preference store \"" + path_ + "\": " + std::to_string(dirty_.size()) +
                          " changes could not be saved before exit: " + (lastFailure_.empty() ? problem_ : lastFailure_));
    }
    disconnect();
    // Memory mode makes a second close(), such as the destructor's, write nothing. The entries
    // stay readable.
    mode_ = Mode::Memory;
}

// Merges the stored rows into entries_. On false, rc holds the SQLite error, which connect() uses
// to tell damage from a passing fault; on true it is SQLITE_OK.
bool Prefs::readStored(sqlite3* db, int& rc) {
    if (!hasTable(db, rc)) {
        if (rc != SQLITE_OK) return false;
        // A read-only connection cannot create the table, so a missing one simply counts as an
        // empty store.
        if (sqlite3_db_readonly(db, "main") != 1) {
            rc = sqlite3_exec(db, "CREATE TABLE IF NOT EXISTS prefs (key TEXT PRIMARY KEY, type INTEGER NOT NULL, value) WITHOUT ROWID", nullptr,
                              nullptr, nullptr);
            if (rc != SQLITE_OK) return false;
        }
        // With inStore off, writePending() writes a pending entry even if its value equals an
        // older stored copy.
        for (auto& [k, en] : entries_) en.inStore = false;
        return true;  // an empty store
    }
    sqlite3_stmt* st = nullptr;
    rc = sqlite3_prepare_v2(db, "SELECT key, type, value FROM prefs", -1, &st, nullptr);
    if (rc != SQLITE_OK) return false;
    // Rows are gathered here first, so a read that breaks off halfway leaves entries_ untouched.
    std::map<std::string, Value> rows;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        const char* k = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
        if (!k) continue;
        std::string key(k, (size_t)sqlite3_column_bytes(st, 0));
        int type = sqlite3_column_int(st, 1);
        // The type numbers match those writePending() binds: 0 int, 1 float, 2 string. Floats are
        // stored widened to double, so narrowing gives back the same value.
        if (type == 0) rows[key] = (int32_t)sqlite3_column_int(st, 2);
        else if (type == 1) rows[key] = (float)sqlite3_column_double(st, 2);
        else {
            const char* v = reinterpret_cast<const char*>(sqlite3_column_text(st, 2));
            rows[key] = v ? std::string(v, (size_t)sqlite3_column_bytes(st, 2)) : std::string();
        }
    }
    sqlite3_finalize(st);
    if (rc != SQLITE_DONE) return false;
    rc = SQLITE_OK;
    // Stored rows under what is still pending: the pending change is newer.
    for (auto& [k, en] : entries_) en.inStore = false;
    for (auto& [k, v] : rows) {
        auto [it, fresh] = entries_.try_emplace(k);
        // A Key may have cached this name as missing; the new epoch makes it search again.
        if (fresh) epoch_ = nextEpoch();
        Entry& en = it->second;
        en.stored = v;
        en.inStore = true;
        // With 5 in the file and 7 pending, stored becomes 5 while value stays 7 and is still
        // written later.
        if (!en.dirty) en.value = std::move(v);
    }
    return true;
}

// True means the file was opened and read: either ReadWrite with db_ set, or ReadOnly with db_
// null. False leaves ReadOnly if the rows could still be shown, else Unavailable, with the reason
// in problem_.
bool Prefs::connect(int busyMs, bool firstOpen) {
    disconnect();
    // Taken before the open, which may create the file itself; the cleanup below needs to know
    // what was there already.
    const bool existed[3] = {exists(path_), exists(path_ + "-wal"), exists(path_ + "-shm")};
    int rc = SQLITE_OK;
    std::string why;
    // The second round runs only after a damaged file was moved aside.
    for (int attempt = 0; attempt < 2; ++attempt) {
        sqlite3* db = nullptr;
        // Only the game's thread uses the connection: SQLite's own mutex is not needed.
        rc = sqlite3_open_v2(path_.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
        if (rc == SQLITE_OK) {
            sqlite3_extended_result_codes(db, 1);
            sqlite3_busy_timeout(db, busyMs);
            // Small pages for a small table: a commit writes a quarter of the
            // bytes to the log. Only a new, empty file takes it, and only
            // before the switch to the log writes its first page.
            sqlite3_exec(db, "PRAGMA page_size=1024", nullptr, nullptr, nullptr);
            rc = sqlite3_exec(db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
            // In WAL mode this syncs at checkpoints rather than at each commit: a power cut may
            // lose the latest commits but does not damage the file.
            if (rc == SQLITE_OK) rc = sqlite3_exec(db, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
            if (rc == SQLITE_OK && readStored(db, rc)) {
                // SQLite can fall back to read-only when the file may not be written. The rows are
                // loaded by now, so the connection is dropped and a later commit() connects again.
                if (sqlite3_db_readonly(db, "main") == 1) {
                    why = describe(SQLITE_READONLY, db);
                    sqlite3_close(db);
                    mode_ = Mode::ReadOnly;
                    problem_ = why;
                    return true;
                }
                sqlite3_busy_timeout(db, 0);  // commits never wait
                db_ = db;
                sqlite3_prepare_v3(db_, "BEGIN IMMEDIATE", -1, SQLITE_PREPARE_PERSISTENT, &begin_, nullptr);
                sqlite3_prepare_v3(db_, "COMMIT", -1, SQLITE_PREPARE_PERSISTENT, &end_, nullptr);
                sqlite3_prepare_v3(db_, "ROLLBACK", -1, SQLITE_PREPARE_PERSISTENT, &rollback_, nullptr);
                if (!upsertRows(1) || !begin_ || !end_ || !rollback_) {
                    // The reason is read before disconnect(), which closes the connection that
                    // holds it.
                    why = describe(sqlite3_errcode(db_), db_);
                    disconnect();
                    break;
                }
                mode_ = Mode::ReadWrite;
                problem_.clear();
                return true;
            }
        }
        if (db && !isCorrupt(rc)) why = describe(rc, db);
        // sqlite3_open_v2 usually hands back a handle even when it fails, and that has to be
        // closed too.
        if (db) sqlite3_close(db);
        if (!isCorrupt(rc) || attempt > 0) break;
        // SQLite says the file is damaged: keep it for inspection, start fresh.
        std::string aside = path_ + ".corrupt";
        // Takes the first free name: ".corrupt", then ".corrupt.1", ".corrupt.2" and so on, so
        // earlier copies are kept.
        for (int n = 1; exists(aside) && n < 1000; ++n) aside = path_ + ".corrupt." + std::to_string(n);
        std::error_code ec;
        fs::rename(path_, aside, ec);
        if (ec) {
            why = "it is damaged and could not be moved aside (" + ec.message() + ")";
            break;
        }
        // The log files move along under the matching name, so the fresh file does not start
        // beside the old one's log.
        for (const char* suffix : {"-wal", "-shm"})
            if (fs::is_regular_file(path_ + suffix, ec)) fs::rename(path_ + suffix, aside + suffix, ec);
        report(LogLevel::Warning, "Preference store \"" + path_ + "\" was damaged (" + sqlite3_errstr(rc) + "); moved it to \"" + aside +
                      "\" and started fresh");
        for (auto& [k, en] : entries_) en.inStore = false;
    }
    // Leave nothing behind that this attempt created.
    std::error_code ec;
    const char* suffixes[3] = {"", "-wal", "-shm"};
    for (int i = 0; i < 3; ++i) {
        std::string p = path_ + suffixes[i];
        // Only empty files that were absent before are removed; anything with content stays.
        if (!existed[i] && fs::is_regular_file(p, ec) && fs::file_size(p, ec) == 0) fs::remove(p, ec);
    }
    // Show what is stored, read-only, even when it cannot be opened for writing.
    sqlite3* ro = nullptr;
    bool shown = false;
    if (sqlite3_open_v2(uriPath(path_).c_str(), &ro, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr) == SQLITE_OK) {
        // A separate code, so that rc keeps the original failure for problem_.
        int rrc = SQLITE_OK;
        shown = exists(path_) && readStored(ro, rrc);
    }
    if (ro) sqlite3_close(ro);
    (void)firstOpen;
    mode_ = shown ? Mode::ReadOnly : Mode::Unavailable;
    problem_ = why.empty() ? std::string(sqlite3_errstr(rc)) : why;
    return false;
}

bool Prefs::open(const std::string& path, Log* log) {
    // Comes before path_ and log_ change, so that pending changes of the previous store go to its
    // own file.
    close();
    log_ = log;
    path_ = path;
    entries_.clear();
    epoch_ = nextEpoch();
    dirty_.clear();
    waitCalls_ = backoff_ = 0;
    failures_ = 0;
    lastFailure_.clear();
    problem_.clear();
    mode_ = Mode::Memory;
    if (path.empty()) return true;
    std::error_code ec;
    // An error here is ignored, as connect() then fails and gives the reason.
    fs::create_directories(fs::path(path).parent_path(), ec);
    connect(kOpenBusyMs, true);
    if (mode_ == Mode::ReadOnly)
        report(LogLevel::Warning, "Preference store \"" + path + "\" cannot be written: " + problem_ +
                      "; the stored progress is shown and changes are kept until they can be saved");
    else if (mode_ == Mode::Unavailable)
        report(LogLevel::Error, "Preference store \"" + path + "\" cannot be read: " + problem_ +
                      "; the file is left as it is and progress is kept in memory until it can be saved");
    // Already logged above, so a first failed commit for the same reason stays quiet; being
    // non-empty, it also makes the first successful one report that the store is saved again.
    lastFailure_ = problem_;
    return mode_ == Mode::ReadWrite || mode_ == Mode::ReadOnly;
}

std::map<std::string, Prefs::Value> Prefs::all() const {
    std::map<std::string, Value> out;
    for (auto& [k, en] : entries_) out.emplace(k, en.value);
    return out;
}

// A missing key and a value of another type both read as 0: a stored float 2.5 is not converted.
// The other getters work alike.
int32_t Prefs::getInt(const std::string& key) const {
    auto it = entries_.find(key);
    if (it == entries_.end()) return 0;
    if (auto* v = std::get_if<int32_t>(&it->second.value)) return *v;
    return 0;
}
// Epochs are never reused, by this store or another made where it was.
unsigned long long Prefs::nextEpoch() {
    // Shared by all stores and atomic. The first number handed out is 2, so the 0 in a new Key
    // never matches.
    static std::atomic<unsigned long long> next{1};
    return ++next;
}

// A missing key is cached as null and costs no search either. Reading updates the Key itself, so
// one Key must not be used from two threads at once.
const Prefs::Entry* Prefs::resolve(const Key& key) const {
    if (key.prefs_ != this || key.epoch_ != epoch_) {
        auto it = entries_.find(key.name_);
        key.entry_ = it == entries_.end() ? nullptr : &it->second;
        key.prefs_ = this;
        key.epoch_ = epoch_;
    }
    return key.entry_;
}
int32_t Prefs::getInt(const Key& key) const {
    const Entry* en = resolve(key);
    if (!en) return 0;
    if (auto* v = std::get_if<int32_t>(&en->value)) return *v;
    return 0;
}
float Prefs::getFloat(const std::string& key) const {
    auto it = entries_.find(key);
    if (it == entries_.end()) return 0.f;
    if (auto* v = std::get_if<float>(&it->second.value)) return *v;
    return 0.f;
}
std::string Prefs::getString(const std::string& key) const {
    auto it = entries_.find(key);
    if (it == entries_.end()) return "";
    if (auto* v = std::get_if<std::string>(&it->second.value)) return *v;
    return "";
}

// Setting an equal value queues nothing. The dirty flag keeps an entry in dirty_ at most once,
// however often it changes before the commit.
void Prefs::set(const std::string& key, Value v) {
    auto it = entries_.find(key);
    if (it == entries_.end()) {
        it = entries_.emplace(key, Entry{std::move(v), Value{}, false, false}).first;
        epoch_ = nextEpoch();
    }
    else if (same(it->second.value, v)) return;
    else it->second.value = std::move(v);
    if (!it->second.dirty) {
        it->second.dirty = true;
        dirty_.push_back(it);
    }
}
void Prefs::setInt(const std::string& key, int32_t v) { set(key, v); }
void Prefs::setFloat(const std::string& key, float v) { set(key, v); }
void Prefs::setString(const std::string& key, const std::string& v) { set(key, v); }

// Logs when the reason changes; for an unchanged reason only when the count of failures reaches a
// multiple of 32. The count runs on across reasons until a save succeeds.
void Prefs::failed(const std::string& why) {
    ++failures_;
    std::string head = "Preference store \"" + path_ + "\": ";
    if (why != lastFailure_) {
        report(LogLevel::Warning, head + std::to_string(dirty_.size()) + " changes cannot be saved yet: " + why + "; they are kept and retried");
        lastFailure_ = why;
    } else if (failures_ % kRepeatEvery == 0) {
        report(LogLevel::Warning, head + "still cannot save " + std::to_string(dirty_.size()) + " changes after " + std::to_string(failures_) +
                      " attempts: " + why);
    }
}

// n must lie in 1 to kRowsPerStatement. Gives null when the statement cannot be prepared, and
// tries again on the next call.
sqlite3_stmt* Prefs::upsertRows(int n) {
    sqlite3_stmt*& st = upserts_[n - 1];
    if (!st) {
        std::string sql = "INSERT INTO prefs (key, type, value) VALUES (?, ?, ?)";
        for (int r = 1; r < n; ++r) sql += ", (?, ?, ?)";
        sql += " ON CONFLICT(key) DO UPDATE SET type = excluded.type, value = excluded.value";
        sqlite3_prepare_v3(db_, sql.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &st, nullptr);
    }
    return st;
}

// On failure dirty_ and the entries' flags are untouched, so the next attempt starts from the same
// changes. BEGIN IMMEDIATE asks for the write lock at once, so another writer is noticed before
// any row is sent.
bool Prefs::writePending() {
    if (!db_) return false;
    // One transaction: a killed process never leaves half of a change.
    int rc = sqlite3_step(begin_);
    sqlite3_reset(begin_);
    if (rc != SQLITE_DONE) {
        failed(describe(rc, db_));
        return false;
    }
    toWrite_.clear();
    for (auto it : dirty_) {
        const Entry& en = it->second;
        if (!en.inStore || !same(en.stored, en.value)) toWrite_.push_back(it);  // else back to what is stored
    }
    // All rows in one statement where it can be: most of a row's cost is the
    // statement's own start and end.
    for (size_t at = 0; at < toWrite_.size() && rc == SQLITE_DONE;) {
        // 70 rows go out as 32, 32 and 6.
        int n = int(std::min<size_t>(toWrite_.size() - at, kRowsPerStatement));
        sqlite3_stmt* st = upsertRows(n);
        // Falls back to the single-row statement, which connect() made sure of.
        if (!st) st = upsertRows(n = 1);
        for (int r = 0; r < n; ++r) {
            const auto it = toWrite_[at + size_t(r)];
            const Entry& en = it->second;
            // Three parameters per row, counted from 1: row 2 uses 7, 8 and 9.
            const int p = 3 * r;
            // SQLITE_STATIC means SQLite keeps the pointer without copying, so the entries must
            // not change before the step below. Bindings survive a reset, but each run binds all
            // its parameters anew.
            sqlite3_bind_text(st, p + 1, it->first.data(), (int)it->first.size(), SQLITE_STATIC);
            if (auto* i = std::get_if<int32_t>(&en.value)) {
                sqlite3_bind_int(st, p + 2, 0);
                sqlite3_bind_int(st, p + 3, *i);
            } else if (auto* f = std::get_if<float>(&en.value)) {
                sqlite3_bind_int(st, p + 2, 1);
                sqlite3_bind_double(st, p + 3, *f);
            } else {
                const std::string& s = std::get<std::string>(en.value);
                sqlite3_bind_int(st, p + 2, 2);
                sqlite3_bind_text(st, p + 3, s.data(), (int)s.size(), SQLITE_STATIC);
            }
        }
        rc = sqlite3_step(st);
        sqlite3_reset(st);
        at += size_t(n);
    }
    if (rc == SQLITE_DONE) {
        rc = sqlite3_step(end_);
        sqlite3_reset(end_);
    }
    if (rc != SQLITE_DONE) {
        // Read before the rollback, which would replace the connection's error state.
        std::string why = describe(rc, db_);
        // Some errors make SQLite roll back by itself; autocommit is then on again and there is
        // nothing left to undo.
        if (!sqlite3_get_autocommit(db_)) {
            sqlite3_step(rollback_);
            sqlite3_reset(rollback_);
        }
        failed(why);
        return false;
    }
    // Goes over dirty_, not toWrite_: entries skipped as unchanged already match the file and are
    // settled as well.
    for (auto it : dirty_) {
        it->second.stored = it->second.value;
        it->second.inStore = true;
        it->second.dirty = false;
    }
    dirty_.clear();
    return true;
}

void Prefs::commit() {
    if (dirty_.empty()) return;
    // With no file behind it, the queue is just emptied so that it does not grow.
    if (mode_ == Mode::Memory) {
        for (auto it : dirty_) it->second.dirty = false;
        dirty_.clear();
        return;
    }
    if (waitCalls_ > 0) {
        --waitCalls_;
        return;
    }
    bool ok;
    if (mode_ == Mode::ReadWrite && db_) {
        ok = writePending();
    } else {
        ok = connect(0, false);
        // The mode decides, not connect()'s result, which is also true for a read-only store.
        if (mode_ == Mode::ReadWrite) ok = writePending();
        else {
            ok = false;
            failed(problem_);
        }
    }
    if (ok) {
        if (failures_ > 0 || !lastFailure_.empty())
            report(LogLevel::Info, "Preference store \"" + path_ + "\" is saved again");
        failures_ = 0;
        backoff_ = 0;
        lastFailure_.clear();
        problem_.clear();
    } else {
        // The calls skipped after successive failures are 1, 2, 4 and so on up to 128. After the
        // first failure one commit() passes without trying and the one after it tries again.
        backoff_ = backoff_ ? std::min(backoff_ * 2, kMaxBackoff) : 1;
        waitCalls_ = backoff_;
    }
}

}  // namespace eng
