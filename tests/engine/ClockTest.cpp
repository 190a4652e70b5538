// Clock: the local calendar in pinned time zones, the fake clock, and the process-wide clock.
#include "engine/Clock.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace engine {
namespace {

// Pins TZ for one scope; tzset makes localtime_r see the change.
class ScopedTimeZone {
public:
    explicit ScopedTimeZone(const char* tz) {
        if (const char* old = std::getenv("TZ")) m_old = old;
        ::setenv("TZ", tz, 1);
        ::tzset();
    }
    ~ScopedTimeZone() {
        m_old ? ::setenv("TZ", m_old->c_str(), 1) : ::unsetenv("TZ");
        ::tzset();
    }

private:
    std::optional<std::string> m_old;
};

struct DateCase {
    const char* tz;
    int64_t unix;
    LocalDate expected;  // year, dayOfYear, weekday, month, day, hour, minute, second
};

TEST(ClockTest, LocalDateInPinnedZones) {
    const std::vector<DateCase> cases = {
        {"UTC0", 0, {1970, 1, 5, 1, 1, 0, 0, 0}},                   // a Thursday
        {"UTC0", -1, {1969, 365, 4, 12, 31, 23, 59, 59}},           // before the epoch
        {"UTC0", 951782400, {2000, 60, 3, 2, 29, 0, 0, 0}},         // leap day
        {"UTC0", 1704067199, {2023, 365, 1, 12, 31, 23, 59, 59}},   // last second of a plain year, Sunday
        {"UTC0", 1735603200, {2024, 366, 3, 12, 31, 0, 0, 0}},      // day 366 of a leap year
        {"UTC0", 1700000000, {2023, 318, 3, 11, 14, 22, 13, 20}},   // Tuesday evening
        {"JST-9", 1700000000, {2023, 319, 4, 11, 15, 7, 13, 20}},   // already Wednesday in Tokyo
        {"SST11", 1700000000, {2023, 318, 3, 11, 14, 11, 13, 20}},  // still Tuesday morning
    };
    for (const auto& c : cases) {
        ScopedTimeZone tz(c.tz);
        const LocalDate d = toLocalDate(c.unix);
        EXPECT_EQ(d, c.expected) << c.tz << " " << c.unix << ": got " << d.year << " day " << d.dayOfYear << " weekday "
                                 << d.weekday;
    }
}

TEST(ClockTest, WeekdayRunsSundayOneToSaturdaySeven) {
    ScopedTimeZone tz("UTC0");
    // 2024-12-29 is a Sunday (day 364 of a leap year); the next six days count on to Saturday.
    const int64_t sunday = 1735430400;
    const int expectedDoy[] = {364, 365, 366, 1, 2, 3, 4};
    for (int i = 0; i < 7; ++i) {
        const LocalDate d = toLocalDate(sunday + i * 86400);
        EXPECT_EQ(d.weekday, i + 1);
        EXPECT_EQ(d.dayOfYear, expectedDoy[i]);
    }
}

TEST(ClockTest, FromLocalTimeInvertsToLocalDate) {
    for (const char* zone : {"UTC0", "JST-9", "CET-1CEST,M3.5.0,M10.5.0/3"}) {
        ScopedTimeZone tz(zone);
        const int64_t t = fromLocalTime(2024, 7, 15, 13, 45, 30);  // summer time where the zone has it
        EXPECT_EQ(toLocalDate(t), (LocalDate{2024, 197, 2, 7, 15, 13, 45, 30})) << zone;
    }
    ScopedTimeZone tz("JST-9");
    EXPECT_EQ(fromLocalTime(2023, 11, 15, 7, 13, 20), 1700000000);
}

TEST(ClockTest, FakeClockMovesOnlyWhenTold) {
    ScopedTimeZone tz("UTC0");
    FakeClock c(1000.75, 2.0);
    EXPECT_EQ(c.wallSeconds(), 1000);
    EXPECT_DOUBLE_EQ(c.wallSecondsExact(), 1000.75);
    c.advance(599.25);
    EXPECT_EQ(c.wallSeconds(), 1600);
    EXPECT_DOUBLE_EQ(c.processorSeconds(), 601.25);
    c.advance(-2000);  // the device clock set back
    EXPECT_EQ(c.wallSeconds(), -400);
    c.setWallSeconds(-0.5);
    EXPECT_EQ(c.wallSeconds(), -1);  // rounds down, not toward zero
    c.setProcessorSeconds(7);
    EXPECT_DOUBLE_EQ(c.processorSeconds(), 7.0);
    c.setLocalTime(2024, 12, 29, 10, 0, 0);
    EXPECT_EQ(c.localDate(), (LocalDate{2024, 364, 1, 12, 29, 10, 0, 0}));
}

TEST(ClockTest, SetClockStartsAtItsTimeAndRunsOnWithItsSource) {
    ScopedTimeZone tz("UTC0");
    double elapsed = 0.0;
    SetClock c(static_cast<double>(fromLocalTime(2025, 3, 5, 23, 59, 0)), [&elapsed] { return elapsed; });
    EXPECT_EQ(c.localDate(), (LocalDate{2025, 64, 4, 3, 5, 23, 59, 0}));
    elapsed = 61.5;  // a minute of game time later it is the next day
    EXPECT_EQ(c.localDate(), (LocalDate{2025, 65, 5, 3, 6, 0, 0, 1}));
    EXPECT_DOUBLE_EQ(SetClock(10.0, {}).wallSecondsExact(), 10.0);
}

TEST(ClockTest, CurrentClockCanBeReplacedAndRestored) {
    auto fake = std::make_shared<FakeClock>(123456789.0);
    setCurrentClock(fake);
    EXPECT_EQ(currentClock()->wallSeconds(), 123456789);
    fake->advance(600);
    EXPECT_EQ(currentClock()->wallSeconds(), 123457389);
    setCurrentClock(nullptr);
    EXPECT_NE(dynamic_cast<SystemClock*>(currentClock().get()), nullptr);
}

TEST(ClockTest, SystemClockAgreesWithTheCLibrary) {
    SystemClock c;
    const int64_t before = static_cast<int64_t>(std::time(nullptr));
    const int64_t wall = c.wallSeconds();
    const int64_t after = static_cast<int64_t>(std::time(nullptr));
    // time() reads the kernel's coarse clock, which may still show the previous second for a few
    // milliseconds after the precise clock has passed it: allow it that one second, and no more.
    EXPECT_GE(wall, before);
    EXPECT_LE(wall, after + 1);
    const double p1 = c.processorSeconds();
    volatile double sink = 0;
    for (int i = 0; i < 100000; ++i)
        sink = sink + i;
    EXPECT_GE(p1, 0.0);
    EXPECT_GE(c.processorSeconds(), p1);
}

}  // namespace
}  // namespace engine
