#include "engine/core/Prefs.h"

#include <sqlite3.h>

#include <filesystem>

#include "engine/core/Log.h"

namespace eng {

namespace fs = std::filesystem;

Prefs::~Prefs() { close(); }

void Prefs::close() {
    if (db_) {
        commit();
        sqlite3_close(db_);
        db_ = nullptr;
    }
}

namespace {
bool exec(sqlite3* db, const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }

// Reads every row; false when the file is not a usable store.
bool readAll(sqlite3* db, std::map<std::string, Prefs::Value>& out) {
    if (!exec(db, "CREATE TABLE IF NOT EXISTS prefs (key TEXT PRIMARY KEY, type INTEGER NOT NULL, value)")) return false;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT key, type, value FROM prefs", -1, &st, nullptr) != SQLITE_OK) return false;
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        const char* k = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
        if (!k) continue;
        int type = sqlite3_column_int(st, 1);
        if (type == 0) out[k] = (int32_t)sqlite3_column_int(st, 2);
        else if (type == 1) out[k] = (float)sqlite3_column_double(st, 2);
        else {
            const char* v = reinterpret_cast<const char*>(sqlite3_column_text(st, 2));
            out[k] = std::string(v ? v : "");
        }
    }
    sqlite3_finalize(st);
    return rc == SQLITE_DONE;
}
}  // namespace

bool Prefs::open(const std::string& path, Log* log) {
    close();
    log_ = log;
    path_ = path;
    values_.clear();
    dirty_.clear();
    if (path.empty()) return true;
    std::error_code ec;
    fs::create_directories(fs::path(path).parent_path(), ec);
    for (int attempt = 0; attempt < 2; ++attempt) {
        bool ok = sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) == SQLITE_OK;
        if (ok) {
            sqlite3_busy_timeout(db_, 2000);
            std::map<std::string, Value> vals;
            ok = exec(db_, "PRAGMA journal_mode=WAL") && exec(db_, "PRAGMA synchronous=NORMAL") && readAll(db_, vals);
            if (ok) {
                values_ = std::move(vals);
                return true;
            }
        }
        if (db_) sqlite3_close(db_);
        db_ = nullptr;
        if (attempt == 0) {
            // Keep the damaged file for inspection and start fresh.
            std::string aside = path + ".corrupt";
            fs::rename(path, aside, ec);
            fs::remove(path + "-wal", ec);
            fs::remove(path + "-shm", ec);
            if (log_)
                log_->write(LogLevel::Warning, LogSource::Engine,
                            "Preference store \"" + path + "\" was unreadable; moved it to \"" + aside + "\" and started fresh");
        }
    }
    if (log_) log_->write(LogLevel::Error, LogSource::Engine, "Preference store \"" + path + "\" cannot be opened; progress is kept in memory only");
    return false;
}

int32_t Prefs::getInt(const std::string& key) const {
    auto it = values_.find(key);
    if (it == values_.end()) return 0;
    if (auto* v = std::get_if<int32_t>(&it->second)) return *v;
    return 0;
}
float Prefs::getFloat(const std::string& key) const {
    auto it = values_.find(key);
    if (it == values_.end()) return 0.f;
    if (auto* v = std::get_if<float>(&it->second)) return *v;
    return 0.f;
}
std::string Prefs::getString(const std::string& key) const {
    auto it = values_.find(key);
    if (it == values_.end()) return "";
    if (auto* v = std::get_if<std::string>(&it->second)) return *v;
    return "";
}

void Prefs::set(const std::string& key, Value v) {
    auto it = values_.find(key);
    if (it != values_.end() && it->second == v) return;
    values_[key] = std::move(v);
    dirty_[key] = true;
}
void Prefs::setInt(const std::string& key, int32_t v) { set(key, v); }
void Prefs::setFloat(const std::string& key, float v) { set(key, v); }
void Prefs::setString(const std::string& key, const std::string& v) { set(key, v); }

void Prefs::commit() {
    if (dirty_.empty()) return;
    if (!db_) {
        dirty_.clear();
        return;
    }
    // One transaction: a killed process never leaves half of a change.
    if (!exec(db_, "BEGIN IMMEDIATE")) {
        if (log_) log_->write(LogLevel::Error, LogSource::Engine, std::string("Preference store: ") + sqlite3_errmsg(db_));
        return;
    }
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db_, "INSERT OR REPLACE INTO prefs (key, type, value) VALUES (?, ?, ?)", -1, &st, nullptr);
    bool ok = st != nullptr;
    for (auto& [key, _] : dirty_) {
        if (!ok) break;
        const Value& v = values_[key];
        sqlite3_reset(st);
        sqlite3_bind_text(st, 1, key.c_str(), (int)key.size(), SQLITE_TRANSIENT);
        if (auto* i = std::get_if<int32_t>(&v)) {
            sqlite3_bind_int(st, 2, 0);
            sqlite3_bind_int(st, 3, *i);
        } else if (auto* f = std::get_if<float>(&v)) {
            sqlite3_bind_int(st, 2, 1);
            sqlite3_bind_double(st, 3, *f);
        } else {
            const std::string& s = std::get<std::string>(v);
            sqlite3_bind_int(st, 2, 2);
            sqlite3_bind_text(st, 3, s.c_str(), (int)s.size(), SQLITE_TRANSIENT);
        }
        ok = sqlite3_step(st) == SQLITE_DONE;
    }
    if (st) sqlite3_finalize(st);
    if (ok && exec(db_, "COMMIT")) {
        dirty_.clear();
    } else {
        if (log_) log_->write(LogLevel::Error, LogSource::Engine, std::string("Preference store commit failed: ") + sqlite3_errmsg(db_));
        exec(db_, "ROLLBACK");
    }
}

}  // namespace eng
