// The developer harness's console helpers: plain lines that always print, through a sink we read.
#include "../../tools/harness/HarnessConsole.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

// Captures every line printed through the console sink into a vector and compares it with exact
// expected text. SetUp installs a sink that appends to lines, the helpers under test print through
// it, and TearDown puts empty functions in both the console sink and the BoardLog sink. Both
// settings outlive a test, and the installed lambda holds this fixture's pointer, so it must not
// remain after the fixture is destroyed.
class HarnessConsoleTest : public ::testing::Test {
protected:
    void SetUp() override {
        harness::setConsole([this](const std::string& line) { lines.push_back(line); });
    }
    void TearDown() override {
        harness::setConsole({});
        BoardLog::setSink({});
    }
    std::vector<std::string> lines;
};

TEST_F(HarnessConsoleTest, LogLineJoinsItsArgumentsWithTabsAndFormatsNothing) {
    // The "%s" has no matching argument on purpose: it must come out as plain text. A call without
    // arguments still prints one empty line.
    harness::logLine("score", 120, 0.5, true, "%s");
    harness::logLine();
    harness::logLine("alone");
    EXPECT_EQ(lines, (std::vector<std::string>{"score\t120\t0.5\ttrue\t%s", "", "alone"}));
}

TEST_F(HarnessConsoleTest, LogLinePrintsWithTheDebugSwitchOff) {
    DEBUG_MODE = false;
    harness::logLine("on");
    harness::GF_dump(SaveValue(3), "n");
    EXPECT_EQ(lines, (std::vector<std::string>{"on", "- n = 3"}));
}

TEST_F(HarnessConsoleTest, DumpPrintsTheTreeLinesAndCutsAtTheDepth) {
    SaveTable inner{{"a", 1}, {"b", SaveTable{{1, "x"}}}};
    SaveValue value(SaveTable{{"id", 7}, {"level", inner}});
    harness::GF_dump(value);
    // Each nesting level adds four spaces after the dash, and a closing brace lines up with the
    // entry that opened it.
    EXPECT_EQ(lines, (std::vector<std::string>{"- <var> = {", "-     id = 7", "-     level = {", "-         a = 1",
                                               "-         b = {", "-             1 = x", "-         }", "-     }",
                                               "- }"}));
    lines.clear();
    // With depth 1 the outer table still opens and its plain id prints, but the table under level
    // is replaced by the marker.
    harness::GF_dump(value, "cfg", 1);
    EXPECT_EQ(lines, (std::vector<std::string>{"- cfg = {", "-     id = 7", "-     level = *MAX NESTING*", "- }"}));
}

TEST_F(HarnessConsoleTest, DumpAndGridPrintToTheOutputGivenInsteadOfTheConsole) {
    std::vector<std::string> out;
    const harness::LineSink sink = [&](const std::string& l) { out.push_back(l); };
    harness::GF_dump(SaveValue("v"), "s", 99, sink);
    harness::print2_DArray(std::vector<std::vector<int>>{{4}}, sink);
    EXPECT_TRUE(lines.empty());
    EXPECT_EQ(out, (std::vector<std::string>{"- s = v", "4 "}));
}

TEST_F(HarnessConsoleTest, GridRowsEndAtTheirFirstGap) {
    using Grid = std::vector<std::vector<std::optional<int>>>;
    // Each printed value is followed by a space, so "5 " keeps its trailing one and the 6 behind
    // the gap is dropped. A row that starts with a gap still prints an empty line, while a grid
    // without rows prints nothing.
    const struct {
        Grid grid;
        std::vector<std::string> expected;
    } cases[] = {
        {{{1, 2}, {3, 4}}, {"1 2 ", "3 4 "}},
        {{{5, std::nullopt, 6}, {std::nullopt, 7}}, {"5 ", ""}},
        {{{}, {504, 0}}, {"", "504 0 "}},
        {{}, {}},
    };
    for (const auto& c : cases) {
        lines.clear();
        harness::print2_DArray(c.grid);
        EXPECT_EQ(lines, c.expected);
    }
}

TEST_F(HarnessConsoleTest, BoardLogLinesReachTheConsoleTagged) {
    harness::routeBoardLog();
    BoardLog::info("built");
    BoardLog::warning("no stage");
    BoardLog::error("cut short");
    EXPECT_EQ(lines, (std::vector<std::string>{"[board info] built", "[board warning] no stage",
                                               "[board error] cut short"}));
}

}  // namespace
