/*
 * Turns the JSON of one stage into a StageRecord and back. Reading goes down from
 * stageRecordFromJson through readLevel to the row readers, each handing on a path text so that an
 * error can name its field. The first bad field throws through fail, so no partly filled record
 * gets out; the two try functions turn that into an empty answer with a reason. The writer leaves
 * out some empty or zero fields, which the reader fills with the same defaults.
 */
#include "StageRecord.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdint>

using nlohmann::json;

namespace {

constexpr std::size_t kBoardCells = 64;

// Being noreturn lets member and wholeNumber end in a call to it without a return value.
[[noreturn]] void fail(const std::string& path, const std::string& what) {
    throw StageRecordError("stage record: " + path + " " + what);
}

// Callers check with record() first that obj is an object. A null value counts as present here and
// fails in the type check that follows. The reference points into obj, so it lasts no longer than
// the document.
const json& member(const json& obj, const std::string& path, const char* key) {
    auto it = obj.find(key);
    if (it == obj.end()) fail(path + "." + key, "is missing");
    return *it;
}

// Null is treated like an absent field, so the caller's default stays in place.
const json* optionalMember(const json& obj, const char* key) {
    auto it = obj.find(key);
    if (it == obj.end() || it->is_null()) return nullptr;
    return &*it;
}

// The unsigned test must come first, because is_number_integer is also true for unsigned values
// and reading those as int64_t could wrap.
int wholeNumber(const json& v, const std::string& path) {
    // Accept 5 and 5.0 alike (hand-edited files), never 5.5. Every range is checked before a
    // conversion: an unsigned above 2^63 or a double like 1e300 must not wrap or overflow.
    if (v.is_number_unsigned()) {
        const auto n = v.get<uint64_t>();
        if (n > static_cast<uint64_t>(INT32_MAX)) fail(path, "is out of range");
        return static_cast<int>(n);
    }
    if (v.is_number_integer()) {
        const auto n = v.get<int64_t>();
        if (n < INT32_MIN || n > INT32_MAX) fail(path, "is out of range");
        return static_cast<int>(n);
    }
    if (v.is_number_float()) {
        const double d = v.get<double>();
        // Infinity equals its own floor, so the whole number test alone would let it through.
        if (!std::isfinite(d) || std::floor(d) != d) fail(path, "must be a whole number");
        // Both int limits are exact as doubles, so the comparison is exact and the cast below
        // cannot overflow.
        if (d < static_cast<double>(INT32_MIN) || d > static_cast<double>(INT32_MAX)) fail(path, "is out of range");
        return static_cast<int>(d);
    }
    fail(path, "must be a whole number");
}

std::string text(const json& v, const std::string& path) {
    if (!v.is_string()) fail(path, "must be a string");
    return v.get<std::string>();
}

// Returns its argument, so a check can wrap a lookup in one expression; record does the same.
const json& list(const json& v, const std::string& path) {
    if (!v.is_array()) fail(path, "must be a list");
    return v;
}

const json& record(const json& v, const std::string& path) {
    if (!v.is_object()) fail(path, "must be a record");
    return v;
}

// Indexes in messages count from 0: the third code of the first cell is level.boardState[0][2].
std::string at(const std::string& path, std::size_t i) { return path + "[" + std::to_string(i) + "]"; }

SpawnableItem readSpawnable(const json& v, const std::string& path) {
    record(v, path);
    SpawnableItem s;
    s.type = wholeNumber(member(v, path, "type"), path + ".type");
    s.weight = wholeNumber(member(v, path, "weight"), path + ".weight");
    if (s.weight <= 0) fail(path + ".weight", "must be above 0");
    if (const json* m = optionalMember(v, "maxOnBoard")) s.maxOnBoard = wholeNumber(*m, path + ".maxOnBoard");
    // Runs for an absent field too; the default 0, meaning no cap, passes.
    if (s.maxOnBoard < 0) fail(path + ".maxOnBoard", "must not be negative");
    if (const json* m = optionalMember(v, "minOnBoard")) s.minOnBoard = wholeNumber(*m, path + ".minOnBoard");
    return s;
}

ItemTarget readTarget(const json& v, const std::string& path) {
    record(v, path);
    ItemTarget t;
    t.amount = wholeNumber(member(v, path, "amount"), path + ".amount");
    if (t.amount < 0) fail(path + ".amount", "must not be negative");
    t.type = wholeNumber(member(v, path, "type"), path + ".type");
    return t;
}

// Both lists may be absent and then stay empty, so {} is a valid configuration.
GameModeConfiguration readConfiguration(const json& v, const std::string& path) {
    record(v, path);
    GameModeConfiguration c;
    if (const json* rows = optionalMember(v, "levelSoftCurrencyInfos")) {
        const std::string p = path + ".levelSoftCurrencyInfos";
        list(*rows, p);
        for (std::size_t i = 0; i < rows->size(); ++i) {
            const json& row = record((*rows)[i], at(p, i));
            SoftCurrencyInfo info;
            info.id = text(member(row, at(p, i), "id"), at(p, i) + ".id");
            info.input = wholeNumber(member(row, at(p, i), "input"), at(p, i) + ".input");
            info.multiplier = wholeNumber(member(row, at(p, i), "multiplier"), at(p, i) + ".multiplier");
            c.levelSoftCurrencyInfos.push_back(std::move(info));
        }
    }
    if (const json* outs = optionalMember(v, "outputs")) {
        const std::string p = path + ".outputs";
        list(*outs, p);
        for (std::size_t i = 0; i < outs->size(); ++i)
            c.outputs.push_back(wholeNumber((*outs)[i], at(p, i)));
    }
    return c;
}

StageLevel readLevel(const json& v, const std::string& path) {
    record(v, path);
    StageLevel l;
    l.gameMode = text(member(v, path, "gameMode"), path + ".gameMode");

    l.numberOfTurns = wholeNumber(member(v, path, "numberOfTurns"), path + ".numberOfTurns");
    if (l.numberOfTurns <= 0) fail(path + ".numberOfTurns", "must be above 0");

    {
        const std::string p = path + ".starlevel";
        const json& stars = list(member(v, path, "starlevel"), p);
        // Must come before the ascending check, which reads indexes 0 to 2 directly.
        if (stars.size() != 3) fail(p, "must hold exactly 3 numbers");
        for (std::size_t i = 0; i < stars.size(); ++i)
            l.starlevel.push_back(wholeNumber(stars[i], at(p, i)));
        // Equal neighbours pass: 30, 60, 60 is accepted and 30, 60, 50 is refused.
        if (l.starlevel[0] > l.starlevel[1] || l.starlevel[1] > l.starlevel[2]) fail(p, "must be ascending");
    }

    if (const json* conf = optionalMember(v, "gameModeConfiguration"))
        l.gameModeConfiguration = readConfiguration(*conf, path + ".gameModeConfiguration");

    {
        const std::string p = path + ".spawnableItems";
        const json& rows = list(member(v, path, "spawnableItems"), p);
        for (std::size_t i = 0; i < rows.size(); ++i)
            l.spawnableItems.push_back(readSpawnable(rows[i], at(p, i)));
    }

    {
        const std::string p = path + ".boardState";
        const json& cells = list(member(v, path, "boardState"), p);
        // Index 0 holds cell 1, so a list of any other length would leave cells undefined or
        // surplus. A single cell may have an empty code list.
        if (cells.size() != kBoardCells)
            fail(p, "must hold exactly 64 cell lists, not " + std::to_string(cells.size()));
        l.boardState.reserve(kBoardCells);
        for (std::size_t i = 0; i < cells.size(); ++i) {
            const json& codes = list(cells[i], at(p, i));
            std::vector<int> cell;
            for (std::size_t k = 0; k < codes.size(); ++k)
                cell.push_back(wholeNumber(codes[k], at(at(p, i), k)));
            l.boardState.push_back(std::move(cell));
        }
    }

    // Entries are kept as JSON text without checking their shape, so any value is accepted and
    // StageLevel needs no JSON type.
    if (const json* tunnels = optionalMember(v, "tunnels")) {
        list(*tunnels, path + ".tunnels");
        for (const json& t : *tunnels)
            l.tunnels.push_back(t.dump());
    }

    {
        const std::string p = path + ".itemTargets";
        const json& rows = list(member(v, path, "itemTargets"), p);
        for (std::size_t i = 0; i < rows.size(); ++i)
            l.itemTargets.push_back(readTarget(rows[i], at(p, i)));
    }

    // An absent stealType or contextualBooster stays an empty optional, while an absent
    // suggestedBooster becomes an empty string.
    if (const json* steal = optionalMember(v, "stealType")) l.stealType = text(*steal, path + ".stealType");
    if (const json* s = optionalMember(v, "suggestedBooster"))
        l.suggestedBooster = text(*s, path + ".suggestedBooster");
    if (const json* c = optionalMember(v, "contextualBooster"))
        l.contextualBooster = text(*c, path + ".contextualBooster");
    return l;
}

}  // namespace

StageRecord stageRecordFromJson(const json& j) {
    const std::string path = "record";
    record(j, path);
    StageRecord r;
    // The path restarts at the field: a missing id is reported as record.id, an id of the wrong
    // kind as id.
    r.id = wholeNumber(member(j, path, "id"), "id");
    r.level = readLevel(member(j, path, "level"), "level");
    return r;
}

// Catches std::exception, so errors thrown by the JSON library are reported like a
// StageRecordError. On success error is left untouched.
std::optional<StageRecord> tryStageRecordFromJson(const json& j, std::string* error) {
    try {
        return stageRecordFromJson(j);
    } catch (const std::exception& e) {
        if (error) *error = e.what();
        return std::nullopt;
    }
}

std::optional<StageRecord> tryStageRecordFromText(const std::string& textIn, std::string* error) {
    // With exceptions off, a syntax error gives a discarded value, which has to be tested before
    // any field is read.
    json j = json::parse(textIn, nullptr, /*allow_exceptions=*/false);
    if (j.is_discarded()) {
        if (error) *error = "stage record: not valid JSON";
        return std::nullopt;
    }
    return tryStageRecordFromJson(j, error);
}

// Takes the record as it is, without the reader's range checks.
json stageRecordToJson(const StageRecord& r) {
    const StageLevel& l = r.level;
    json level;
    level["gameMode"] = l.gameMode;
    level["numberOfTurns"] = l.numberOfTurns;
    level["starlevel"] = l.starlevel;

    // Starts as an object so that a configuration without rows or outputs is written as {} and not
    // as null.
    json conf = json::object();
    if (!l.gameModeConfiguration.levelSoftCurrencyInfos.empty()) {
        json rows = json::array();
        for (const auto& info : l.gameModeConfiguration.levelSoftCurrencyInfos)
            rows.push_back({{"id", info.id}, {"input", info.input}, {"multiplier", info.multiplier}});
        conf["levelSoftCurrencyInfos"] = rows;
    }
    if (!l.gameModeConfiguration.outputs.empty()) conf["outputs"] = l.gameModeConfiguration.outputs;
    level["gameModeConfiguration"] = conf;

    // Starting from an array matters for a stage without rows: the reader demands a list here, and
    // a default json value would be written as null. The same holds for itemTargets below.
    json spawn = json::array();
    for (const auto& s : l.spawnableItems) {
        json row{{"type", s.type}, {"weight", s.weight}};
        // Zero is the reader's default for both limits, so leaving it out reads back the same.
        if (s.maxOnBoard != 0) row["maxOnBoard"] = s.maxOnBoard;
        if (s.minOnBoard != 0) row["minOnBoard"] = s.minOnBoard;
        spawn.push_back(row);
    }
    level["spawnableItems"] = spawn;
    level["boardState"] = l.boardState;

    json tunnels = json::array();
    for (const auto& t : l.tunnels)
        tunnels.push_back(json::parse(t, nullptr, false));
    level["tunnels"] = tunnels;

    json targets = json::array();
    for (const auto& t : l.itemTargets)
        targets.push_back({{"amount", t.amount}, {"type", t.type}});
    level["itemTargets"] = targets;

    // The two optionals are written only when set, which keeps an absent field distinct from an
    // empty string. suggestedBooster has no such distinction and is always written.
    if (l.stealType) level["stealType"] = *l.stealType;
    level["suggestedBooster"] = l.suggestedBooster;
    if (l.contextualBooster) level["contextualBooster"] = *l.contextualBooster;
    return json{{"id", r.id}, {"level", level}};
}
