#include "engine/core/Log.h"

namespace eng {

Log::~Log() {
    if (file_) std::fclose(file_);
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
    if (file_) std::fclose(file_);
    file_ = std::fopen(path.c_str(), "a");
    return file_ != nullptr;
}

void Log::write(LogLevel level, LogSource source, const std::string& text) {
    if (entries_.size() >= 2 * kKeep) {
        // Drop the older half at once: amortised constant cost per line.
        entries_.erase(entries_.begin(), entries_.begin() + (entries_.size() - kKeep));
        dropped_ += kKeep;
    }
    entries_.push_back({level, source, text});
    const char* tag = source == LogSource::Engine ? "[engine] " : "";
    if (echo_) std::fprintf(stderr, "%s: %s%s\n", levelName(level), tag, text.c_str());
    if (file_) {
        std::fprintf(file_, "%s: %s%s\n", levelName(level), tag, text.c_str());
        std::fflush(file_);
    }
}

int Log::count(const std::string& text) const {
    int n = 0;
    for (auto& e : entries_)
        if (e.text == text) ++n;
    return n;
}

}  // namespace eng
