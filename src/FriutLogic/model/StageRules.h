// The content rules a stage must keep to be playable, checked with the board's own rules: targets,
// stars, spawn table, board shape and refill, no line among fixed pieces, the feature schedule of
// the world map (boss every tenth stage, no feature before the stage that teaches it) and tutorial
// stages whose taught cells and swaps hold. Which codes are fruits, kinds and eggs, and what lines
// up with what, come from BoardCode and the match finder; the record's form is checked below, in
// the data layer (StageValidator.h), before any of this runs.
#pragma once

#include "StageValidator.h"

#include <nlohmann/json_fwd.hpp>

#include <string>
#include <vector>

/// Content checks of one parsed record: targets, stars, spawn table, board, schedule, tutorial.
std::vector<StageProblem> validateStageRecord(const StageRecord& record);
/// Form checks of one record as JSON (every field, type, range and code), then, when the form is
/// sound, the content checks of validateStageRecord.
std::vector<StageProblem> validateStageJson(const nlohmann::json& record);
/// Every record of a table (a JSON list), each as validateStageJson, and the table itself: ids 1 to
/// 160, each once, in order.
std::vector<StageProblem> validateStageTableJson(const nlohmann::json& table);
/// The same for a table file; an unreadable file or bad JSON is one problem.
std::vector<StageProblem> validateStageFile(const std::string& path);
