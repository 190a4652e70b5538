/*
 * Checks how command lines become RunOptions, when a run with given options ends, and what the
 * usage and help texts mention. The parsing tests are tables: a line is split into words, handed
 * to parseRunOptions, and the result is compared either with a whole expected RunOptions or with a
 * piece of the error text. Expected values start from the defaults and change what the row is
 * about. The end time tests skip parsing and call endTime on options built by hand.
 */
#include "engine/RunOptions.h"

#include <gtest/gtest.h>

#include <sstream>

namespace engine {
namespace {

// Splits on whitespace and knows no quoting, so a value in these tables cannot contain a space. An
// empty line gives an empty vector, and "--data-dir=" stays one word with nothing after the equals
// sign.
std::vector<std::string> split(const std::string& line) {
    std::vector<std::string> out;
    std::istringstream in(line);
    for (std::string w; in >> w;)
        out.push_back(w);
    return out;
}

struct GoodLine {
    const char* line;
    RunOptions expected;
};

// Applies `change` to default options, so a row states its differences from the defaults and needs
// no edit when an unrelated default changes.
RunOptions with(auto change) {
    RunOptions o;
    change(o);
    return o;
}

// The seed rows cover both ends of an unsigned 64-bit number: 0 and 18446744073709551615, which is
// 2^64 - 1.
TEST(RunOptionsParse, GoodCommandLinesGiveTheirOptions) {
    const GoodLine cases[] = {
        {"", RunOptions{}},
        {"--headless", with([](RunOptions& o) { o.headless = true; })},
        {"--stats --help", with([](RunOptions& o) { o.stats = o.help = true; })},
        {"--script s.json", with([](RunOptions& o) { o.scriptPath = "s.json"; })},
        {"--script=s.json", with([](RunOptions& o) { o.scriptPath = "s.json"; })},
        {"--screenshot 1.5:a.png --screenshot 0:b.png", with([](RunOptions& o) {
             // The later time comes first here, so the parser has to keep the order of the command
             // line and not sort by time.
             o.screenshots = {{1.5, "a.png"}, {0.0, "b.png"}};
         })},
        // Only the first colon splits: the rest belongs to the path.
        {"--screenshot 2:dir/c:d.png", with([](RunOptions& o) {
             o.screenshots = {{2.0, "dir/c:d.png"}};
         })},
        {"--quit-after 0", with([](RunOptions& o) { o.quitAfter = 0.0; })},
        {"--quit-after=12.25", with([](RunOptions& o) { o.quitAfter = 12.25; })},
        {"--speed 4", with([](RunOptions& o) { o.speed = 4.0; })},
        {"--speed 0.5", with([](RunOptions& o) { o.speed = 0.5; })},
        // The ends of the ranges are allowed.
        {"--speed 0.01 --quit-after 3600", with([](RunOptions& o) {
             o.speed = 0.01;
             o.quitAfter = 3600.0;
         })},
        {"--speed 1000 --screenshot 3600:z.png", with([](RunOptions& o) {
             o.speed = 1000.0;
             o.screenshots = {{3600.0, "z.png"}};
         })},
        {"--seed 18446744073709551615", with([](RunOptions& o) { o.seed = 18446744073709551615ull; })},
        {"--seed 0", with([](RunOptions& o) { o.seed = 0; })},
        {"--data-dir /tmp/x", with([](RunOptions& o) { o.dataDir = "/tmp/x"; })},
        {"--lang fil", with([](RunOptions& o) { o.lang = "fil"; })},
        {"--lang vi --lang zh", with([](RunOptions& o) { o.lang = "zh"; })},  // the last one wins
    };
    for (const auto& c : cases) {
        RunOptionsParse r = parseRunOptions(split(c.line));
        // A fatal check, because the next line dereferences the optional.
        ASSERT_TRUE(r.options.has_value()) << c.line << ": " << r.error;
        EXPECT_EQ(*r.options, c.expected) << c.line;
    }
}

TEST(RunOptionsParse, BadCommandLinesGiveAnErrorNamingTheProblem) {
    // The second string must occur in the error. A missing screenshot value is reported under the
    // option's name, while a malformed or out-of-range one is reported by the expected form,
    // T:FILE.
    const std::pair<const char*, const char*> cases[] = {
        {"--bogus", "--bogus"},
        {"stray", "stray"},
        {"-x", "-x"},
        {"--script", "--script"},
        {"--screenshot", "--screenshot"},
        {"--screenshot 1", "T:FILE"},
        {"--screenshot :a.png", "T:FILE"},
        {"--screenshot -1:a.png", "T:FILE"},
        {"--screenshot 1:", "T:FILE"},
        {"--screenshot nan:a.png", "T:FILE"},
        {"--quit-after", "--quit-after"},
        {"--quit-after -2", "--quit-after"},
        {"--quit-after soon", "--quit-after"},
        {"--speed 0", "--speed"},
        {"--speed -1", "--speed"},
        {"--speed inf", "--speed"},
        {"--speed 2x", "--speed"},
        // Values that would keep a headless run going for ever, or near enough.
        {"--speed 1e-30", "--speed"},
        {"--speed 0.009", "--speed"},
        {"--speed 1001", "--speed"},
        {"--quit-after 1e30", "--quit-after"},
        {"--quit-after 3600.5", "--quit-after"},
        {"--screenshot 1e30:a.png", "T:FILE"},
        {"--screenshot 3601:a.png", "T:FILE"},
        {"--seed -1", "--seed"},
        {"--seed 1.5", "--seed"},
        {"--seed 99999999999999999999", "--seed"},
        {"--data-dir=", "--data-dir"},
        {"--lang", "--lang"},
        {"--lang xx", "--lang"},
        {"--lang EN", "--lang"},
        {"--headless=1", "--headless"},
        {"--stats=yes", "--stats"},
    };
    for (const auto& [line, mention] : cases) {
        RunOptionsParse r = parseRunOptions(split(line));
        EXPECT_FALSE(r.options.has_value()) << line;
        EXPECT_NE(r.error.find(mention), std::string::npos) << line << " → " << r.error;
    }
}

// quitAfter wins even when it cuts off a screenshot: 1.0 with a shot at 3.0 ends at 1.0. Without
// it, a headless run ends 0.1 after the latest shot, so shots at 3.0 and 1.0 give 3.1 whatever
// their order in the list.
TEST(RunOptionsEndTime, FollowsQuitAfterThenScreenshotsThenTheHeadlessDefault) {
    struct Case {
        RunOptions options;
        std::optional<double> end;
    };
    const Case cases[] = {
        {with([](RunOptions& o) { o.headless = true; }), 5.0},
        {with([](RunOptions& o) {
             o.headless = true;
             o.screenshots = {{3.0, "a"}, {1.0, "b"}};
         }),
         3.1},
        {with([](RunOptions& o) {
             o.headless = true;
             o.screenshots = {{3.0, "a"}};
             o.quitAfter = 1.0;
         }),
         1.0},
        {RunOptions{}, std::nullopt},  // a window stays until it is closed
        {with([](RunOptions& o) { o.quitAfter = 2.0; }), 2.0},
    };
    for (const auto& c : cases) {
        auto end = c.options.endTime();
        ASSERT_EQ(end.has_value(), c.end.has_value());
        if (end) {
            EXPECT_DOUBLE_EQ(*end, *c.end);
        }
    }
}

TEST(RunOptionsText, UsageAndHelpNameEveryOption) {
    const std::string help = runOptionsHelp("plovenda");
    // rfind with position 0 can match only at the start, so this demands that the help begins with
    // the complete usage text.
    EXPECT_EQ(help.rfind(runOptionsUsage("plovenda"), 0), 0u);
    for (const char* opt : {"--headless", "--script", "--screenshot", "--quit-after", "--speed", "--seed", "--data-dir",
                            "--lang", "--stats", "--help"}) {
        EXPECT_NE(runOptionsUsage("plovenda").find(opt), std::string::npos) << opt;
        // The two spaces ask for an indented entry in the help; a mention after a single space
        // would not satisfy this.
        EXPECT_NE(help.find(std::string("  ") + opt), std::string::npos) << opt;
    }
    // A fixed count: adding or removing a shipped language means changing this number too.
    EXPECT_EQ(shippedLanguages().size(), 17u);
}

}  // namespace
}  // namespace engine
