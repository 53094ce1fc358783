/*
 * Keeps a calendar date-time as one count of 100-ns ticks and converts it to and from year, month,
 * day and time of day. A base taken from the machine or from a pinned text stays fixed, while an
 * offset in seconds grows with advance; nowTicks joins the two, and civil splits the sum for
 * dayOfMonth.
 */
#include "engine/core/Clock.h"

#include <cmath>
#include <cstdio>
#include <ctime>

namespace eng {

namespace {
// Days from 0001-01-01 to y-m-d (proleptic Gregorian).
long long daysFromCivil(int y, int m, int d) {
    // Years are counted from 1 March, so the leap day falls last in its year and the month lengths
    // need no leap case; January and February belong to the year before.
    y -= m <= 2;
    long long era = (y >= 0 ? y : y - 399) / 400;
    unsigned yoe = (unsigned)(y - era * 400);
    unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    long long days1970 = era * 146097 + (long long)doe - 719468;
    return days1970 + 719162;  // 0001-01-01 is 719162 days before 1970-01-01
}
}  // namespace

long long Clock::ticksFrom(int year, int month, int day, int hour, int minute, int second) {
    long long days = daysFromCivil(year, month, day);
    return ((days * 86400LL) + hour * 3600LL + minute * 60LL + second) * kTicksPerSecond;
}

void Clock::civil(long long ticks, int& year, int& month, int& day, int& hour, int& minute, int& second) {
    long long secs = ticks / kTicksPerSecond;
    long long days = secs / 86400;
    long long rem = secs % 86400;
    hour = (int)(rem / 3600);
    minute = (int)(rem / 60 % 60);
    second = (int)(rem % 60);
    // Back to days since 1 March of year 0: day 0 gives z = 306, which is month slot 10 and day 1,
    // hence 1 January, and the year rises from 0 to 1.
    long long z = days - 719162 + 719468;
    long long era = (z >= 0 ? z : z - 146096) / 146097;
    unsigned doe = (unsigned)(z - era * 146097);
    unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    long long y = (long long)yoe + era * 400;
    unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    unsigned mp = (5 * doy + 2) / 153;
    day = (int)(doy - (153 * mp + 2) / 5 + 1);
    month = (int)(mp < 10 ? mp + 3 : mp - 9);
    year = (int)(y + (month <= 2));
}

Clock::Clock() {
    std::time_t t = std::time(nullptr);
    std::tm lt{};
    localtime_r(&t, &lt);
    base_ = ticksFrom(lt.tm_year + 1900, lt.tm_mon + 1, lt.tm_mday, lt.tm_hour, lt.tm_min, lt.tm_sec);
}

bool Clock::pin(const std::string& iso) {
    int y, mo, d, h = 0, mi = 0, s = 0;
    char tail = 0;
    int n = std::sscanf(iso.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%c", &y, &mo, &d, &h, &mi, &s, &tail);
    // A bare date matches 3 and keeps midnight; a seventh match is text after the seconds, which
    // is refused.
    if (n != 3 && n != 6) return false;
    if (y < 1 || y > 9999 || mo < 1 || mo > 12 || d < 1 || d > 31 || h > 23 || mi > 59 || s > 59 || h < 0 || mi < 0 || s < 0)
        return false;
    static const int mdays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    if (d > mdays[mo - 1] + (mo == 2 && leap ? 1 : 0)) return false;
    base_ = ticksFrom(y, mo, d, h, mi, s);
    offset_ = 0;
    return true;
}

long long Clock::nowTicks() const { return base_ + (long long)std::llround(offset_ * (double)kTicksPerSecond); }

int Clock::dayOfMonth() const {
    int y, m, d, h, mi, s;
    civil(nowTicks(), y, m, d, h, mi, s);
    return d;
}

}  // namespace eng
