// Reading one stage definition: the two sample stages, and clear errors for broken records.
#include "StageRecord.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <functional>
#include <sstream>

namespace {

using nlohmann::json;

// Gives a test the sample as a JSON tree it can alter before the record is read from it. A name
// that cannot be opened leaves the text empty, and json::parse throws on that, so the test fails
// here and not in a later comparison.
json loadJson(const std::string& name) {
    std::ifstream in(std::string(PLOVENDA_TEST_DATA) + "/stages/" + name);
    std::stringstream s;
    s << in.rdbuf();
    return json::parse(s.str());
}

TEST(StageRecord, ReadsSampleStage10) {
    const StageRecord r = stageRecordFromJson(loadJson("stage_10.json"));
    EXPECT_EQ(r.id, 10);
    EXPECT_EQ(r.level.gameMode, "plovenda_boss");
    EXPECT_EQ(r.level.numberOfTurns, 18);
    EXPECT_EQ(r.level.starlevel, (std::vector<int>{100, 110, 120}));
    // Asserted rather than expected, because the lines below index the rows and must not run past
    // a shorter list. The other size checks before an index do the same.
    ASSERT_EQ(r.level.gameModeConfiguration.levelSoftCurrencyInfos.size(), 3u);
    const auto& rows = r.level.gameModeConfiguration.levelSoftCurrencyInfos;
    EXPECT_EQ(rows[0].id, "hard");
    EXPECT_EQ(rows[1].input, 1000);
    EXPECT_EQ(rows[2].input, 2000);
    EXPECT_EQ(rows[2].multiplier, 3);
    ASSERT_EQ(r.level.spawnableItems.size(), 6u);
    // The items come in the order of the file, with types 1 to 6 at indexes 0 to 5, hence k + 1.
    for (int k = 0; k < 6; ++k) {
        EXPECT_EQ(r.level.spawnableItems[static_cast<std::size_t>(k)].type, k + 1);
        EXPECT_EQ(r.level.spawnableItems[static_cast<std::size_t>(k)].weight, 100);
        EXPECT_EQ(r.level.spawnableItems[static_cast<std::size_t>(k)].maxOnBoard, 0) << "no cap given reads 0";
    }
    ASSERT_EQ(r.level.itemTargets.size(), 6u);
    // Pairs of type and amount in file order: the rows for 1 and 6 stand first with amount 0. Zero
    // is therefore a valid amount to read; the broken records below show that -1 is not.
    const std::pair<int, int> targets[] = {{1, 0}, {6, 0}, {2, 23}, {3, 23}, {4, 23}, {5, 23}};
    for (std::size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(r.level.itemTargets[i].type, targets[i].first);
        EXPECT_EQ(r.level.itemTargets[i].amount, targets[i].second);
    }
    // The 64 cells are 8 rows of 8 in one list, so a cell's index is (row - 1) * 8 + (column - 1).
    // Row 3, column 4 gives 2 * 8 + 3 = 19, and row 6, column 6 gives 5 * 8 + 5 = 45.
    ASSERT_EQ(r.level.boardState.size(), 64u);
    EXPECT_EQ(r.level.boardState[0], std::vector<int>{601});
    EXPECT_EQ(r.level.boardState[19], std::vector<int>{6});  // row 3, column 4
    EXPECT_EQ(r.level.boardState[45], std::vector<int>{6});  // row 6, column 6
    // The last cell holds a list with the single code 0, which is not the same as an empty list.
    EXPECT_EQ(r.level.boardState[63], std::vector<int>{0});
    EXPECT_EQ(r.level.suggestedBooster, "PlusOne");
    EXPECT_FALSE(r.level.contextualBooster.has_value());
    EXPECT_FALSE(r.level.stealType.has_value());
    EXPECT_TRUE(r.level.tunnels.empty());
}

TEST(StageRecord, ReadsSampleStage100) {
    const StageRecord r = stageRecordFromJson(loadJson("stage_100.json"));
    EXPECT_EQ(r.id, 100);
    EXPECT_EQ(r.level.gameMode, "plovenda_classic");
    EXPECT_EQ(r.level.numberOfTurns, 32);
    EXPECT_EQ(r.level.starlevel, (std::vector<int>{100, 130, 160}));
    EXPECT_EQ(r.level.gameModeConfiguration.outputs, (std::vector<int>{75, 150, 250}));
    EXPECT_TRUE(r.level.gameModeConfiguration.levelSoftCurrencyInfos.empty());
    ASSERT_EQ(r.level.spawnableItems.size(), 5u);
    EXPECT_EQ(r.level.spawnableItems[0].weight, 80);
    EXPECT_EQ(r.level.spawnableItems[4].type, 5);
    EXPECT_EQ(r.level.spawnableItems[4].weight, 100);
    ASSERT_EQ(r.level.itemTargets.size(), 7u);
    EXPECT_EQ(r.level.itemTargets[3].type, 701);
    EXPECT_EQ(r.level.itemTargets[3].amount, 8);
    EXPECT_EQ(r.level.boardState[0], std::vector<int>{504});
    EXPECT_EQ(r.level.boardState[16], std::vector<int>{710});
    EXPECT_EQ(r.level.boardState[17], std::vector<int>{701});
    EXPECT_EQ(r.level.suggestedBooster, "Shovel");
    // The text "None" is an ordinary string to the reader, so the optional is set. Stage 10 above
    // is the other case, where it has no value.
    EXPECT_EQ(r.level.contextualBooster, std::optional<std::string>("None"));
}

// Goes from file to record to JSON to record to JSON and compares the two JSON trees. It starts
// from the record, so the writer need not repeat the file's own form, such as a null where a field
// could be left out.
TEST(StageRecord, WritesBackWhatItReads) {
    for (const char* name : {"stage_10.json", "stage_100.json"}) {
        const StageRecord r = stageRecordFromJson(loadJson(name));
        const StageRecord again = stageRecordFromJson(stageRecordToJson(r));
        EXPECT_EQ(stageRecordToJson(again), stageRecordToJson(r)) << name;
        EXPECT_EQ(again.level.boardState, r.level.boardState) << name;
    }
}

// Changes one sample in several harmless ways at once; the read must not throw, and fields that
// are absent or null must come out as unset.
TEST(StageRecord, OptionalFieldsMayBeAbsentOrNull) {
    json j = loadJson("stage_10.json");
    j["level"].erase("gameModeConfiguration");
    j["level"].erase("tunnels");
    j["level"].erase("suggestedBooster");
    j["level"]["stealType"] = "rabbit";
    j["level"]["contextualBooster"] = nullptr;
    j["level"]["spawnableItems"][0]["maxOnBoard"] = 4;
    // A double with no fractional part counts as a whole number and reads as 18, while 2.5 in the
    // broken records is refused.
    j["level"]["numberOfTurns"] = 18.0;
    const StageRecord r = stageRecordFromJson(j);
    EXPECT_EQ(r.level.stealType, std::optional<std::string>("rabbit"));
    EXPECT_FALSE(r.level.contextualBooster.has_value());
    EXPECT_EQ(r.level.spawnableItems[0].maxOnBoard, 4);
    EXPECT_EQ(r.level.numberOfTurns, 18);
}

// Damages the sound sample in one place per case, so the error can only come from that place.
// Indexes in the messages count from 0, as in the JSON lists.
TEST(StageRecord, BrokenRecordsNameTheBadField) {
    struct Case {
        const char* what;
        std::function<void(json&)> breakIt;
        // Searched for inside the error, so it may be just the part that matters, without the
        // start of the path.
        const char* message;
    };
    // The range cases sit on the edges of several number types: 2147483648 is one past the largest
    // int yet fits easily in 64 bits, and 2^63 fits only the unsigned 64-bit type. A check made
    // after narrowing would see a wrapped value and could let it through.
    const Case cases[] = {
        {"not a record", [](json& j) { j = json::array(); }, "record must be a record"},
        {"no id", [](json& j) { j.erase("id"); }, "record.id is missing"},
        {"no level", [](json& j) { j.erase("level"); }, "record.level is missing"},
        {"id as text", [](json& j) { j["id"] = "10"; }, "id must be a whole number"},
        {"no mode", [](json& j) { j["level"].erase("gameMode"); }, "level.gameMode is missing"},
        {"zero moves", [](json& j) { j["level"]["numberOfTurns"] = 0; }, "level.numberOfTurns must be above 0"},
        {"fractional moves", [](json& j) { j["level"]["numberOfTurns"] = 2.5; },
         "level.numberOfTurns must be a whole number"},
        // Range checks come before any conversion (the sanitizer watches these).
        {"moves far out of range", [](json& j) { j["level"]["numberOfTurns"] = 1e300; },
         "level.numberOfTurns is out of range"},
        {"moves far below range", [](json& j) { j["level"]["numberOfTurns"] = -1e300; },
         "level.numberOfTurns is out of range"},
        {"moves just past int", [](json& j) { j["level"]["numberOfTurns"] = 2147483648.0; },
         "level.numberOfTurns is out of range"},
        {"id of 2^63", [](json& j) { j["id"] = uint64_t{1} << 63; }, "id is out of range"},
        {"id of 2^64 - 1", [](json& j) { j["id"] = UINT64_MAX; }, "id is out of range"},
        {"id of -2^63", [](json& j) { j["id"] = INT64_MIN; }, "id is out of range"},
        {"weight just past int", [](json& j) { j["level"]["spawnableItems"][0]["weight"] = 2147483648LL; },
         "level.spawnableItems[0].weight is out of range"},
        {"two stars",
         [](json& j) {
             j["level"]["starlevel"] = {100, 110};
         },
         "level.starlevel must hold exactly 3"},
        {"stars descending",
         [](json& j) {
             // Three values, so the count check passes and the order alone is wrong.
             j["level"]["starlevel"] = {120, 110, 100};
         },
         "level.starlevel must be ascending"},
        {"63 cells", [](json& j) { j["level"]["boardState"].erase(0); }, "must hold exactly 64 cell lists, not 63"},
        {"cell not a list", [](json& j) { j["level"]["boardState"][5] = 601; }, "level.boardState[5] must be a list"},
        {"code as text", [](json& j) { j["level"]["boardState"][7][0] = "x"; },
         "level.boardState[7][0] must be a whole number"},
        {"zero weight", [](json& j) { j["level"]["spawnableItems"][2]["weight"] = 0; },
         "level.spawnableItems[2].weight must be above 0"},
        {"no type", [](json& j) { j["level"]["spawnableItems"][1].erase("type"); },
         "level.spawnableItems[1].type is missing"},
        {"negative amount", [](json& j) { j["level"]["itemTargets"][0]["amount"] = -1; },
         "level.itemTargets[0].amount must not be negative"},
        {"targets not a list", [](json& j) { j["level"]["itemTargets"] = 3; }, "level.itemTargets must be a list"},
        {"steal type not text", [](json& j) { j["level"]["stealType"] = 1; }, "level.stealType must be a string"},
        {"bonus row without price",
         [](json& j) { j["level"]["gameModeConfiguration"]["levelSoftCurrencyInfos"][1].erase("input"); },
         "levelSoftCurrencyInfos[1].input is missing"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Loaded anew for each case, so one case's damage never reaches the next.
        json j = loadJson("stage_10.json");
        c.breakIt(j);
        std::string error;
        // Both ways of reading must refuse the same record: this one returns no value and fills in
        // the error, the other throws StageRecordError.
        EXPECT_FALSE(tryStageRecordFromJson(j, &error).has_value());
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
        EXPECT_THROW(stageRecordFromJson(j), StageRecordError);
    }
}

// Here the numbers pass through the JSON parser as text. 2^64 - 1 and 2^63 arrive as unsigned
// integers, while 1e300 and the value just below -2^63 fit no integer type and arrive as doubles,
// so both kinds must be caught.
TEST(StageRecord, HugeNumbersInTheTextAreOutOfRangeNotWrapped) {
    json j = loadJson("stage_10.json");
    for (const char* number : {"1e300", "18446744073709551615", "9223372036854775808", "-9223372036854775809"}) {
        std::string text = j.dump();
        // Matches the compact form that dump() writes, with no space after the colon. If the two
        // ever differed, find would return npos and replace would throw.
        const std::string from = "\"numberOfTurns\":" + std::to_string(j["level"]["numberOfTurns"].get<int>());
        text.replace(text.find(from), from.size(), std::string("\"numberOfTurns\":") + number);
        std::string error;
        EXPECT_FALSE(tryStageRecordFromText(text, &error).has_value()) << number;
        EXPECT_NE(error.find("level.numberOfTurns is out of range"), std::string::npos) << number << ": " << error;
    }
    j["level"]["numberOfTurns"] = 2147483647.0;  // the largest int, written as a double, still reads
    EXPECT_EQ(stageRecordFromJson(j).level.numberOfTurns, 2147483647);
}

TEST(StageRecord, BadJsonTextIsAnErrorNotACrash) {
    std::string error;
    EXPECT_FALSE(tryStageRecordFromText("{\"id\": 10, ", &error).has_value());
    // Text that fails to parse has no field to name, so the whole message is fixed.
    EXPECT_EQ(error, "stage record: not valid JSON");
    EXPECT_FALSE(tryStageRecordFromText("", &error).has_value());
}

}  // namespace
