#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <variant>

struct sqlite3;

namespace eng {

class Log;

// The preference store: one typed value per key (32-bit int, 32-bit float or
// string). Reads come from memory; a frame's writes are committed in one
// transaction at the end of the frame.
class Prefs {
public:
    using Value = std::variant<int32_t, float, std::string>;

    Prefs() = default;
    ~Prefs();
    Prefs(const Prefs&) = delete;
    Prefs& operator=(const Prefs&) = delete;

    // Opens (or creates) the store file. A corrupt or unreadable file is moved
    // aside with a warning and a fresh store starts. Empty path: memory only.
    bool open(const std::string& path, Log* log);
    void close();

    int32_t getInt(const std::string& key) const;
    float getFloat(const std::string& key) const;
    std::string getString(const std::string& key) const;
    void setInt(const std::string& key, int32_t v);
    void setFloat(const std::string& key, float v);
    void setString(const std::string& key, const std::string& v);
    bool hasKey(const std::string& key) const { return values_.count(key) != 0; }

    // Writes the frame's changes in one transaction.
    void commit();
    bool dirty() const { return !dirty_.empty(); }
    const std::map<std::string, Value>& all() const { return values_; }

private:
    void set(const std::string& key, Value v);
    std::map<std::string, Value> values_;
    std::map<std::string, bool> dirty_;
    sqlite3* db_ = nullptr;
    Log* log_ = nullptr;
    std::string path_;
};

}  // namespace eng
