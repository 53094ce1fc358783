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
    // Information lines reach stderr and the file in one write per frame (the
    // engine flushes at the end of each); warnings and errors go out at once.
    void flush();
    void setEcho(bool toStderr) { echo_ = toStderr; }
    // The capture keeps the latest lines only, so a long session stays bounded.
    static constexpr size_t kKeep = 4096;
    static constexpr size_t kFlushAt = 1 << 16;  // bytes held back at most
    const std::vector<LogEntry>& entries() const { return entries_; }
    // Lines dropped from the front of the capture so far.
    size_t dropped() const { return dropped_; }
    void clearCapture() { entries_.clear(); }
    // Counts captured lines with this exact text.
    int count(const std::string& text) const;
    bool contains(const std::string& text) const { return count(text) > 0; }

    static const char* levelName(LogLevel l);

private:
    std::vector<LogEntry> entries_;
    std::FILE* file_ = nullptr;
    std::string toErr_, toFile_;  // lines not flushed yet
    bool echo_ = true;
    size_t dropped_ = 0;
};

}  // namespace eng
