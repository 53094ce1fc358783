/*
 * Turns each message into a text line for stderr and for an optional file, and keeps it in a
 * bounded in-memory capture. write() fills two pending buffers and flush() empties them, at once
 * for a warning or an error or when they outgrow kFlushAt together, and otherwise when someone
 * calls it.
 */
#include "engine/core/Log.h"

namespace eng {

Log::~Log() {
    flush();
    if (file_) std::fclose(file_);
}

void Log::flush() {
    if (!toErr_.empty()) {
        std::fwrite(toErr_.data(), 1, toErr_.size(), stderr);
        toErr_.clear();
    }
    if (!toFile_.empty()) {
        if (file_) {
            std::fwrite(toFile_.data(), 1, toFile_.size(), file_);
            std::fflush(file_);
        }
        toFile_.clear();
    }
}

const char* Log::levelName(LogLevel l) {
    switch (l) {
        case LogLevel::Info: return "info";
        case LogLevel::Warning: return "warning";
        case LogLevel::Error: return "error";
    }
    return "info";
}

bool Log::openFile(const std::string& path) {
    // Lines still pending belong to the previous file, so they must go out before it is closed.
    flush();
    if (file_) std::fclose(file_);
    file_ = std::fopen(path.c_str(), "a");
    return file_ != nullptr;
}

void Log::write(LogLevel level, LogSource source, const std::string& text) {
    // The write that finds 8192 entries erases the oldest 4096 and then appends, leaving 4097.
    if (entries_.size() >= 2 * kKeep) {
        // Drop the older half at once: amortised constant cost per line.
        entries_.erase(entries_.begin(), entries_.begin() + (entries_.size() - kKeep));
        dropped_ += kKeep;
    }
    entries_.push_back({level, source, text});
    const char* tag = source == LogSource::Engine ? "[engine] " : "";
    auto line = [&](std::string& out) { ((((out += levelName(level)) += ": ") += tag) += text) += '\n'; };
    if (echo_) line(toErr_);
    if (file_) line(toFile_);
    if (level != LogLevel::Info || toErr_.size() + toFile_.size() > kFlushAt) flush();
}

int Log::count(const std::string& text) const {
    int n = 0;
    for (auto& e : entries_)
        if (e.text == text) ++n;
    return n;
}

}  // namespace eng
