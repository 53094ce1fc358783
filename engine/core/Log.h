#pragma once
#include <cstdio>
#include <string>
#include <vector>

namespace eng {

enum class LogLevel { Info, Warning, Error };
enum class LogSource { Game, Engine };

struct LogEntry {
    LogLevel level;
    LogSource source;
    std::string text;
};

// The platform log: stderr, a file in the data directory, and the capture
// kept for tests and dumps.
class Log {
public:
    ~Log();
    void info(const std::string& text, LogSource s = LogSource::Game) { write(LogLevel::Info, s, text); }
    void warning(const std::string& text, LogSource s = LogSource::Game) { write(LogLevel::Warning, s, text); }
    void error(const std::string& text, LogSource s = LogSource::Game) { write(LogLevel::Error, s, text); }
    void write(LogLevel level, LogSource source, const std::string& text);

    bool openFile(const std::string& path);
    void setEcho(bool toStderr) { echo_ = toStderr; }
    const std::vector<LogEntry>& entries() const { return entries_; }
    void clearCapture() { entries_.clear(); }
    // Counts captured lines with this exact text.
    int count(const std::string& text) const;
    bool contains(const std::string& text) const { return count(text) > 0; }

    static const char* levelName(LogLevel l);

private:
    std::vector<LogEntry> entries_;
    std::FILE* file_ = nullptr;
    bool echo_ = true;
};

}  // namespace eng
