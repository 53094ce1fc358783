#pragma once
#include <string>

namespace eng {

// Wall clock for dates: local date-time as 100-ns ticks since 1 January of
// year 1. Pinned by --now for tests; advances with unscaled frame time.
class Clock {
public:
    Clock();  // starts at the machine's local time
    // "2026-12-23T10:00:00"; false when unreadable.
    bool pin(const std::string& iso);
    void advance(double seconds) { offset_ += seconds; }
    long long nowTicks() const;
    int dayOfMonth() const;
    // Calendar parts of a tick count.
    static void civil(long long ticks, int& year, int& month, int& day, int& hour, int& minute, int& second);
    static long long ticksFrom(int year, int month, int day, int hour, int minute, int second);
    static constexpr long long kTicksPerSecond = 10000000LL;

private:
    long long base_ = 0;
    double offset_ = 0;
};

}  // namespace eng
