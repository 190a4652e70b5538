// The built-in table of stage definitions, read once from assets/stages/stages.json (a JSON list of
// stage records in the form of StageRecord.h). Lookups by id hand out copies or read-only rows.
// A file that is missing or broken leaves the table empty with one error line; it never throws.
#pragma once

#include "StageRecord.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

class StageTable {
public:
    /// An empty table.
    StageTable() = default;

    /// Where the game's table lives, relative to the asset folders.
    static constexpr const char* kAssetName = "stages/stages.json";

    /// Loads the game's table from the asset folders; false (empty table, error logged) when broken.
    bool loadDefault();
    /// Loads a table file; false (empty table, error logged) when it is missing or broken.
    bool loadFromFile(const std::string& path);
    /// Loads a table from JSON text; `origin` names it in the error line.
    bool loadFromText(const std::string& text, const std::string& origin = "stage table");
    /// Loads a table from a parsed JSON list of records.
    bool loadFromJson(const nlohmann::json& list, const std::string& origin = "stage table");

    /// A deep copy of the record of `id`, or nothing when the table has no such stage.
    std::optional<StageRecord> stageInfoForId(int id) const;
    /// The record of `id` itself (read only), or null.
    const StageRecord* find(int id) const;
    /// Whether the table has a record for `id`.
    bool hasStage(int id) const { return m_byId.count(id) != 0; }
    /// How many stages the table holds (the map makes one button per id from 1 to this).
    int getStageTotalCount() const { return static_cast<int>(m_records.size()); }

    /// The stage's game mode; Assert fails with "_stageId didn't exits~" for an unknown id.
    const std::string& getGameModeByStageId(int id) const;
    /// Types of the target rows whose amount is not 0, in row order; Assert fails for an unknown id.
    std::vector<int> getMissionFriutByStageId(int id) const;
    /// Those target rows themselves, in row order (read only); Assert fails for an unknown id.
    std::vector<const ItemTarget*> getMissionFriutArrayByStageId(int id) const;

    /// Every record, in id order.
    const std::vector<StageRecord>& records() const { return m_records; }
    /// Why the last load failed (empty after a good load).
    const std::string& lastError() const { return m_lastError; }

private:
    bool fail(const std::string& origin, const std::string& why);
    const StageRecord& require(int id) const;

    std::vector<StageRecord> m_records;  // sorted by id
    std::map<int, std::size_t> m_byId;   // id -> index into m_records
    std::string m_lastError;
};
