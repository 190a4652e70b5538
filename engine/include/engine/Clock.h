// Wall clock, local calendar and processor time behind one replaceable clock, so hearts, daily
// tasks and timings can be tested on a set date.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

namespace engine {

/// A moment in the local time zone.
struct LocalDate {
    int year = 1970;
    int dayOfYear = 1;  ///< 1 to 366
    int weekday = 5;    ///< 1 = Sunday ... 7 = Saturday
    int month = 1;      ///< 1 to 12
    int day = 1;        ///< 1 to 31
    int hour = 0;
    int minute = 0;
    int second = 0;
    bool operator==(const LocalDate&) const = default;
};

/// The local calendar date of a Unix time (localtime_r, so TZ applies).
LocalDate toLocalDate(int64_t unixSeconds);
/// The Unix time of a local date and time (mktime); inverse of toLocalDate.
int64_t fromLocalTime(int year, int month, int day, int hour = 0, int minute = 0, int second = 0);

class Clock {
public:
    virtual ~Clock() = default;
    /// Unix time in seconds, with the fraction.
    virtual double wallSecondsExact() const = 0;
    /// Processor time used by the process, in seconds.
    virtual double processorSeconds() const = 0;
    /// Unix time in whole seconds (rounded down, also before 1970).
    int64_t wallSeconds() const;
    /// The local calendar date of wallSeconds().
    LocalDate localDate() const { return toLocalDate(wallSeconds()); }
};

/// The machine's clocks.
class SystemClock : public Clock {
public:
    double wallSecondsExact() const override;
    double processorSeconds() const override;
};

/// A clock that moves only when told.
class FakeClock : public Clock {
public:
    explicit FakeClock(double wallSeconds = 0.0, double processorSeconds = 0.0)
        : m_wall(wallSeconds), m_processor(processorSeconds) {}
    double wallSecondsExact() const override { return m_wall; }
    double processorSeconds() const override { return m_processor; }
    /// Sets the wall time (Unix seconds).
    void setWallSeconds(double seconds) { m_wall = seconds; }
    /// Sets the wall time to a local date and time.
    void setLocalTime(int year, int month, int day, int hour = 0, int minute = 0, int second = 0);
    /// Moves the wall time and the processor time on by `seconds` (negative moves back).
    void advance(double seconds) {
        m_wall += seconds;
        m_processor += seconds;
    }
    /// Sets the processor time alone.
    void setProcessorSeconds(double seconds) { m_processor = seconds; }

private:
    double m_wall;
    double m_processor;
};

/// A wall clock that starts at a set time and runs on with a source of elapsed seconds (a run's game
/// time), so a run can be played on a chosen day; processor time is the machine's.
class SetClock : public Clock {
public:
    SetClock(double startWallSeconds, std::function<double()> elapsedSeconds)
        : m_start(startWallSeconds), m_elapsed(std::move(elapsedSeconds)) {}
    double wallSecondsExact() const override { return m_start + (m_elapsed ? m_elapsed() : 0.0); }
    double processorSeconds() const override { return m_system.processorSeconds(); }

private:
    double m_start;
    std::function<double()> m_elapsed;
    SystemClock m_system;
};

/// The process-wide clock everybody reads (the system clock unless replaced).
std::shared_ptr<Clock> currentClock();
/// Replaces the process-wide clock; null restores the system clock.
void setCurrentClock(std::shared_ptr<Clock> clock);

}  // namespace engine
