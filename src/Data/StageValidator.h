// Checks the stage table: the form of every record (each field with its type and range, the 64 cell
// lists, codes from the board vocabulary), the content rules a stage must keep to be playable
// (targets, stars, spawn table, board shape and refill, no line among fixed pieces) and the
// feature schedule of the world map (boss every tenth stage, no feature before the stage that
// teaches it, tutorial stages whose taught cells and swaps hold). Answers a list of problems; an
// empty list means the data is clean.
#pragma once

#include "StageRecord.h"

#include <nlohmann/json_fwd.hpp>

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

/// Content checks of one parsed record: targets, stars, spawn table, board, schedule, tutorial.
std::vector<StageProblem> validateStageRecord(const StageRecord& record);
/// Form checks of one record as JSON (every field, type, range and code), then, when the form is
/// sound, the content checks of validateStageRecord.
std::vector<StageProblem> validateStageJson(const nlohmann::json& record);
/// Every record of a table (a JSON list) and the table itself: ids 1 to 160, each once, in order.
std::vector<StageProblem> validateStageTableJson(const nlohmann::json& table);
/// The same for a table file; an unreadable file or bad JSON is one problem.
std::vector<StageProblem> validateStageFile(const std::string& path);
