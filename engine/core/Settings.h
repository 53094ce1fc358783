#pragma once
#include <map>
#include <string>

namespace eng {

// Flat key/value settings: assets/settings.json, overridden by --set K=V.
class Settings {
public:
    // Throws DataError naming the file and key on bad content.
    void loadFile(const std::string& path);
    void loadText(const std::string& text, const std::string& fileLabel);
    void set(const std::string& key, const std::string& value) { values_[key] = value; }
    bool has(const std::string& key) const { return values_.count(key) != 0; }
    std::string getString(const std::string& key, const std::string& def = "") const;
    int getInt(const std::string& key, int def = 0) const;
    float getFloat(const std::string& key, float def = 0) const;
    bool getBool(const std::string& key, bool def = false) const;
    const std::map<std::string, std::string>& all() const { return values_; }

private:
    std::map<std::string, std::string> values_;
};

}  // namespace eng
