/*
 * Converts between Unix seconds and local calendar fields, and holds the process-wide clock that
 * currentClock hands out. A clock supplies fractional wall time through wallSecondsExact, from
 * which wallSeconds derives whole seconds; FakeClock's wall time can be set from a local date.
 */
#include "engine/Clock.h"

#include <chrono>
#include <cmath>
#include <ctime>
#include <utility>

#include "engine/Log.h"

namespace engine {

LocalDate toLocalDate(int64_t unixSeconds) {
    const std::time_t t = static_cast<std::time_t>(unixSeconds);
    std::tm tm{};
    if (!::localtime_r(&t, &tm)) {
        logWarning("local time of ", unixSeconds, " is out of range; using 1970-01-01");
        return LocalDate{};
    }
    LocalDate d;
    // struct tm counts years from 1900 and months, weekdays and days of the year from 0. LocalDate
    // starts these at 1, so Sunday is weekday 1.
    d.year = tm.tm_year + 1900;
    d.dayOfYear = tm.tm_yday + 1;
    d.weekday = tm.tm_wday + 1;
    d.month = tm.tm_mon + 1;
    d.day = tm.tm_mday;
    d.hour = tm.tm_hour;
    d.minute = tm.tm_min;
    d.second = tm.tm_sec;
    return d;
}

int64_t fromLocalTime(int year, int month, int day, int hour, int minute, int second) {
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    tm.tm_isdst = -1;  // let the zone's rules decide summer time
    return static_cast<int64_t>(std::mktime(&tm));
}

// Floor rather than a plain cast, so times before 1970 round down too: -0.5 gives -1, not 0.
int64_t Clock::wallSeconds() const { return static_cast<int64_t>(std::floor(wallSecondsExact())); }

double SystemClock::wallSecondsExact() const {
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    return std::chrono::duration<double>(now).count();
}

double SystemClock::processorSeconds() const { return static_cast<double>(std::clock()) / CLOCKS_PER_SEC; }

void FakeClock::setLocalTime(int year, int month, int day, int hour, int minute, int second) {
    m_wall = static_cast<double>(fromLocalTime(year, month, day, hour, minute, second));
}

namespace {
std::shared_ptr<Clock>& clockSlot() {
    static std::shared_ptr<Clock> c = std::make_shared<SystemClock>();
    return c;
}
}  // namespace

std::shared_ptr<Clock> currentClock() { return clockSlot(); }

void setCurrentClock(std::shared_ptr<Clock> clock) {
    // A null clock puts the system clock back, so the slot is never empty.
    clockSlot() = clock ? std::move(clock) : std::make_shared<SystemClock>();
}

}  // namespace engine
