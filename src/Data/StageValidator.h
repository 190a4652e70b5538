// Checks the form of the stage table: every record's fields with their types and ranges, the 64 cell
// lists and codes from the board vocabulary, and the table itself (ids 1 to 160, each once, in
// order). The content rules a stage must keep to be playable need the board's rules, so they live
// with the board model (StageRules.h) and come in here as a content check; this layer also holds
// what both share: the problem record, the world map's feature schedule and the taught steps.
// Answers a list of problems; an empty list means the data is clean.
#pragma once

#include "StageRecord.h"

#include <nlohmann/json_fwd.hpp>

#include <functional>
#include <set>
#include <string>
#include <vector>

/// One thing wrong with the stage data: which stage (0 when no stage can be named), which field,
/// and what is wrong.
struct StageProblem {
    int stageId = 0;
    std::string field;    // e.g. "level.boardState[35]", "level.itemTargets", "table"
    std::string message;  // e.g. "cell 36: code 705 is not a board code"
};

/// "stage 12 level.itemTargets: ..." — one line for logs and test output.
std::string describeStageProblem(const StageProblem& problem);

/// The codes and names a stage record may use.
namespace StageVocabulary {
/// Ice, block, spawn cell, lawn or dirt.
bool isTerrainCode(int code);
/// An egg a stage may start with or spawn (702, 703, 712–714).
bool isStartEggCode(int code);
/// A piece a start cell may name: random (0), a fruit, a flower, a pail or a start egg.
bool isPieceCode(int code);
/// What a spawn row may give: a fruit or a start egg.
bool isSpawnType(int code);
/// What a target may count: a plain fruit, flowers, chickens or dinosaurs.
bool isTargetType(int code);
/// The booster names a stage may suggest.
const std::set<std::string>& boosterNames();
}  // namespace StageVocabulary

/// The world map's feature schedule: the first stage on which each feature may appear (the stage
/// whose tutorial teaches it).
namespace StageSchedule {
inline constexpr int kStageCount = 160;
inline constexpr int kBossEvery = 10;     // stages 10, 20, ... 160 are boss stages, but for:
inline constexpr int kClassicHundred = 100;  // the sample stage 100 is a classic stage
/// Whether a stage of the world map is a boss stage.
constexpr bool isBossStage(int id) { return id % kBossEvery == 0 && id != kClassicHundred; }
inline constexpr int kFirstFlower = 12;
inline constexpr int kFirstChickenEgg = 27;
inline constexpr int kFirstIce = 32;
inline constexpr int kFirstDinosaurEgg = 46;  // no tutorial of its own: eggs are taught on 27
inline constexpr int kFirstPail = 58;
inline constexpr int kFirstDirtyFruit = 71;
inline constexpr int kFirstLawn = 74;
inline constexpr int kFirstPig = 138;
inline constexpr int kFirstDirt = 158;
inline constexpr int kBombTutorialStage = 6;   // the start rules put a colour bomb on cell 36
inline constexpr int kBombTutorialCell = 36;
inline constexpr int kPigTutorialStage = 138;  // the pig takes cell 38 at once
inline constexpr int kPigTutorialCell = 38;
}  // namespace StageSchedule

/// What a tutorial step asks of the board.
enum class TaughtAction {
    Swap,        // a swap of the two cells that makes a line
    BombSwap,    // a swap with the colour bomb the start rules put on the second cell
    ShovelTap,   // tap a piece for the shovel
    CartTap,     // tap a piece for the cart (its row)
    WandTap,     // tap a fruit for the magic wand
};

/// What a swap step shows besides making a line.
enum class TaughtLesson {
    None,
    Three,         // a line of exactly three
    Four,          // a line of four whose neighbours include a target fruit
    Cross,         // a cross whose neighbours include a target fruit
    FlowerBeside,  // a flower stands next to the line
    LawnCleans,    // a dirty fruit moves onto lawn
    DirtSoils,     // a plain fruit moves onto dirt
    FiveAfter,     // (tap steps) the removal lets a line of five fall into place
};

/// One tutorial step that names board cells.
struct TaughtStep {
    int stageId = 0;
    int step = 0;  // 1-based step number of the stage's tutorial
    TaughtAction action = TaughtAction::Swap;
    int cellA = 0;  // the first cell of the step (the one dragged, or the one tapped)
    int cellB = 0;  // the second cell (equal to cellA for a tap)
    TaughtLesson lesson = TaughtLesson::None;
};

/// Every tutorial step that names board cells, in stage and step order.
const std::vector<TaughtStep>& taughtSteps();
/// The fourteen stages that have a tutorial.
const std::vector<int>& tutorialStages();

/// Content checks of one parsed record (StageRules.h has the game's).
using StageContentCheck = std::function<std::vector<StageProblem>(const StageRecord&)>;

/// Form checks of one record as JSON (every field, type, range and code), then, when the form is
/// sound, `content` on the parsed record (none: the form alone).
std::vector<StageProblem> checkStageJson(const nlohmann::json& record, const StageContentCheck& content);
/// Every record of a table (a JSON list) and the table itself: ids 1 to 160, each once, in order.
std::vector<StageProblem> checkStageTableJson(const nlohmann::json& table, const StageContentCheck& content);
/// The same for a table file; an unreadable file or bad JSON is one problem.
std::vector<StageProblem> checkStageFile(const std::string& path, const StageContentCheck& content);
