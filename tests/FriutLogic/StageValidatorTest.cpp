// The stage validator: the game's table validates clean, the two sample stages appear exactly,
// and each kind of broken record is reported with the stage and the field it concerns.
#include "StageRules.h"
#include "StageTable.h"

#include <engine/Assets.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <functional>
#include <sstream>

namespace {

using nlohmann::json;

// Checks the stage validator from both sides: sound records must give no problem, and a record
// with one deliberate defect must give the expected one. The sound records are the game's table,
// two sample files and a small stage built in code. For the defects, runCases takes a fresh base
// record for each case, lets the case edit it, validates it and searches the result with
// hasProblem. The base is the built stage for rules on form, content and first appearance, and the
// real table's stage for the tutorial lessons. The last tests cover the table as a whole,
// unreadable files and the text of a problem.
std::string tablePath() { return (engine::assets::sourceDir() / StageTable::kAssetName).string(); }

// A file that cannot be opened leaves the text empty, and json::parse throws on empty or broken
// text, so a missing data file fails the calling test by an exception and not by a silent empty
// record.
json readJson(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return json::parse(s.str());
}

json sample(const std::string& name) { return readJson(std::string(PLOVENDA_TEST_DATA) + "/stages/" + name); }

// Gives the failure messages their text, one problem per line, so a failed check shows what the
// validator did report.
std::string listProblems(const std::vector<StageProblem>& problems) {
    std::string s;
    for (const auto& p : problems) s += describeStageProblem(p) + "\n";
    return s;
}

// The stage must match exactly, while field and message need only contain the given text. One
// fitting problem is enough and further ones are ignored, so an edit may break several rules at
// once. Short fields match widely: "level.numberOfTurn" is also found inside
// "level.numberOfTurns", and there only the message tells the two apart.
bool hasProblem(const std::vector<StageProblem>& problems, int stage, const std::string& field,
                const std::string& message) {
    for (const auto& p : problems)
        if (p.stageId == stage && p.field.find(field) != std::string::npos &&
            p.message.find(message) != std::string::npos)
            return true;
    return false;
}

// A small sound classic stage: spawn cells on top, random pieces below, two fruit targets.
json plainStage(int id) {
    json board = json::array();
    // Each cell is a list of codes, even when it holds just one. Cells 1 to 8 are the top row.
    for (int cell = 1; cell <= 64; ++cell) board.push_back(cell <= 8 ? json::array({601}) : json::array({0}));
    // Several cases lean on these values: types 1 to 5 spawn without a cap and 6 does not, the
    // targets are types 1 and 2, and the three star values ascend from 100. Change one and the
    // cases that edit it may no longer break the rule they name.
    return json{{"id", id},
                {"level",
                 {{"gameMode", "plovenda_classic"},
                  {"numberOfTurns", 20},
                  {"starlevel", {100, 130, 160}},
                  {"gameModeConfiguration", {{"outputs", {75, 150, 250}}}},
                  {"spawnableItems",
                   {{{"type", 1}, {"weight", 100}},
                    {{"type", 2}, {"weight", 100}},
                    {{"type", 3}, {"weight", 100}},
                    {{"type", 4}, {"weight", 100}},
                    {{"type", 5}, {"weight", 100}}}},
                  {"boardState", board},
                  {"tunnels", json::array()},
                  {"itemTargets", {{{"type", 1}, {"amount", 20}}, {{"type", 2}, {"amount", 20}}}},
                  {"suggestedBooster", "PlusOne"}}}};
}

// Turns a cell number from 1 to 64 into a list index from 0 to 63, so an edit of cell 20 is
// expected at "level.boardState[19]". It returns a reference into the record, which is how the
// cases change it in place.
json& cellOf(json& record, int cell) { return record["level"]["boardState"][static_cast<std::size_t>(cell - 1)]; }

// Returns a copy, so a case can break it without touching another case's record. The table file is
// read again on each call.
json realStage(int id) {
    json table = readJson(tablePath());
    for (const auto& r : table)
        if (r["id"] == id) return r;
    // ASSERT macros need a function returning void, so this records the failure and hands back an
    // empty object.
    ADD_FAILURE() << "stage " << id << " not in the table";
    return json::object();
}

TEST(StageValidator, GameTableValidatesClean) {
    auto problems = validateStageFile(tablePath());
    EXPECT_TRUE(problems.empty()) << listProblems(problems);
}

TEST(StageValidator, GameTableHoldsTheSamplesTunedOnlyInMovesAndAmounts) {
    // Stages 10 and 100 are the samples, field for field (stage 100 writes its zero caps out),
    // except what the tuning by measured play sets: the moves and the amounts of the fruit targets
    // that ask for something. Their boards, spawn tables, stars and target kinds stay.
    json raw = readJson(tablePath());
    // The table is a list in id order, so stage 10 sits at index 9 and stage 100 at index 99.
    for (auto [index, file] : {std::pair{9, "stage_10.json"}, std::pair{99, "stage_100.json"}}) {
        // A copy, because the tuned values are overwritten below before the full comparison.
        json table = raw[index];
        json want = sample(file);
        SCOPED_TRACE(file);
        // Fatal, since the loop uses one index for both target lists.
        ASSERT_EQ(table["level"]["itemTargets"].size(), want["level"]["itemTargets"].size());
        for (std::size_t i = 0; i < want["level"]["itemTargets"].size(); ++i) {
            json& got = table["level"]["itemTargets"][i];
            const json& was = want["level"]["itemTargets"][i];
            EXPECT_EQ(got["type"], was["type"]);
            EXPECT_EQ(got["amount"] == 0, was["amount"] == 0) << "a row asking for nothing stays so";
            // Types 1 to 6 are the fruits whose amounts may be tuned. Once checked, the sample's
            // amount is put in place of the tuned one, so the comparison at the end passes over
            // it. A target of another type keeps its own amount and must equal the sample's.
            if (was["type"].get<int>() <= 6) got["amount"] = was["amount"];
        }
        // Has to come before the next line, which replaces the tuned number with the sample's.
        EXPECT_GT(table["level"]["numberOfTurns"].get<int>(), 0);
        table["level"]["numberOfTurns"] = want["level"]["numberOfTurns"];
        // With the moves and fruit amounts evened out, a difference in any other field fails here,
        // including one added or left out.
        EXPECT_EQ(table, want);
    }
}

// The other tests rest on this one: as plainStage(7) is clean, a problem found in a case built on
// stage 7 comes from that case's edit.
TEST(StageValidator, SamplesAndPlainStageAreClean) {
    for (const json& r : {sample("stage_10.json"), sample("stage_100.json"), plainStage(7)}) {
        auto problems = validateStageJson(r);
        EXPECT_TRUE(problems.empty()) << listProblems(problems);
    }
}

// One defect and the problem it must cause. `field` and `message` are parts of the expected texts,
// not the whole of them.
struct BrokenCase {
    const char* name;
    int id;  // the stage the base record has
    std::function<void(json&)> breakIt;
    const char* field;
    const char* message;
};

// Each case starts from its own new record, so edits do not add up. The problem is looked for
// under c.id, so an edit must leave the record's id alone unless c.id is what the validator should
// then report. The expectation is not fatal, and the cases after a failed one still run.
void runCases(const std::vector<BrokenCase>& cases, const std::function<json(int)>& base) {
    for (const auto& c : cases) {
        json r = base(c.id);
        c.breakIt(r);
        auto problems = validateStageJson(r);
        EXPECT_TRUE(hasProblem(problems, c.id, c.field, c.message))
            << c.name << ": expected a problem at " << c.field << " saying \"" << c.message << "\", got:\n"
            << listProblems(problems);
    }
}

// Covers missing fields, wrong JSON types, numbers out of range, unknown fields and codes, and
// lists of the wrong length. In the edits, braces around a single code make a list of one, while a
// bare 0 makes a number, which is the defect of "cell not a list". erase(63) drops the last cell.
// The record that is no object has no id to read, so its problem is expected under stage 0.
TEST(StageValidator, ReportsBrokenForm) {
    const std::vector<BrokenCase> cases{
        {"moves missing", 7, [](json& r) { r["level"].erase("numberOfTurns"); }, "level.numberOfTurns", "is missing"},
        {"moves zero", 7, [](json& r) { r["level"]["numberOfTurns"] = 0; }, "level.numberOfTurns", "must be 1 to 99"},
        // A 0 read from a file is an unsigned number: its range is checked all the same.
        {"moves zero, unsigned", 7, [](json& r) { r["level"]["numberOfTurns"] = 0u; }, "level.numberOfTurns",
         "must be 1 to 99"},
        {"moves as text", 7, [](json& r) { r["level"]["numberOfTurns"] = "20"; }, "level.numberOfTurns", "whole number"},
        {"moves as fraction", 7, [](json& r) { r["level"]["numberOfTurns"] = 20.5; }, "level.numberOfTurns", "whole number"},
        {"moves of 2^64 - 1", 7, [](json& r) { r["level"]["numberOfTurns"] = UINT64_MAX; }, "level.numberOfTurns",
         "must be 1 to 99, not 18446744073709551615"},
        {"id out of range", 161, [](json&) {}, "id", "must be 1 to 160"},
        {"typo in a field", 7, [](json& r) { r["level"]["numberOfTurn"] = 3; }, "level.numberOfTurn", "not a field"},
        {"two stars", 7, [](json& r) { r["level"]["starlevel"] = {100, 130}; }, "level.starlevel", "exactly 3"},
        {"63 cells", 7, [](json& r) { r["level"]["boardState"].erase(63); }, "level.boardState", "exactly 64"},
        {"cell not a list", 7, [](json& r) { cellOf(r, 20) = 0; }, "level.boardState[19]", "list of codes"},
        {"empty cell list", 7, [](json& r) { cellOf(r, 20) = json::array(); }, "level.boardState[19]", "empty list"},
        {"unknown code", 7, [](json& r) { cellOf(r, 20) = {705}; }, "level.boardState[19]", "not a start code"},
        {"hatched chicken as start code", 7, [](json& r) { cellOf(r, 20) = {704}; }, "level.boardState[19]", "not a start code"},
        {"spawn weight zero", 7, [](json& r) { r["level"]["spawnableItems"][0]["weight"] = 0; }, "spawnableItems[0].weight", "must be 1"},
        {"spawn type flower", 7, [](json& r) { r["level"]["spawnableItems"][0]["type"] = 701; }, "spawnableItems[0].type", "cannot spawn"},
        {"target without type", 7, [](json& r) { r["level"]["itemTargets"][0].erase("type"); }, "itemTargets[0].type", "is missing"},
        {"target amount negative", 7, [](json& r) { r["level"]["itemTargets"][0]["amount"] = -1; }, "itemTargets[0].amount", "must be 0"},
        {"target kind egg", 7, [](json& r) { r["level"]["itemTargets"][0]["type"] = 702; }, "itemTargets[0].type", "no target kind"},
        {"tunnels used", 7, [](json& r) { r["level"]["tunnels"] = {1}; }, "level.tunnels", "must be empty"},
        {"booster missing", 7, [](json& r) { r["level"].erase("suggestedBooster"); }, "level.suggestedBooster", "is missing"},
        {"configuration missing", 7, [](json& r) { r["level"].erase("gameModeConfiguration"); }, "gameModeConfiguration", "is missing"},
        {"record not an object", 0, [](json& r) { r = json::array(); }, "record", "JSON object"},
    };
    runCases(cases, plainStage);
}

// Here the fields are well formed but their values contradict each other or the rules of play.
// Where a case needs a feature that appears late, its base is a tenth stage past that point, such
// as 40 for ice and flowers. Such a stage must be a boss, so the edit first sets the boss mode and
// borrows the configuration of sample stage 10.
TEST(StageValidator, ReportsBrokenContent) {
    const std::vector<BrokenCase> cases{
        {"stars not ascending", 7, [](json& r) { r["level"]["starlevel"] = {100, 160, 130}; }, "level.starlevel", "strictly ascending"},
        {"stars equal", 7, [](json& r) { r["level"]["starlevel"] = {100, 100, 130}; }, "level.starlevel", "strictly ascending"},
        {"first star above 100", 7, [](json& r) { r["level"]["starlevel"] = {110, 130, 160}; }, "level.starlevel", "1 to 100"},
        {"unknown mode", 7, [](json& r) { r["level"]["gameMode"] = "plovenda_race"; }, "level.gameMode", "unknown mode"},
        {"boss off the tenth", 7, [](json& r) {
             // Stage 7 is not a tenth stage, so the mode is wrong even with a sound boss
             // configuration.
             r["level"]["gameMode"] = "plovenda_boss";
             r["level"]["gameModeConfiguration"] = sample("stage_10.json")["level"]["gameModeConfiguration"];
         }, "level.gameMode", "only every tenth"},
        {"hundred as boss", 100, [](json& r) {
             // 100 divides by ten but is the exception, so the boss mode is refused here too.
             r["level"]["gameMode"] = "plovenda_boss";
             r["level"]["gameModeConfiguration"] = sample("stage_10.json")["level"]["gameModeConfiguration"];
         }, "level.gameMode", "only every tenth stage (but 100)"},
        {"tenth stage classic", 20, [](json&) {}, "level.gameMode", "every tenth stage but 100 is a boss"},
        {"boss prices wrong", 20, [](json& r) {
             // Stage 20 has to be a boss, so the mode is right and the prices are what is left to
             // report.
             r["level"]["gameMode"] = "plovenda_boss";
             r["level"]["gameModeConfiguration"] = {{"levelSoftCurrencyInfos", {{{"id", "hard"}, {"input", 0}, {"multiplier", 1}}}}};
         }, "levelSoftCurrencyInfos", "hard/0/1"},
        {"classic without outputs", 7, [](json& r) { r["level"]["gameModeConfiguration"] = json::object(); }, "outputs", "3 outputs"},
        {"five targets", 7, [](json& r) {
             // Types 1 to 5 all spawn and appear once each, which leaves the number of rows, five
             // against at most four, as the defect.
             r["level"]["itemTargets"] = {{{"type", 1}, {"amount", 5}}, {{"type", 2}, {"amount", 5}}, {{"type", 3}, {"amount", 5}},
                                          {{"type", 4}, {"amount", 5}}, {{"type", 5}, {"amount", 5}}};
         }, "level.itemTargets", "at most 4"},
        {"five rows but four amounts is fine, zero total is not", 7, [](json& r) {
             // A single row may ask for 0, but here the total is 0 + 0 = 0 and the stage would
             // have no goal.
             r["level"]["itemTargets"] = {{{"type", 1}, {"amount", 0}}, {{"type", 2}, {"amount", 0}}};
         }, "level.itemTargets", "more than 0"},
        {"target twice", 7, [](json& r) { r["level"]["itemTargets"][1]["type"] = 1; }, "itemTargets[1].type", "appears twice"},
        {"target never spawns", 7, [](json& r) { r["level"]["itemTargets"][0]["type"] = 6; }, "itemTargets[0]", "never spawns"},
        {"flowers short", 12, [](json& r) {
             // Flowers are allowed from stage 12, so placing one is fine. The target asks for
             // three and the board holds one.
             cellOf(r, 20) = {701};
             r["level"]["itemTargets"][0] = {{"type", 701}, {"amount", 3}};
         }, "itemTargets[0]", "the board has 1"},
        {"chicken without eggs", 30, [](json& r) {
             // Stage 30 lies past 27, where chicken eggs begin, so the missing eggs are the defect
             // and not the stage number.
             r["level"]["gameMode"] = "plovenda_boss";
             r["level"]["gameModeConfiguration"] = sample("stage_10.json")["level"]["gameModeConfiguration"];
             r["level"]["itemTargets"][0]["type"] = 704;
         }, "itemTargets[0]", "needs chicken eggs"},
        {"every spawn row capped", 7, [](json& r) {
             // Caps all five rows, so no spawn row is left that can refill without limit.
             for (auto& row : r["level"]["spawnableItems"]) row["maxOnBoard"] = 30;
         }, "level.spawnableItems", "without a cap"},
        {"two kinds only", 7, [](json& r) {
             // Both rows are uncapped, but that makes two kinds where three are required.
             r["level"]["spawnableItems"] = {{{"type", 1}, {"weight", 100}}, {{"type", 2}, {"weight", 100}}};
         }, "level.spawnableItems", "3 uncapped fruit kinds"},
        {"spawn type twice", 7, [](json& r) { r["level"]["spawnableItems"][1]["type"] = 1; }, "spawnableItems[1].type", "appears twice"},
        {"two pieces in a cell", 7, [](json& r) { cellOf(r, 20) = {1, 2}; }, "level.boardState[19]", "more than one piece"},
        {"lawn and dirt together", 160, [](json& r) {
             // Stage 160 comes after the first stages of both lawn (74) and dirt (158), so each
             // code is allowed alone and only the pair in one cell is wrong.
             r["level"]["gameMode"] = "plovenda_boss";
             r["level"]["gameModeConfiguration"] = sample("stage_10.json")["level"]["gameModeConfiguration"];
             cellOf(r, 20) = {711, 717};
         }, "level.boardState[19]", "more than one ground"},
        {"block with a piece", 7, [](json& r) { cellOf(r, 20) = {504, 3}; }, "level.boardState[19]", "stands alone"},
        {"ice over a flower", 40, [](json& r) {
             // At stage 40 both ice, from 32, and flowers, from 12, may appear. The defect is the
             // two of them in one cell.
             r["level"]["gameMode"] = "plovenda_boss";
             r["level"]["gameModeConfiguration"] = sample("stage_10.json")["level"]["gameModeConfiguration"];
             cellOf(r, 20) = {502, 701};
         }, "level.boardState[19]", "ice over a flower"},
        {"top row cell without spawn", 7, [](json& r) { cellOf(r, 3) = {0}; }, "level.boardState[2]", "top-row cell"},
        {"spawn cell mid-board", 7, [](json& r) { cellOf(r, 20) = {601}; }, "level.boardState[19]", "under a block"},
        {"pocket nothing refills", 7, [](json& r) {
             // Blocks over cells 18 to 20 with blocks beside them: 19 has no source straight or diagonal.
             for (int c : {10, 11, 12, 18, 20}) cellOf(r, c) = {504};
         }, "level.boardState[18]", "no spawn cell can refill"},
        {"fixed line of three", 7, [](json& r) {
             // Cells 30 to 32 are the last three of the fourth row. The problem is expected at the
             // line's first cell, index 29.
             for (int c : {30, 31, 32}) cellOf(r, c) = {3};
         }, "level.boardState[29]", "already make a line"},
        {"dirty and clean of a kind make a line", 80, [](json& r) {
             // Cells 20, 28 and 36 stand one below the other, eight apart. The dirty form of a
             // fruit is its value plus 6, so 9 counts as a 3 and the column 3, 9, 3 is a line.
             // Dirty fruit is allowed from stage 71, hence the base of 80.
             r["level"]["gameMode"] = "plovenda_boss";
             r["level"]["gameModeConfiguration"] = sample("stage_10.json")["level"]["gameModeConfiguration"];
             cellOf(r, 20) = {3};
             cellOf(r, 28) = {9};
             cellOf(r, 36) = {3};
         }, "level.boardState[19]", "already make a line"},
        {"too few open cells", 7, [](json& r) {
             // Blocks cells 9 to 50, which is 42 of 64, and leaves 22 open where 24 are needed.
             for (int c = 9; c <= 50; ++c) cellOf(r, c) = {504};
         }, "level.boardState", "at least 24 open cells"},
        {"unknown steal type", 140, [](json& r) {
             // Stage 140 is past 138, where the pig begins, so the unknown name is the defect and
             // not the stage.
             r["level"]["gameMode"] = "plovenda_boss";
             r["level"]["gameModeConfiguration"] = sample("stage_10.json")["level"]["gameModeConfiguration"];
             r["level"]["stealType"] = "fox";
         }, "level.stealType", "only steal type"},
        {"pig without radishes", 139, [](json& r) {
             // Turns the spawn row of type 2 into type 6, after which type 2 no longer spawns and
             // the accepted steal type has nothing to take.
             r["level"]["stealType"] = "rabbit";
             r["level"]["spawnableItems"][1]["type"] = 6;
         }, "level.stealType", "steals radishes"},
        {"unknown booster", 7, [](json& r) { r["level"]["suggestedBooster"] = "Rocket"; }, "level.suggestedBooster", "unknown booster"},
    };
    runCases(cases, plainStage);
}

// Most cases place a feature on the stage just before its first one, such as a flower on 11 when
// flowers begin at 12, so a limit moved down by one is noticed. The last two turn the rule round:
// stages 32 and 138 teach a feature, and the unedited base lacks it.
TEST(StageValidator, ReportsFeaturesBeforeTheirStage) {
    const std::vector<BrokenCase> cases{
        {"flower on 11", 11, [](json& r) { cellOf(r, 30) = {701}; }, "level.boardState", "flowers appear only from stage 12"},
        {"flower target on 11", 11, [](json& r) { r["level"]["itemTargets"][0]["type"] = 701; }, "level.boardState", "flowers"},
        {"egg on 26", 26, [](json& r) { cellOf(r, 30) = {702}; }, "level.boardState", "chicken eggs appear only from stage 27"},
        {"ice on 31", 31, [](json& r) { cellOf(r, 30) = {502}; }, "level.boardState", "ice appear only from stage 32"},
        {"dinosaur egg on 45", 45, [](json& r) { cellOf(r, 30) = {713}; }, "level.boardState", "dinosaur eggs appear only from stage 46"},
        {"pail on 57", 57, [](json& r) { cellOf(r, 30) = {710}; }, "level.boardState", "pails appear only from stage 58"},
        {"dirty spawn on 70", 69, [](json& r) {
             // The base is stage 69 and not 70, because 70 is a tenth stage and would also have to
             // be a boss.
             r["level"]["spawnableItems"].push_back({{"type", 7}, {"weight", 20}, {"maxOnBoard", 10}});
         }, "level.boardState", "dirty fruit appear only from stage 71"},
        {"lawn on 73", 73, [](json& r) { cellOf(r, 30) = {711}; }, "level.boardState", "lawn appear only from stage 74"},
        {"pig on 137", 137, [](json& r) { r["level"]["stealType"] = "rabbit"; }, "level.stealType", "the pig appear only from stage 138"},
        {"dirt on 157", 157, [](json& r) { cellOf(r, 30) = {717}; }, "level.boardState", "dirt appear only from stage 158"},
        {"dirty spawn before 10", 9, [](json& r) {
             // The added row brings 702, an egg, to a stage that may spawn plain fruit only.
             // Turning the first row into type 6 also takes away the spawn row of target type 1,
             // and hasProblem passes over any further problem this causes.
             r["level"]["spawnableItems"][0]["type"] = 6;
             r["level"]["spawnableItems"].push_back({{"type", 702}, {"weight", 20}, {"maxOnBoard", 10}});
         }, "level.spawnableItems", "plain fruit only"},
        {"ice stage without ice", 32, [](json&) {}, "level.boardState", "teaches ice must have them"},
        {"pig stage without pig", 138, [](json&) {}, "level.stealType", "teaches the pig must have them"},
    };
    runCases(cases, plainStage);
}

// Tutorial lessons depend on fixed pieces at certain cells, so these cases break the real stages
// of the table. If the layout of a tutorial stage in the table changes, the cells edited here and
// the expected indices must be looked at again.
TEST(StageValidator, ReportsTutorialStagesWhoseLessonsFail) {
    const std::vector<BrokenCase> cases{
        {"stage 1: the first swap makes no line", 1, [](json& r) { cellOf(r, 35) = cellOf(r, 51); },
         "level.boardState[51]", "makes no line"},
        {"stage 1: random piece on a taught cell", 1, [](json& r) { cellOf(r, 46) = {0}; },
         "level.boardState[45]", "must hold fixed"},
        {"stage 2: removal lets no five fall", 2, [](json& r) { cellOf(r, 28) = cellOf(r, 36); },
         "level.boardState[35]", "line of five"},
        {"stage 3: cart cell blocked", 3, [](json& r) { cellOf(r, 11) = {504}; },
         "level.boardState[10]", "movable piece"},
        {"stage 5: the wand's cell iced", 5, [](json& r) { cellOf(r, 35) = {502}; },
         "level.boardState[34]", "movable piece"},
        {"stage 6: the bomb's cell blocked", 6, [](json& r) { cellOf(r, 36) = {504}; },
         "level.boardState[35]", "for the bomb"},
        {"stage 12: no flower beside the line", 12, [](json& r) {
             // Clears the cells that hold 701 and nothing else, then replaces the targets so that
             // none asks for the flowers just removed. What remains to report is the lesson's line
             // without a flower beside it.
             for (int c = 1; c <= 64; ++c)
                 if (cellOf(r, c) == json::array({701})) cellOf(r, c) = {0};
             r["level"]["itemTargets"] = {{{"type", 1}, {"amount", 10}}};
         }, "level.boardState[38]", "next to a flower"},
        {"stage 74: no lawn under the swap", 74, [](json& r) {
             // Takes 711 out of each cell and keeps the other codes, so the pieces of the lesson
             // stay where they are.
             for (int c = 1; c <= 64; ++c) {
                 json& cell = cellOf(r, c);
                 json kept = json::array();
                 for (const auto& code : cell)
                     if (code != 711) kept.push_back(code);
                 // A cell that held only lawn becomes {0}, since an empty list is a form problem
                 // of its own.
                 cell = kept.empty() ? json::array({0}) : kept;
             }
         }, "level.boardState[28]", "onto lawn"},
        {"stage 138: the pig's cell blocked", 138, [](json& r) { cellOf(r, 38) = {504}; },
         "level.boardState[37]", "the pig"},
    };
    // Uses the table's own records, so the file must hold each stage named above.
    runCases(cases, realStage);
}

TEST(StageValidator, ReportsTableProblems) {
    json table = readJson(tablePath());
    // Fatal, because the edits below index the table directly. Problems of the table as a whole
    // are expected under stage 0.
    ASSERT_EQ(table.size(), 160u);

    json missing = table;
    // Index 41 holds stage 42, the records being in id order from 1.
    missing.erase(41);
    EXPECT_TRUE(hasProblem(validateStageTableJson(missing), 0, "table", "stage 42 is missing"));

    json twice = table;
    // Stage 41 now stands at indices 40 and 41, and stage 42 is gone. One edit must therefore give
    // two problems, one under stage 41 and one for the table.
    twice[41] = table[40];
    auto problems = validateStageTableJson(twice);
    EXPECT_TRUE(hasProblem(problems, 41, "id", "more than once")) << listProblems(problems);
    EXPECT_TRUE(hasProblem(problems, 0, "table", "stage 42 is missing"));

    json swapped = table;
    // The ids now run 3, 5, 4, 6, and the problem is expected at 4, the first id smaller than the
    // one before it.
    std::swap(swapped[3], swapped[4]);
    EXPECT_TRUE(hasProblem(validateStageTableJson(swapped), 4, "id", "id order"));

    // An object in place of the list must be reported as a problem.
    EXPECT_TRUE(hasProblem(validateStageTableJson(json::object()), 0, "table", "JSON list"));
}

TEST(StageValidator, ReportsUnreadableFiles) {
    EXPECT_TRUE(hasProblem(validateStageFile("/nonexistent/stages.json"), 0, "file", "cannot be read"));
    const std::string bad = ::testing::TempDir() + "stages_bad.json";
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // validator opens the file. The text stops in the middle of an object, which makes the file
    // readable but not valid JSON.
    std::ofstream(bad) << "[ {\"id\": 1, ";
    EXPECT_TRUE(hasProblem(validateStageFile(bad), 0, "file", "not valid JSON"));
}

TEST(StageValidator, DescribesProblemsOnOneLine) {
    EXPECT_EQ(describeStageProblem({12, "level.itemTargets", "at most 4 targets"}),
              "stage 12 level.itemTargets: at most 4 targets");
    // Stage 0 stands for no particular stage, so the text leaves the number out.
    EXPECT_EQ(describeStageProblem({0, "table", "stage 42 is missing"}), "stage table: stage 42 is missing");
}

}  // namespace
