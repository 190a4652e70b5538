/*
 * Loads the list of stage records into memory and answers lookups by stage id. The loaders form a
 * chain from asset name to file, text and parsed JSON, and an error at any link ends in fail, so
 * the table is either complete or empty. Lookups go through m_byId to an index in the sorted
 * m_records, and the rows they hand out point into that vector until the next load.
 */
#include "StageTable.h"

#include "Logging.h"

#include <engine/Assets.h>
#include <engine/FileSystem.h>
#include <engine/Log.h>

#include <nlohmann/json.hpp>

#include <algorithm>

namespace {
constexpr const char* kUnknownStage = "_stageId didn't exits~";
}

// Drops a table loaded earlier as well, so no old stages remain after a failed load. Returns false
// so that a loader can report and leave in one statement.
bool StageTable::fail(const std::string& origin, const std::string& why) {
    m_records.clear();
    m_byId.clear();
    m_lastError = origin + ": " + why;
    engine::logError("stage table not loaded, no stages available: ", m_lastError);
    return false;
}

bool StageTable::loadDefault() {
    auto path = engine::assets::find(kAssetName);
    if (!path) return fail(kAssetName, "not found in any asset folder");
    return loadFromFile(path->string());
}

bool StageTable::loadFromFile(const std::string& path) {
    auto text = engine::FileSystem::readFile(path);
    if (!text) return fail(path, "cannot be read");
    return loadFromText(*text, path);
}

bool StageTable::loadFromText(const std::string& text, const std::string& origin) {
    nlohmann::json j = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
    if (j.is_discarded()) return fail(origin, "not valid JSON");
    return loadFromJson(j, origin);
}

bool StageTable::loadFromJson(const nlohmann::json& list, const std::string& origin) {
    if (!list.is_array()) return fail(origin, "must be a list of stage records");
    // Built-in data: one bad record means the file is broken, so nothing of it is trusted.
    std::vector<StageRecord> records;
    records.reserve(list.size());
    for (std::size_t i = 0; i < list.size(); ++i) {
        std::string why;
        auto record = tryStageRecordFromJson(list[i], &why);
        if (!record) return fail(origin, "entry " + std::to_string(i) + ": " + why);
        if (record->id < 1) return fail(origin, "entry " + std::to_string(i) + ": id must be 1 or more");
        records.push_back(std::move(*record));
    }
    // Sorting must come before the index is built, because byId stores positions in the sorted
    // vector.
    std::stable_sort(records.begin(), records.end(),
                     [](const StageRecord& a, const StageRecord& b) { return a.id < b.id; });
    std::map<int, std::size_t> byId;
    for (std::size_t i = 0; i < records.size(); ++i) {
        // emplace refuses a key it already holds, which is how a duplicate id shows. Gaps between
        // ids are accepted here.
        if (!byId.emplace(records[i].id, i).second)
            return fail(origin, "stage " + std::to_string(records[i].id) + " appears twice");
    }
    m_records = std::move(records);
    m_byId = std::move(byId);
    m_lastError.clear();
    return true;
}

const StageRecord* StageTable::find(int id) const {
    auto it = m_byId.find(id);
    return it == m_byId.end() ? nullptr : &m_records[it->second];
}

std::optional<StageRecord> StageTable::stageInfoForId(int id) const {
    if (const StageRecord* r = find(id)) return *r;  // the record holds only values: a copy is deep
    return std::nullopt;
}

const StageRecord& StageTable::require(int id) const {
    const StageRecord* r = find(id);
    Assert(r != nullptr, kUnknownStage);
    return *r;
}

const std::string& StageTable::getGameModeByStageId(int id) const { return require(id).level.gameMode; }

// Rows with amount 0, type 3 and amount 10, type 5 give just {5}.
std::vector<int> StageTable::getMissionFriutByStageId(int id) const {
    std::vector<int> types;
    for (const ItemTarget& t : require(id).level.itemTargets)
        if (t.amount != 0) types.push_back(t.type);
    return types;
}

// The pointers refer to rows inside the table, so they must not be kept across another load.
std::vector<const ItemTarget*> StageTable::getMissionFriutArrayByStageId(int id) const {
    std::vector<const ItemTarget*> rows;
    for (const ItemTarget& t : require(id).level.itemTargets)
        if (t.amount != 0) rows.push_back(&t);
    return rows;
}
