// The game's test-only options: a set day (--test-clock) and rewards at set moments (--reward-at).
// (--stage and --bonus are tested with the stage scene.)
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

#include "GameOptions.h"
#include "engine/Clock.h"

namespace {

// Pins the local time zone for a test (and restores it).
class UtcZone {
public:
    UtcZone() {
        if (const char* old = std::getenv("TZ")) m_old = old;
        ::setenv("TZ", "UTC0", 1);
        ::tzset();
    }
    ~UtcZone() {
        m_old ? ::setenv("TZ", m_old->c_str(), 1) : ::unsetenv("TZ");
        ::tzset();
    }

private:
    std::optional<std::string> m_old;
};

TEST(GameOptionsTest, TheTestClockTakesALocalDateWithOrWithoutTheTime) {
    UtcZone utc;
    const struct {
        const char* text;
        std::optional<int64_t> unix;
    } cases[] = {
        {"2025-03-05", 1741132800},
        {"2025-03-05T10:00", 1741168800},
        {"2025-03-05T10:00:07", 1741168807},
        {"2024-02-29T23:59:59", 1709251199},  // a leap day
        {"2025-02-29", std::nullopt},         // no such day
        {"2025-02-30", std::nullopt},
        {"2025-13-01", std::nullopt},
        {"2025-03-05T24:00", std::nullopt},
        {"2025-03-05 10:00", std::nullopt},
        {"2025-3-5", std::nullopt},
        {"+025-03-05", std::nullopt},
        {"1970-01-02", std::nullopt},  // before the years a run may be set to
        {"", std::nullopt},
        {"tomorrow", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(parseLocalTime(c.text), c.unix) << c.text;
    // The date it gives is the one written, in the run's calendar.
    const engine::LocalDate d = engine::toLocalDate(*parseLocalTime("2025-03-05T10:00:07"));
    EXPECT_EQ(d, (engine::LocalDate{2025, 64, 4, 3, 5, 10, 0, 7}));
}

TEST(GameOptionsTest, TestOptionsAreTakenAndTheRestLeftForTheEngine) {
    UtcZone utc;
    const auto ok = takeGameOptions({"--headless", "--test-clock", "2025-03-05T10:00", "--reward-at=12.5:5",
                                     "--reward", "3", "--reward-at", "0:abc"});
    ASSERT_TRUE(ok.error.empty()) << ok.error;
    EXPECT_EQ(ok.options.testClock, 1741168800);
    // The count is left for the reward check at delivery, as --reward leaves it.
    EXPECT_EQ(ok.options.rewardsAt, (std::vector<TimedReward>{{12.5, "5"}, {0.0, "abc"}}));
    EXPECT_EQ(ok.rest, (std::vector<std::string>{"--headless", "--reward", "3"}));
    EXPECT_FALSE(takeGameOptions({"--headless"}).options.testClock);

    struct Bad {
        std::vector<std::string> args;
        const char* message;
    };
    for (const Bad& b : std::vector<Bad>{{{"--test-clock"}, "--test-clock needs"},
                                         {{"--test-clock", "2025-02-30"}, "--test-clock needs"},
                                         {{"--test-clock=2025-03-05", "--test-clock=2025-03-06"}, "given twice"},
                                         {{"--reward-at"}, "--reward-at needs"},
                                         {{"--reward-at", "5"}, "--reward-at needs"},
                                         {{"--reward-at", ":5"}, "--reward-at needs"},
                                         {{"--reward-at", "-1:5"}, "--reward-at needs"},
                                         {{"--reward-at", "3601:5"}, "--reward-at needs"},
                                         {{"--reward-at", "nan:5"}, "--reward-at needs"},
                                         {{"--reward-at", "1s:5"}, "--reward-at needs"}}) {
        const auto parsed = takeGameOptions(b.args);
        EXPECT_NE(parsed.error.find(b.message), std::string::npos) << b.args.back() << ": " << parsed.error;
    }
}

}  // namespace
