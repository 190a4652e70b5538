// The stage table: loading the game's file once, lookups by id, the target queries, and broken
// files that leave an empty table with one clear error line.
#include "DataTestSupport.h"
#include "Logging.h"
#include "StageTable.h"

#include <engine/Assets.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <sstream>

#include <unistd.h>

namespace {

using nlohmann::json;

// Points at the game's own table among the source assets, so these tests check the real data and
// not a copy.
std::string tablePath() { return (engine::assets::sourceDir() / StageTable::kAssetName).string(); }

// A file that cannot be opened reads as an empty string.
std::string readText(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

json sampleRecord(const std::string& name) {
    return json::parse(readText(std::string(PLOVENDA_TEST_DATA) + "/stages/" + name));
}

// Loads the game's table once and shares it between the tests of this suite. They must leave it
// unchanged, since a later test would see any edit.
class GameTable : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // Held by a static pointer because the suite is set up before any fixture object exists.
        s_table = new StageTable;
        ASSERT_TRUE(s_table->loadFromFile(tablePath())) << s_table->lastError();
    }
    static void TearDownTestSuite() {
        delete s_table;
        s_table = nullptr;
    }
    static StageTable* s_table;
};
StageTable* GameTable::s_table = nullptr;

TEST_F(GameTable, HoldsStages1To160InOrder) {
    EXPECT_EQ(s_table->getStageTotalCount(), 160);
    for (int id = 1; id <= 160; ++id) {
        // Asserted because the next line follows the pointer that find returns, which is null for
        // an unknown id.
        ASSERT_TRUE(s_table->hasStage(id)) << id;
        EXPECT_EQ(s_table->find(id)->id, id);
        EXPECT_EQ(s_table->records()[static_cast<std::size_t>(id - 1)].id, id);
    }
    // The ids just outside the range, 0 and 161, and a negative one: each lookup answers with
    // false, null or no value and raises no assertion.
    for (int id : {0, -1, 161}) {
        EXPECT_FALSE(s_table->hasStage(id));
        EXPECT_EQ(s_table->find(id), nullptr);
        EXPECT_FALSE(s_table->stageInfoForId(id).has_value());
    }
}

TEST_F(GameTable, LoadsTheDefaultFileFromTheAssetFolders) {
    StageTable table;
    ASSERT_TRUE(table.loadDefault()) << table.lastError();
    EXPECT_EQ(table.getStageTotalCount(), 160);
    // The two records are compared through their JSON, which covers the fields the writer puts out
    // in one line.
    EXPECT_EQ(stageRecordToJson(*table.find(77)), stageRecordToJson(*s_table->find(77)));
}

TEST_F(GameTable, CopiesAreIndependentOfTheTableAndOfEachOther) {
    const int moves = s_table->find(10)->level.numberOfTurns;
    const int amount = s_table->find(10)->level.itemTargets[2].amount;
    auto first = s_table->stageInfoForId(10);
    ASSERT_TRUE(first);
    // Edits a plain number, a list inside the board's list and a field of a list element, so a
    // copy that shared any of these levels with the table would show up below.
    first->level.numberOfTurns += 5;
    first->level.boardState[0].push_back(502);
    first->level.itemTargets[2].amount = 1;
    auto second = s_table->stageInfoForId(10);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->level.numberOfTurns, moves);
    EXPECT_EQ(second->level.boardState[0], (std::vector<int>{601}));
    EXPECT_EQ(second->level.itemTargets[2].amount, amount);
    EXPECT_EQ(s_table->find(10)->level.numberOfTurns, moves);
}

TEST_F(GameTable, AnswersTheTargetsOfTheSamples) {
    // Targets with amount 0 are left out and the rest keep their file order: the sample lists 1
    // and 6 with amount 0, so 2, 3, 4 and 5 remain.
    EXPECT_EQ(s_table->getMissionFriutByStageId(10), (std::vector<int>{2, 3, 4, 5}));
    EXPECT_EQ(s_table->getMissionFriutByStageId(100), (std::vector<int>{701, 6, 3, 4}));

    auto rows = s_table->getMissionFriutArrayByStageId(100);
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0]->type, 701);
    EXPECT_EQ(rows[0]->amount, 8);
    // The sample's three fruit rows ask alike (their amount is tuned by play, all by one factor).
    EXPECT_GT(rows[1]->amount, 0);
    for (std::size_t i = 2; i < rows.size(); ++i) EXPECT_EQ(rows[i]->amount, rows[1]->amount);
    // The rows are the table's own, not copies.
    EXPECT_EQ(rows[0], &s_table->find(100)->level.itemTargets[3]);

    EXPECT_EQ(s_table->getGameModeByStageId(10), "plovenda_boss");
    EXPECT_EQ(s_table->getGameModeByStageId(100), "plovenda_classic");
}

// Unlike find and stageInfoForId, these three queries treat an unknown id as a programming error
// and throw AssertError.
TEST_F(GameTable, QueriesOfAnUnknownStageFailTheirAssertion) {
    for (int id : {0, 161}) {
        for (const auto& query : std::vector<std::function<void()>>{
                 [&] { (void)s_table->getGameModeByStageId(id); },
                 [&] { (void)s_table->getMissionFriutByStageId(id); },
                 [&] { (void)s_table->getMissionFriutArrayByStageId(id); },
             }) {
            try {
                query();
                // Reached only if the query returns. It records a failure without leaving the
                // test, so the remaining queries and ids still run.
                ADD_FAILURE() << "no assertion for id " << id;
            } catch (const AssertError& e) {
                EXPECT_STREQ(e.what(), "_stageId didn't exits~");
            }
        }
    }
}

TEST(StageTable, SortsRecordsById) {
    json a = sampleRecord("stage_100.json"), b = sampleRecord("stage_10.json");
    StageTable table;
    // Given as 100, then 10, to force a sort. Loading two stages also shows that the table itself
    // accepts gaps; it does not ask for all 160.
    ASSERT_TRUE(table.loadFromJson(json::array({a, b})));
    EXPECT_EQ(table.getStageTotalCount(), 2);
    EXPECT_EQ(table.records()[0].id, 10);
    EXPECT_EQ(table.records()[1].id, 100);
    EXPECT_TRUE(table.lastError().empty());
}

struct BrokenFile {
    const char* name;
    std::function<std::string()> text;  // nothing to write: the path does not exist
    const char* reason;                 // part of the error line
};

TEST(StageTable, BrokenFilesLeaveAnEmptyTableAndOneErrorLine) {
    const std::string good = readText(tablePath());
    // Builds a text maker from a change to a sound two-stage list. The inner lambda copies the
    // change, because the parameter is a reference that is gone by the time the text is made.
    auto withRecord = [](const std::function<void(json&)>& change) {
        return [change] {
            json list = json::array({sampleRecord("stage_10.json"), sampleRecord("stage_100.json")});
            change(list);
            return list.dump();
        };
    };
    // Entry numbers in the reasons are places in the list counted from 0, so entry 1 is the record
    // of stage 100.
    const std::vector<BrokenFile> cases{
        {"missing file", nullptr, "cannot be read"},
        {"empty file", [] { return std::string(); }, "not valid JSON"},
        {"cut short", [&] { return good.substr(0, good.size() / 2); }, "not valid JSON"},
        {"an object, not a list", [] { return std::string("{\"stages\": []}"); }, "must be a list"},
        {"a record without boardState", withRecord([](json& l) { l[1]["level"].erase("boardState"); }),
         "entry 1: stage record: level.boardState is missing"},
        {"a record of the wrong kind", withRecord([](json& l) { l[0] = 10; }), "entry 0"},
        {"stage id 0", withRecord([](json& l) { l[0]["id"] = 0; }), "id must be 1 or more"},
        {"a stage twice", withRecord([](json& l) { l[1]["id"] = 10; }), "stage 10 appears twice"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // One name per process: test programs of other build trees may run at the same time.
        const std::string path =
            ::testing::TempDir() + "stage_table_case_" + std::to_string(::getpid()) + ".json";
        // Clears what the previous case left before anything is written; the missing file case
        // relies on the path not existing.
        std::remove(path.c_str());
        // The unnamed stream closes at the end of this statement, so the text is fully on disk
        // before the table reads it.
        if (c.text) std::ofstream(path) << c.text();

        StageTable table;
        ASSERT_TRUE(table.loadFromFile(tablePath()));  // a table that held stages before
        // Starts after the good load, so the count below concerns the failing load alone.
        data_test::LogCapture log;
        EXPECT_FALSE(table.loadFromFile(path));
        EXPECT_EQ(table.getStageTotalCount(), 0);
        EXPECT_FALSE(table.stageInfoForId(1).has_value());
        // A failed load drops the stages held before instead of keeping the old ones.
        EXPECT_TRUE(table.records().empty());
        EXPECT_EQ(log.count(engine::LogLevel::Error), 1u);
        EXPECT_TRUE(log.contains(c.reason)) << table.lastError();
        // The line names the file as well as the reason.
        EXPECT_TRUE(log.contains(path));
        EXPECT_NE(table.lastError().find(c.reason), std::string::npos) << table.lastError();
    }
}

TEST(StageTable, AnEmptyTableAnswersNothing) {
    StageTable table;
    EXPECT_EQ(table.getStageTotalCount(), 0);
    EXPECT_FALSE(table.stageInfoForId(1));
    // The counting and copying calls answer quietly on an empty table, but a target query still
    // fails its assertion.
    EXPECT_THROW((void)table.getMissionFriutByStageId(1), AssertError);
}

}  // namespace
