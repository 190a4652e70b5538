// The read-only definition of one stage (mode, moves, stars, spawn weights, the 64 start cells,
// targets) and the reader of one record from JSON. Plain C++, no engine: the board model uses it.
#pragma once

#include <nlohmann/json_fwd.hpp>

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

/// A piece kind that fills the board at start and refills it, with its share of the draw.
struct SpawnableItem {
    int type = 0;        // piece code
    int weight = 0;      // share of the weighted draw, above 0
    int maxOnBoard = 0;  // cap on pieces of this kind that ever entered the board; 0 means none
    int minOnBoard = 0;  // carried, never read
};

/// One target row: `amount` units of piece `type`; amount 0 means the row is ignored.
struct ItemTarget {
    int amount = 0;
    int type = 0;
};

/// A row of a boss stage's `levelSoftCurrencyInfos`: bean price of a bonus level.
struct SoftCurrencyInfo {
    std::string id;
    int input = 0;
    int multiplier = 0;
};

/// `gameModeConfiguration`: the bonus price rows on boss stages, `outputs` on the others.
struct GameModeConfiguration {
    std::vector<SoftCurrencyInfo> levelSoftCurrencyInfos;
    std::vector<int> outputs;
};

/// The `level` description of a stage.
struct StageLevel {
    std::string gameMode;        // "plovenda_classic", "plovenda_boss" or "plovenda_collection"
    int numberOfTurns = 0;       // move limit, above 0
    std::vector<int> starlevel;  // three ascending thresholds in percent
    GameModeConfiguration gameModeConfiguration;
    std::vector<SpawnableItem> spawnableItems;
    std::vector<std::vector<int>> boardState;  // 64 code lists, cell 1 (top left) to 64
    std::vector<std::string> tunnels;          // each entry kept as JSON text; never read
    std::vector<ItemTarget> itemTargets;
    std::optional<std::string> stealType;          // "rabbit" turns the pig thief on
    std::string suggestedBooster;                  // never read
    std::optional<std::string> contextualBooster;  // never read
};

/// One stage definition: its id and level.
struct StageRecord {
    int id = 0;
    StageLevel level;
};

/// Thrown by stageRecordFromJson; the message names the field that is wrong.
class StageRecordError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// Reads one record; throws StageRecordError naming the first bad field.
StageRecord stageRecordFromJson(const nlohmann::json& j);
/// Reads one record; on a bad record answers nothing and puts the reason in `error` when given.
std::optional<StageRecord> tryStageRecordFromJson(const nlohmann::json& j, std::string* error = nullptr);
/// Parses JSON text and reads one record; bad JSON or a bad record answers nothing with a reason.
std::optional<StageRecord> tryStageRecordFromText(const std::string& text, std::string* error = nullptr);
/// Writes a record back in the same form the reader takes.
nlohmann::json stageRecordToJson(const StageRecord& record);

/// True when a JSON value (of any nlohmann flavour) is an integer within [lo, hi], compared at its
/// own width: an unsigned above 2^63 never reads as a negative number, nor any as a cut-down one.
template <class Json>
bool jsonIntegerIn(const Json& v, long long lo, long long hi) {
    if (v.is_number_unsigned()) {
        const auto u = v.template get<unsigned long long>();
        return hi >= 0 && u <= static_cast<unsigned long long>(hi) && (lo <= 0 || u >= static_cast<unsigned long long>(lo));
    }
    if (!v.is_number_integer()) return false;
    const auto n = v.template get<long long>();
    return n >= lo && n <= hi;
}
