// The table's difficulty curve, read from the bots' results the stage generator stores
// (tools/stage-gen/measured.json, written by tune_stages.py from play on the simulator): they must
// be of the table as it stands, and fit the curve docs/stages.md states.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "DifferentialSupport.h"
#include "LabGame.h"
#include "StageTable.h"
#include "TeachInfo.h"

namespace {

// The stored result of one stage. The lesson fields mean something only when hasLesson is set;
// without it, lesson stays 0 and must not be read as a win rate.
struct Measured {
    bool boss = false;
    double greedy = 0, share = 0, strong = 0;
    bool hasLesson = false, lessonDone = false;
    double lesson = 0;
    std::string fingerprint;
};

const std::map<int, Measured>& measured() {
    // Read once for the whole run. The checks inside are EXPECT because ASSERT returns without a
    // value, which a function returning a map cannot do.
    static const std::map<int, Measured> byId = [] {
        std::map<int, Measured> out;
        std::ifstream in(std::string(PLOVENDA_SOURCE_DIR) + "/tools/stage-gen/measured.json");
        std::stringstream text;
        text << in.rdbuf();
        // With exceptions turned off, bad JSON gives a discarded value instead of a throw. A file
        // that cannot be opened ends up here as well, as empty text, and leaves the map empty.
        const nlohmann::json doc = nlohmann::json::parse(text.str(), nullptr, false);
        EXPECT_FALSE(doc.is_discarded()) << "tools/stage-gen/measured.json is not JSON";
        if (doc.is_discarded()) return out;
        for (const nlohmann::json& s : doc["stages"]) {
            Measured m;
            m.boss = s["boss"].get<bool>();
            m.fingerprint = s["fingerprint"].get<std::string>();
            m.greedy = s["greedy"]["winRate"].get<double>();
            m.share = s["greedy"]["movesShareInWins"].get<double>();
            m.strong = s["strong"]["winRate"].get<double>();
            if (s.contains("lesson")) {
                m.hasLesson = true;
                m.lesson = s["lesson"]["winRate"].get<double>();
                m.lessonDone = s["lesson"]["lessonDone"].get<bool>();
            }
            // Keyed by id: a stage listed twice keeps its last entry, and the count of 160 checked
            // below would then come up short.
            out[s["id"].get<int>()] = m;
        }
        return out;
    }();
    return byId;
}

using differential::table;

// Decided by the game's own teaching data, not by the stored results, so a tutorial stage without
// a stored lesson can be noticed.
bool isTutorial(int id) { return TeachInfo().count(id) != 0; }

// A stage's greedy win rate on the curve: a tutorial stage's as first-timers meet it, lesson first.
double curveRate(int id) {
    // Uses at(), which throws for a stage with no result instead of quietly adding one with a win
    // rate of 0.
    const Measured& m = measured().at(id);
    return m.hasLesson ? m.lesson : m.greedy;
}

TEST(StageCurve, TheStoredResultsAreOfThisTable) {
    // An assertion, not an expectation: with stages missing, the lookups that follow would have
    // nothing to compare.
    ASSERT_EQ(measured().size(), 160u);
    for (int id = 1; id <= 160; ++id) {
        ASSERT_TRUE(measured().count(id)) << "stage " << id;
        EXPECT_EQ(measured().at(id).fingerprint, lab::fingerprintText(*table().find(id)))
            << "stage " << id << " changed since it was measured: run tools/stage-gen/tune_stages.py --measure";
        EXPECT_EQ(measured().at(id).boss, table().find(id)->level.gameMode == Constants::FarmBossMode);
    }
}

// Judges tutorials and bosses in this stretch by the plain greedy rate too, not by the lesson. The
// second bound keeps easy from becoming trivial: a share of 0.45 fails even if every game is won.
TEST(StageCurve, TheFirstTwentyAreWonMostlyButNeedHalfTheirMoves) {
    for (int id = 1; id <= 20; ++id) {
        const Measured& m = measured().at(id);
        EXPECT_GE(m.greedy, 0.85) << "stage " << id;
        EXPECT_GE(m.share, 0.5) << "stage " << id << ": won with less than half its moves";
    }
}

TEST(StageCurve, FromStageHundredTheGreedyBotWinsAQuarterToMoreThanHalfAndTheStrongBotMost) {
    for (int id = 100; id <= 160; ++id) {
        const Measured& m = measured().at(id);
        // Tutorial stages are let off the greedy band only; the strong bot's floor of 0.60 below
        // holds for them as well.
        if (!isTutorial(id)) {
            EXPECT_GE(m.greedy, 0.25) << "stage " << id;
            EXPECT_LE(m.greedy, 0.60) << "stage " << id;
        }
        EXPECT_GE(m.strong, 0.60) << "stage " << id;
    }
}

TEST(StageCurve, TheStrongBotWinsEveryStageAtLeastFourTimesInTen) {
    for (int id = 1; id <= 160; ++id)
        EXPECT_GE(measured().at(id).strong, 0.40) << "stage " << id;
}

// Two rules: ordinary neighbours may differ by at most 0.35, so 0.90 next to 0.50 fails, and a
// boss must be harder than the stages beside it, but by no more than 0.5.
TEST(StageCurve, NeighboursStayCloseAndABossIsALittleHarder) {
    for (int id = 1; id < 160; ++id) {
        const Measured& a = measured().at(id);
        const Measured& b = measured().at(id + 1);
        // A pair with a boss in it is skipped, since the boss is meant to stand out; the loop
        // below judges it.
        if (a.boss || b.boss) continue;
        EXPECT_LE(std::fabs(curveRate(id) - curveRate(id + 1)), 0.35) << "stages " << id << " and " << id + 1;
    }
    for (int id = 10; id <= 160; id += 10) {
        const Measured& boss = measured().at(id);
        if (!boss.boss) continue;
        for (int n : {id - 1, id + 1}) {
            // Stage 160 has no stage after it, and at(161) would throw.
            if (n > 160) continue;
            // A boss counts with its plain greedy rate, its neighbours with their rate on the
            // curve. Beside a stage at 0.70, a boss must lie from 0.20 up to just under 0.70.
            EXPECT_LT(boss.greedy, curveRate(n)) << "boss " << id << " against stage " << n;
            EXPECT_GE(boss.greedy, curveRate(n) - 0.5) << "boss " << id << " is far harder than " << n;
        }
    }
}

TEST(StageCurve, TheStagesGrowHarderGently) {
    // The greedy bot's mean win rate over each stretch of twenty (tutorials left out) falls or
    // stays from one stretch to the next.
    double previous = 2;
    // Eight stretches, the last one 141 to 160. The starting value of 2 lies above any win rate,
    // so the first stretch passes without one to compare with.
    for (int from = 1; from <= 141; from += 20) {
        double sum = 0;
        int n = 0;
        for (int id = from; id < from + 20; ++id)
            if (!isTutorial(id)) {
                sum += curveRate(id);
                ++n;
            }
        // Each stretch needs at least one stage that is no tutorial: with n at 0 the mean is not a
        // number, and the comparison below fails.
        const double mean = sum / n;
        // The 0.03 leaves room for noise: after 0.70, a mean of 0.72 passes and 0.74 does not.
        EXPECT_LE(mean, previous + 0.03) << "stages " << from << " to " << from + 19;
        previous = mean;
    }
}

TEST(StageCurve, EveryLessonCanBeFinishedAndItsStageIsWon) {
    for (int id = 1; id <= 160; ++id) {
        if (!isTutorial(id)) continue;
        const Measured& m = measured().at(id);
        // Checked first, because without a stored lesson the two fields below hold only their
        // defaults and would report the wrong cause.
        ASSERT_TRUE(m.hasLesson) << "stage " << id << " has no result with its lesson played first";
        EXPECT_TRUE(m.lessonDone) << "stage " << id << ": a taught swap could not be made";
        EXPECT_GE(m.lesson, 0.9) << "stage " << id;
    }
}

TEST(StageCurve, TheStoredResultsAreWhatTheGreedyBotWinsToday) {
    // A change of the rules (not of the table) would leave the stored results stale: a few stages
    // are played again with the stored seeds and must come out exactly as stored.
    std::ifstream in(std::string(PLOVENDA_SOURCE_DIR) + "/tools/stage-gen/measured.json");
    // The file is read again here because measured() keeps only the stages, not the seeds the bots
    // played with.
    std::stringstream text;
    text << in.rdbuf();
    const nlohmann::json doc = nlohmann::json::parse(text.str(), nullptr, false);
    ASSERT_FALSE(doc.is_discarded());
    const auto seeds = doc["players"]["greedy"]["seeds"];
    for (int id : {1, 27, 50, 74, 100, 138, 160}) {
        const lab::BotSummary s = lab::runGames(*table().find(id), "greedy", seeds[0].get<std::uint64_t>(),
                                                seeds[1].get<std::uint64_t>(), lab::GameSettings{}, 4);
        // Exact equality of doubles is meant: the same seeds and rules give the same games, and so
        // the same rate to the last bit. Even one game ending differently shows.
        EXPECT_EQ(s.winRate(), measured().at(id).greedy)
            << "stage " << id << ": the bots play differently now; run tools/stage-gen/tune_stages.py --measure";
    }
}

// Looks at the stage as a whole: one lawn cell anywhere is enough, and it need not share a cell
// with the dirt. Lawn without dirt is allowed.
TEST(StageCurve, EveryDirtStageCarriesLawn) {
    for (int id = 1; id <= 160; ++id) {
        bool dirt = false, lawn = false;
        for (const auto& codes : table().find(id)->level.boardState)
            for (int code : codes) {
                dirt = dirt || code == Constants::TERRAIN_DIRT;
                lawn = lawn || code == Constants::TERRAIN_LAWN;
            }
        if (dirt) {
            EXPECT_TRUE(lawn) << "stage " << id << " has dirt and no lawn";
        }
    }
}

}  // namespace
