// Stage progress: the frontier, best stars per stage, the bean reward of each improvement, the
// star-change listener, and what loads from missing, old and damaged files.
#include "StageDataPlayer.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <sstream>

#include "DataTestSupport.h"
#include "engine/Assets.h"
#include "Logging.h"

namespace {

using data_test::DataTest;

// onDisk() returns the raw saved value, so a test can look at the shape of the file and not only
// at what a player makes of it.
class StageProgressTest : public DataTest {
protected:
    // `total` is the number of stages on the map. A small one lets a test reach the last stage in
    // a few calls.
    std::unique_ptr<StageDataPlayer> make(int total = 160) { return std::make_unique<StageDataPlayer>(m_store, total); }
    SaveValue onDisk() const { return m_store->onDisk("StageInfo", "StageInfo"); }
};

TEST_F(StageProgressTest, FirstStartHasFrontierOneNoStarsAndWritesNothing) {
    auto p = make();
    EXPECT_EQ(p->getCurentStageId(), 1);
    for (int id = 0; id <= 161; ++id)
        EXPECT_EQ(p->StageStarInfo(id), 0) << id;
    EXPECT_EQ(p->getStageTotalCount(), 160);
    // A first start saves nothing here, unlike the player record, which writes its defaults at
    // once.
    EXPECT_EQ(m_store->totalWrites(), 0);
    EXPECT_FALSE(m_store->exists("StageInfo"));
}

struct Win {
    int stage;
    int stars;
    int reward;  // beans answered
    bool event;  // "BUTTON_STARNUM_CHANGE" sent
    int writes;  // file writes of this win
    int starsAfter;
};

struct WinCase {
    const char* name;
    std::vector<Win> wins;
};

class StageWinTable : public StageProgressTest, public ::testing::WithParamInterface<WinCase> {};

TEST_P(StageWinTable, PaysEachImprovementOnceAndSavesEveryWin) {
    auto p = make();
    std::vector<int> events;
    // Must live through the whole loop: the registration does not keep this object alive, and once
    // it is gone the callback is no longer called.
    auto listener = std::make_shared<int>(0);
    p->registObserver("BUTTON_STARNUM_CHANGE", listener,
                      [&](const StageStarChange& d) { events.push_back(d.stageId); });
    for (const Win& w : GetParam().wins) {
        SCOPED_TRACE(testing::Message() << "stage " << w.stage << " stars " << w.stars);
        events.clear();
        // Reset per win, because the wins of a row build on each other in one player while the
        // expected event and write belong to this win alone.
        m_store->resetCounts();
        EXPECT_EQ(p->clearOneStage(w.stage, w.stars), w.reward);
        EXPECT_EQ(events, w.event ? std::vector<int>{w.stage} : std::vector<int>{});
        EXPECT_EQ(m_store->writes("StageInfo"), w.writes);
        EXPECT_EQ(p->StageStarInfo(w.stage), w.starsAfter);
    }
    // What was saved reads back the same.
    EXPECT_EQ(make()->stageInfo(), p->stageInfo());
}

// An improvement pays the full reward of the new level, 75, 125 or 250 beans for one, two or three
// stars, and not the difference: one star and then three pay 75 + 250 = 325. An equal or worse win
// pays 0 and sends no event, yet is saved. Five stars count as three, so a later three is no
// improvement. Stages 0, 161 and -4 are off the map and do not reach the file.
INSTANTIATE_TEST_SUITE_P(
    Wins, StageWinTable,
    ::testing::Values(
        WinCase{"TwoThenTwoThenThree", {{3, 2, 125, true, 1, 2}, {3, 2, 0, false, 1, 2}, {3, 3, 250, true, 1, 3}}},
        WinCase{"OneThenThreePaysFullRewards", {{4, 1, 75, true, 1, 1}, {4, 3, 250, true, 1, 3}}},
        WinCase{"WorseWinPaysNothing", {{4, 3, 250, true, 1, 3}, {4, 1, 0, false, 1, 3}, {4, 2, 0, false, 1, 3}}},
        WinCase{"ZeroStarsRecordsNothingButSaves", {{5, 0, 0, false, 1, 0}}},
        WinCase{"MoreThanThreeStarsCountAsThree", {{7, 5, 250, true, 1, 3}, {7, 3, 0, false, 1, 3}}},
        WinCase{"LastStageCanBeWon", {{160, 2, 125, true, 1, 2}}},
        WinCase{"OffTheMapIsRefused", {{0, 3, 0, false, 0, 0}, {161, 1, 0, false, 0, 0}, {-4, 2, 0, false, 0, 0}}}),
    [](const auto& tp) { return std::string(tp.param.name); });

TEST_F(StageProgressTest, ImprovedStageStandsInEveryListItReached) {
    auto p = make();
    p->clearOneStage(3, 2);
    p->clearOneStage(3, 3);
    p->clearOneStage(9, 1);
    const StageProgress& s = p->stageInfo();
    // passedStages holds only the one-star win. Stage 3 began with two stars and did not enter it,
    // then joined the third list without leaving the second, so a reader has to let the highest
    // list decide.
    EXPECT_EQ(s.passedStages, std::vector<int>{9});
    EXPECT_EQ(s.passedStages_star2, std::vector<int>{3});
    EXPECT_EQ(s.passedStages_star3, std::vector<int>{3});
    // Saved as lists keyed 1, 2, 3 ...
    EXPECT_EQ(onDisk().get("passedStages_star3"), SaveValue(SaveTable{{1, 3}}));
}

TEST_F(StageProgressTest, FrontierAdvancesByExactlyOneWhateverTheArgument) {
    auto p = make();
    // The argument is ignored: four calls take the frontier from 1 to 5, whatever they pass.
    for (int arg : {0, 1, 77, -3}) {
        const int before = p->getCurentStageId();
        m_store->resetCounts();
        p->setCurentStageId(arg);
        EXPECT_EQ(p->getCurentStageId(), before + 1);
        EXPECT_EQ(m_store->writes("StageInfo"), 1);
    }
    EXPECT_EQ(make()->getCurentStageId(), 5);
}

TEST_F(StageProgressTest, WinningTheLastStageNeverMovesTheFrontierPastIt) {
    auto p = make(3);
    p->setCurentStageId();
    p->setCurentStageId();
    ASSERT_EQ(p->getCurentStageId(), 3);
    EXPECT_EQ(p->clearOneStage(3, 1), 75);
    m_store->resetCounts();
    p->setCurentStageId();
    EXPECT_EQ(p->getCurentStageId(), 3);
    EXPECT_EQ(m_store->writes("StageInfo"), 0);
    // The frontier stays at 3 both before and after the last win, so isStagePassed() is what tells
    // the two apart.
    EXPECT_TRUE(p->isStagePassed(3));
    auto again = make(3);
    EXPECT_EQ(again->getCurentStageId(), 3);
    EXPECT_TRUE(again->isStagePassed(3));
}

TEST_F(StageProgressTest, ReadsAndListenersNeverWrite) {
    auto p = make();
    p->clearOneStage(3, 2);
    m_store->resetCounts();
    auto listener = std::make_shared<int>(0);
    int calls = 0;
    p->getCurentStageId();
    p->StageStarInfo(3);
    p->isStagePassed(3);
    p->getStageTotalCount();
    p->registObserver("BUTTON_STARNUM_CHANGE", listener, [&](const StageStarChange&) { ++calls; });
    p->dispatchEvent("button_starnum_change", StageStarChange{3});
    p->unRegistObserver("BUTTON_STARNUM_CHANGE");
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(m_store->totalWrites(), 0);
    EXPECT_TRUE(p->saveStageInfo());
    EXPECT_EQ(m_store->writes("StageInfo"), 1);
}

// --- the listener ---

TEST_F(StageProgressTest, SecondListenerOfTheSameNameInAnyCaseReplacesTheFirst) {
    auto p = make();
    auto first = std::make_shared<int>(1);
    auto second = std::make_shared<int>(2);
    int firstCalls = 0, secondCalls = 0;
    p->registObserver("BUTTON_STARNUM_CHANGE", first, [&](const StageStarChange&) { ++firstCalls; });
    // Names are matched without regard to case, and a name holds one listener: this call drops the
    // first, though the object is another one.
    p->registObserver("button_StarNum_change", second, [&](const StageStarChange&) { ++secondCalls; });
    p->dispatchEvent("BUTTON_STARNUM_CHANGE", StageStarChange{3});
    EXPECT_EQ(firstCalls, 0);
    EXPECT_EQ(secondCalls, 1);
    p->unRegistObserver("Button_Starnum_Change");
    p->dispatchEvent("BUTTON_STARNUM_CHANGE", StageStarChange{3});
    EXPECT_EQ(secondCalls, 1);
}

TEST_F(StageProgressTest, DispatchWithoutOrAfterTheListenerIsGoneDoesNothing) {
    auto p = make();
    p->dispatchEvent("BUTTON_STARNUM_CHANGE", StageStarChange{1});  // before any registration
    int calls = 0;
    auto listener = std::make_shared<int>(0);
    p->registObserver("BUTTON_STARNUM_CHANGE", listener, [&](const StageStarChange&) { ++calls; });
    p->dispatchEvent("OTHER", StageStarChange{1});
    // Drops the last owner while the registration is still in place. The win must still pay its 75
    // beans, and the callback, which writes to a local of this test, must not run.
    listener.reset();
    EXPECT_EQ(p->clearOneStage(2, 1), 75);
    EXPECT_EQ(calls, 0);
}

TEST_F(StageProgressTest, RegistrationAssertsNameAndObject) {
    auto p = make();
    auto obj = std::make_shared<int>(0);
    const auto func = [](const StageStarChange&) {};
    // Caught by hand because the text of the assertion is checked too. FAIL() ends the test if
    // nothing is thrown, so a missing check cannot pass unnoticed.
    try {
        p->registObserver("", obj, func);
        FAIL() << "no assertion";
    } catch (const AssertError& e) {
        EXPECT_STREQ(e.what(), "_obname is nil");
    }
    try {
        p->registObserver("BUTTON_STARNUM_CHANGE", nullptr, func);
        FAIL() << "no assertion";
    } catch (const AssertError& e) {
        EXPECT_STREQ(e.what(), "_observer is nil");
    }
}

// --- loading ---

struct LoadCase {
    const char* name;
    SaveValue record;
    StageProgress expected;
    bool warns;
};

class StageLoadTable : public StageProgressTest, public ::testing::WithParamInterface<LoadCase> {};

TEST_P(StageLoadTable, LoadsMergedWithTheInitialRecordAndClampedToTheMap) {
    m_store->put("StageInfo", GetParam().record);
    auto p = make();
    EXPECT_EQ(p->stageInfo(), GetParam().expected);
    // Warnings are checked both ways: a repaired record must log at least one and an intact record
    // must log none.
    EXPECT_EQ(m_log.count(engine::LogLevel::Warning) > 0, GetParam().warns);
    EXPECT_EQ(m_store->totalWrites(), 0);  // loading never writes
}

// Appending gives the keys 1, 2, 3 ... in which the file keeps its lists; with no values it is an
// empty table.
SaveValue list(std::initializer_list<SaveValue> values) {
    SaveTable t;
    for (const SaveValue& v : values)
        t.append(v);
    return t;
}

// The frontier is held between 1 and 160: 0 gives 1, 900 gives 160, and a string gives the initial
// 1. Lists are cleaned entry by entry: from {1, 400, "x", 2, 1, 2.5} only {1, 2} remain, without
// the stage past the map, the wrong kind, the repeat and the fraction. An absent lastWin is no
// damage and logs nothing. In the damaged one 100000 beans do not match the 75 of a one-star win,
// and the rest of the record still loads.
INSTANTIATE_TEST_SUITE_P(
    Files, StageLoadTable,
    ::testing::Values(
        LoadCase{"Complete",
                 SaveTable{{"currentStageId", 12},
                           {"passedStages", list({1, 2})},
                           {"passedStages_star2", list({2})},
                           {"passedStages_star3", list({})}},
                 StageProgress{12, {1, 2}, {2}, {}, {}}, false},
        LoadCase{"OlderFileWithoutTheStarLists", SaveTable{{"currentStageId", 4}, {"passedStages", list({1, 2, 3})}},
                 StageProgress{4, {1, 2, 3}, {}, {}, {}}, true},
        LoadCase{"FrontierBelowTheMap", SaveTable{{"currentStageId", 0}}, StageProgress{1, {}, {}, {}, {}}, true},
        LoadCase{"FrontierPastTheMap", SaveTable{{"currentStageId", 900}}, StageProgress{160, {}, {}, {}, {}}, true},
        LoadCase{"FrontierOfAnotherKind", SaveTable{{"currentStageId", "seven"}}, StageProgress{1, {}, {}, {}, {}}, true},
        LoadCase{"ListsWithJunkAndRepeats",
                 SaveTable{{"currentStageId", 9},
                           {"passedStages", list({1, 400, "x", 2, 1, 2.5})},
                           {"passedStages_star2", SaveValue("not a list")},
                           {"passedStages_star3", list({})}},
                 StageProgress{9, {1, 2}, {}, {}, {}}, true},
        LoadCase{"TheLastWin",
                 SaveTable{{"currentStageId", 4},
                           {"passedStages", list({3})},
                           {"passedStages_star2", list({})},
                           {"passedStages_star3", list({})},
                           {"lastWin", SaveTable{{"serial", 7}, {"stageId", 3}, {"stars", 1}, {"score", 10300},
                                                 {"beans", 75}, {"hearts", 0}}}},
                 StageProgress{4, {3}, {}, {}, StageWinEntry{7, 3, 1, 10300, 75, 0}}, false},
        // A half-damaged entry could pay a win twice or pay a forged one: it is dropped whole.
        LoadCase{"ADamagedLastWin",
                 SaveTable{{"currentStageId", 4},
                           {"passedStages", list({3})},
                           {"passedStages_star2", list({})},
                           {"passedStages_star3", list({})},
                           {"lastWin", SaveTable{{"serial", 7}, {"stageId", 3}, {"stars", 1}, {"score", 10300},
                                                 {"beans", 100000}, {"hearts", 0}}}},
                 StageProgress{4, {3}, {}, {}, {}}, true}),
    [](const auto& tp) { return std::string(tp.param.name); });

TEST_F(StageProgressTest, DamagedOrForeignFilesGiveTheInitialRecordAndTheNextSaveOverwrites) {
    for (const std::string& bytes : {std::string(), std::string("garbage that is no save"), std::string(40, '\xff')}) {
        m_store->putBytes("StageInfo", bytes);
        auto p = make();
        EXPECT_EQ(p->stageInfo(), StageProgress{});
        // This win writes a whole new record over the bytes; the fresh player below then finds its
        // three stars in the file.
        p->clearOneStage(1, 3);
        EXPECT_EQ(make()->StageStarInfo(1), 3);
    }
}

TEST_F(StageProgressTest, ReadsThePlainFormToo) {
    m_store->putPlain("StageInfo", "StageInfo",
                      SaveTable{{"currentStageId", 6},
                                {"passedStages", list({5, 4})},
                                {"passedStages_star2", list({4})},
                                {"passedStages_star3", list({})}});
    auto p = make();
    EXPECT_EQ(p->stageInfo(), (StageProgress{6, {5, 4}, {4}, {}, {}}));
}

// --- the stage definitions it holds ---

std::shared_ptr<const StageTable> sampleTable() {
    nlohmann::json list = nlohmann::json::array();
    for (const char* name : {"stage_10.json", "stage_100.json"}) {
        // A file that cannot be opened leaves the text empty, and parse() then throws, so the test
        // stops here and not later on a short table.
        std::ifstream in(std::string(PLOVENDA_TEST_DATA) + "/stages/" + name);
        std::stringstream text;
        text << in.rdbuf();
        list.push_back(nlohmann::json::parse(text.str()));
    }
    auto table = std::make_shared<StageTable>();
    // EXPECT and not ASSERT, since ASSERT returns without a value and this function has to return
    // the table.
    EXPECT_TRUE(table->loadFromJson(list));
    return table;
}

TEST_F(StageProgressTest, AnswersStageDefinitionsFromItsTable) {
    StageDataPlayer p(m_store, sampleTable());
    // The total counts the stages in the table, 2, and is not the highest id, 100.
    EXPECT_EQ(p.getStageTotalCount(), 2);
    EXPECT_EQ(p.getMissionFriutByStageId(10), (std::vector<int>{2, 3, 4, 5}));
    EXPECT_EQ(p.getGameModeByStageId(10), "plovenda_boss");
    ASSERT_TRUE(p.stageInfoForId(100));
    EXPECT_FALSE(p.stageInfoForId(11));
    try {
        // For an unknown id stageInfoForId() answers with nothing, but this getter asserts, so a
        // caller unsure of the id has to ask the former first.
        p.getGameModeByStageId(11);
        FAIL() << "no assertion";
    } catch (const AssertError& e) {
        EXPECT_STREQ(e.what(), "_stageId didn't exits~");
    }
}

TEST_F(StageProgressTest, TheFrontierStopsAtTheLastStageOfTheGameTable) {
    auto table = std::make_shared<StageTable>();
    ASSERT_TRUE(table->loadFromFile((engine::assets::sourceDir() / StageTable::kAssetName).string()));
    // Starts one stage before the end by saving the frontier directly, in place of 158 calls.
    m_store->put("StageInfo", StageProgress{159, {}, {}, {}, {}}.toRecord());
    StageDataPlayer p(m_store, std::shared_ptr<const StageTable>(table));
    ASSERT_EQ(p.getStageTotalCount(), 160);
    p.setCurentStageId();  // stage 159 won: 160 opens
    EXPECT_EQ(p.getCurentStageId(), 160);
    EXPECT_EQ(p.clearOneStage(160, 3), 250);
    m_store->resetCounts();
    p.setCurentStageId();  // stage 160 won: nothing after it to open
    EXPECT_EQ(p.getCurentStageId(), p.getStageTotalCount());
    EXPECT_EQ(m_store->writes("StageInfo"), 0);
    EXPECT_EQ(p.StageStarInfo(160), 3);
    StageDataPlayer again(m_store, std::shared_ptr<const StageTable>(table));
    EXPECT_EQ(again.getCurentStageId(), 160);
    EXPECT_EQ(again.StageStarInfo(160), 3);
}

TEST_F(StageProgressTest, ABrokenStageTableNeverCutsTheSavedProgress) {
    m_store->put("StageInfo", StageProgress{120, {1, 119}, {}, {}, {}}.toRecord());
    // An empty table reports 0 stages. Clamping to that would cut the frontier of 120 and drop the
    // wins, and the next save would make the loss permanent; so with no stages the upper limit
    // must not be applied.
    StageDataPlayer p(m_store, std::make_shared<const StageTable>());
    EXPECT_EQ(p.getStageTotalCount(), 0);
    EXPECT_EQ(p.getCurentStageId(), 120);
    EXPECT_EQ(p.StageStarInfo(119), 1);
}

}  // namespace
