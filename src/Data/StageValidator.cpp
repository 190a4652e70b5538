/*
 * Turns raw stage JSON into a list of problems, from the whole file down to one field.
 * checkStageFile parses the text, checkStageTableJson walks the list and checks ids across
 * records, and checkStageJson runs a FormChecker over each single record. Only a record whose form
 * is sound is parsed into a StageRecord and handed to the optional content check, so that check
 * can count on valid types and ranges. Problems are collected rather than thrown, so one run
 * reports as many as it can. The fixed lists of tutorial stages and taught steps are kept here
 * too.
 */
#include "StageValidator.h"

#include "Constants.h"

#include <engine/FileSystem.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <map>
#include <optional>
#include <set>
#include <sstream>

using nlohmann::json;

namespace StageVocabulary {

bool isTerrainCode(int c) {
    return c == Constants::TERRAIN_ICE || c == Constants::TERRAIN_BLOCK || c == Constants::TERRAIN_EXIT ||
           c == Constants::TERRAIN_LAWN || c == Constants::TERRAIN_DIRT;
}
// The dinosaur eggs are tested as a range, so their constants must stay consecutive, from the
// grass egg up to the broken egg.
bool isStartEggCode(int c) {
    return c == Constants::chickenEgg || c == Constants::chickenBrokenEgg ||
           (c >= Constants::dinosaurGrassEgg && c <= Constants::dinosaurBrokenEgg);
}
// Wider than isSpawnType: random, flowers and pails may stand on the board at the start, but no
// spawn row may give them.
bool isPieceCode(int c) {
    return c == Constants::GOODSTYPE_RADOM || (c >= 1 && c <= 12) || c == Constants::GOODSTYPE_FLOWERS ||
           c == Constants::GOODSTYPE_PAIL || isStartEggCode(c);
}
bool isSpawnType(int c) { return (c >= 1 && c <= 12) || isStartEggCode(c); }
// Only 1 to 6 count as fruit targets, while pieces and spawns may use 1 to 12.
bool isTargetType(int c) {
    return (c >= 1 && c <= 6) || c == Constants::GOODSTYPE_FLOWERS || c == Constants::chicken ||
           c == Constants::dinosaur;
}

// The form checks ask only that a booster field is a string; they do not look names up in this
// set. "None" is a listed name, so a record without a suggestion still has a value to write.
const std::set<std::string>& boosterNames() {
    static const std::set<std::string> names{"PlusOne", "Shovel",  "Cart",      "MagicWand", "CleanFruit",
                                             "Evolution", "FiveMoves", "Bomb", "None"};
    return names;
}

}  // namespace StageVocabulary

namespace {

using namespace StageVocabulary;

constexpr int kCells = 64;

// ------------------------------------------------------------------------------------------------
// Form checks on the JSON of one record

class FormChecker {
public:
    // Problems are appended to the caller's list, which must outlive the checker. Success is
    // tracked in m_ok and not by the list's size, so a list that already holds entries does no
    // harm.
    FormChecker(int id, std::vector<StageProblem>& out) : m_id(id), m_out(out) {}

    bool ok() const { return m_ok; }

    // A missing or bad id does not stop the check: the level is still examined, so both kinds of
    // problem show up in one run. Only a record that is no object, or has no level, ends it early.
    void record(const json& j) {
        if (!j.is_object()) {
            problem("record", "must be a JSON object");
            return;
        }
        allowOnly(j, "record", {"id", "level"});
        if (!j.contains("id")) problem("id", "is missing");
        else wholeNumber(j["id"], "id", 1, StageSchedule::kStageCount);
        if (!j.contains("level")) {
            problem("level", "is missing");
            return;
        }
        level(j["level"]);
    }

private:
    // The single way to report: it also clears m_ok, which keeps the record from being parsed by
    // checkStageJson.
    void problem(const std::string& field, const std::string& message) {
        m_ok = false;
        m_out.push_back({m_id, field, message});
    }

    // Unknown keys are errors, not ignored. That is how a misspelled optional field is noticed,
    // since nothing else would report it as missing.
    void allowOnly(const json& obj, const std::string& path, std::initializer_list<const char*> keys) {
        for (auto it = obj.begin(); it != obj.end(); ++it) {
            if (std::none_of(keys.begin(), keys.end(), [&](const char* k) { return it.key() == k; }))
                problem(path + "." + it.key(), "is not a field of this record");
        }
    }

    // True means the value is an integer within lo to hi, both included, so callers may use
    // get<int>() after it. A value written as 30.0 is a floating-point number in JSON terms and is
    // refused here.
    bool wholeNumber(const json& v, const std::string& path, long long lo, long long hi) {
        if (!v.is_number_integer()) {
            problem(path, "must be a whole number");
            return false;
        }
        if (!jsonIntegerIn(v, lo, hi)) {
            problem(path, "must be " + std::to_string(lo) + " to " + std::to_string(hi) + ", not " + v.dump());
            return false;
        }
        return true;
    }

    bool text(const json& v, const std::string& path) {
        if (!v.is_string()) {
            problem(path, "must be a string");
            return false;
        }
        return true;
    }

    // Null tells the caller to skip the field, whether it is absent or of the wrong type; the
    // problem, if there is one, is already reported. An optional list may be absent, but when
    // present it must still be a list. The pointer refers into obj and owns nothing.
    const json* list(const json& obj, const std::string& path, const char* key, bool required = true) {
        auto it = obj.find(key);
        if (it == obj.end()) {
            if (required) problem(path + "." + key, "is missing");
            return nullptr;
        }
        if (!it->is_array()) {
            problem(path + "." + key, "must be a list");
            return nullptr;
        }
        return &*it;
    }

    static std::string at(const std::string& path, size_t i) { return path + "[" + std::to_string(i) + "]"; }

    // Each field is checked on its own, so a bad one does not hide the problems of those after it.
    void level(const json& l) {
        const std::string p = "level";
        if (!l.is_object()) {
            problem(p, "must be a JSON object");
            return;
        }
        allowOnly(l, p,
                  {"gameMode", "numberOfTurns", "starlevel", "gameModeConfiguration", "spawnableItems", "boardState",
                   "tunnels", "itemTargets", "stealType", "suggestedBooster", "contextualBooster"});
        if (!l.contains("gameMode")) problem(p + ".gameMode", "is missing");
        else text(l["gameMode"], p + ".gameMode");
        if (!l.contains("numberOfTurns")) problem(p + ".numberOfTurns", "is missing");
        else wholeNumber(l["numberOfTurns"], p + ".numberOfTurns", 1, 99);

        if (const json* stars = list(l, p, "starlevel")) {
            if (stars->size() != 3) problem(p + ".starlevel", "must hold exactly 3 thresholds");
            bool numbers = true;
            // wholeNumber stands before && so that it runs for every threshold; the other way
            // round, the first bad one would silence the rest.
            for (size_t i = 0; i < stars->size(); ++i)
                numbers = wholeNumber((*stars)[i], at(p + ".starlevel", i), 0, 1000) && numbers;
            // Compared only when all thresholds are valid integers, because get<int>() throws on a
            // string or a list. Equal neighbours fail too: 30, 60, 60 is reported at the last
            // pair.
            for (size_t i = 1; numbers && i < stars->size(); ++i)
                if ((*stars)[i - 1].get<int>() >= (*stars)[i].get<int>())
                    problem(p + ".starlevel", "thresholds must be strictly ascending");
        }

        if (!l.contains("gameModeConfiguration")) problem(p + ".gameModeConfiguration", "is missing");
        else configuration(l["gameModeConfiguration"], p + ".gameModeConfiguration");

        if (const json* rows = list(l, p, "spawnableItems")) {
            for (size_t i = 0; i < rows->size(); ++i) {
                const json& row = (*rows)[i];
                const std::string rp = at(p + ".spawnableItems", i);
                if (!row.is_object()) {
                    problem(rp, "must be a JSON object");
                    continue;
                }
                allowOnly(row, rp, {"type", "weight", "maxOnBoard", "minOnBoard"});
                // The vocabulary test runs only after the range test passed, so a wrong type gives
                // one message and get<int>() never meets a non-number.
                if (!row.contains("type")) problem(rp + ".type", "is missing");
                else if (wholeNumber(row["type"], rp + ".type", 0, 999) && !isSpawnType(row["type"].get<int>()))
                    problem(rp + ".type", "type " + std::to_string(row["type"].get<int>()) + " cannot spawn");
                if (!row.contains("weight")) problem(rp + ".weight", "is missing");
                else wholeNumber(row["weight"], rp + ".weight", 1, 10000);
                // Both board limits are optional. The upper bound of maxOnBoard is 6336, far above
                // the 64 cells, while minOnBoard cannot ask for more than the board holds.
                if (row.contains("maxOnBoard")) wholeNumber(row["maxOnBoard"], rp + ".maxOnBoard", 0, 64 * 99);
                if (row.contains("minOnBoard")) wholeNumber(row["minOnBoard"], rp + ".minOnBoard", 0, 64);
            }
        }

        if (const json* cells = list(l, p, "boardState")) {
            // A wrong count does not stop the loop; the cells that are there are still checked.
            // Paths use the index from 0 and messages the cell number from 1, so boardState[35] is
            // reported as cell 36.
            if (cells->size() != kCells)
                problem(p + ".boardState", "must hold exactly 64 cell lists, not " + std::to_string(cells->size()));
            for (size_t i = 0; i < cells->size(); ++i) {
                const json& codes = (*cells)[i];
                const std::string cp = at(p + ".boardState", i);
                if (!codes.is_array()) {
                    problem(cp, "must be a list of codes");
                    continue;
                }
                // A cell needs at least one code; a cell with a random piece says so with code 0
                // instead of an empty list.
                if (codes.empty()) problem(cp, "cell " + std::to_string(i + 1) + ": an empty list has no meaning here");
                // A cell may name several codes, for example terrain together with a piece. Each
                // is judged alone here; whether they fit together is not a question of form.
                for (size_t k = 0; k < codes.size(); ++k) {
                    if (!wholeNumber(codes[k], at(cp, k), 0, 999)) continue;
                    int code = codes[k].get<int>();
                    if (!isTerrainCode(code) && !isPieceCode(code))
                        problem(cp, "cell " + std::to_string(i + 1) + ": code " + std::to_string(code) +
                                        " is not a start code");
                }
            }
        }

        // Tunnels may be left out or given as an empty list; any entry is a problem.
        if (const json* tunnels = list(l, p, "tunnels", /*required=*/false)) {
            if (!tunnels->empty()) problem(p + ".tunnels", "must be empty");
        }

        if (const json* rows = list(l, p, "itemTargets")) {
            for (size_t i = 0; i < rows->size(); ++i) {
                const json& row = (*rows)[i];
                const std::string rp = at(p + ".itemTargets", i);
                if (!row.is_object()) {
                    problem(rp, "must be a JSON object");
                    continue;
                }
                allowOnly(row, rp, {"type", "amount"});
                // An amount of 0 is allowed: such a row is valid but is passed over when
                // StageTable lists a stage's targets.
                if (!row.contains("amount")) problem(rp + ".amount", "is missing");
                else wholeNumber(row["amount"], rp + ".amount", 0, 999);
                if (!row.contains("type")) problem(rp + ".type", "is missing");
                else if (wholeNumber(row["type"], rp + ".type", 0, 999) && !isTargetType(row["type"].get<int>()))
                    problem(rp + ".type", "type " + std::to_string(row["type"].get<int>()) + " is no target kind");
            }
        }

        if (l.contains("stealType")) text(l["stealType"], p + ".stealType");
        if (!l.contains("suggestedBooster")) problem(p + ".suggestedBooster", "is missing");
        else text(l["suggestedBooster"], p + ".suggestedBooster");
        if (l.contains("contextualBooster")) text(l["contextualBooster"], p + ".contextualBooster");
    }

    // Both lists are optional, so an empty object is a valid configuration. Within a soft currency
    // row, however, all three fields are required.
    void configuration(const json& c, const std::string& p) {
        if (!c.is_object()) {
            problem(p, "must be a JSON object");
            return;
        }
        allowOnly(c, p, {"levelSoftCurrencyInfos", "outputs"});
        if (const json* rows = list(c, p, "levelSoftCurrencyInfos", false)) {
            for (size_t i = 0; i < rows->size(); ++i) {
                const json& row = (*rows)[i];
                const std::string rp = at(p + ".levelSoftCurrencyInfos", i);
                if (!row.is_object()) {
                    problem(rp, "must be a JSON object");
                    continue;
                }
                allowOnly(row, rp, {"id", "input", "multiplier"});
                if (!row.contains("id")) problem(rp + ".id", "is missing");
                else text(row["id"], rp + ".id");
                if (!row.contains("input")) problem(rp + ".input", "is missing");
                else wholeNumber(row["input"], rp + ".input", 0, 1000000);
                if (!row.contains("multiplier")) problem(rp + ".multiplier", "is missing");
                else wholeNumber(row["multiplier"], rp + ".multiplier", 0, 100);
            }
        }
        if (const json* outs = list(c, p, "outputs", false)) {
            for (size_t i = 0; i < outs->size(); ++i) wholeNumber((*outs)[i], at(p + ".outputs", i), 0, 1000000);
        }
    }

    int m_id;
    std::vector<StageProblem>& m_out;
    // Goes from true to false and never back, so a checker serves one record only.
    bool m_ok = true;
};

// Reads the id before anything is checked, so that problems can name their stage. It gives 0 when
// the record is no object or its id is missing or no integer; the range is not checked here.
int idOf(const json& record) {
    if (record.is_object()) {
        auto it = record.find("id");
        if (it != record.end() && it->is_number_integer()) return it->get<int>();
    }
    return 0;
}

}  // namespace

// With no stage to name, the line starts with "stage table", and the field "table" is dropped so
// the word does not appear twice: "stage table: stage 5 is missing".
std::string describeStageProblem(const StageProblem& p) {
    std::string s = p.stageId > 0 ? "stage " + std::to_string(p.stageId) : std::string("stage table");
    if (!p.field.empty() && !(p.stageId <= 0 && p.field == "table")) s += " " + p.field;
    return s + ": " + p.message;
}

// Cells are numbered from 1. The two cells of each swap differ by 1 or by 8, which makes them
// neighbours in a row or a column; taps repeat their one cell. The BombSwap row must agree with
// kBombTutorialStage and kBombTutorialCell, as the bomb is expected on its second cell. The boards
// of these stages have to keep fitting the steps when either is edited.
const std::vector<TaughtStep>& taughtSteps() {
    using A = TaughtAction;
    using L = TaughtLesson;
    static const std::vector<TaughtStep> steps{
        {1, 1, A::Swap, 52, 51, L::Three},
        {1, 2, A::Swap, 46, 47, L::Four},
        {2, 2, A::ShovelTap, 36, 36, L::FiveAfter},
        {3, 2, A::CartTap, 11, 11, L::None},
        {3, 4, A::Swap, 45, 37, L::Cross},
        {5, 2, A::WandTap, 35, 35, L::None},
        {6, 1, A::BombSwap, 37, 36, L::None},
        {12, 1, A::Swap, 39, 38, L::FlowerBeside},
        {74, 1, A::Swap, 29, 37, L::LawnCleans},
        {158, 1, A::Swap, 6, 5, L::DirtSoils},
    };
    return steps;
}

// Holds every stage of taughtSteps and also 4, 27, 32, 58, 71 and 138, whose tutorials name no
// cells there. A stage that gains a taught step must be listed here as well.
const std::vector<int>& tutorialStages() {
    static const std::vector<int> stages{1, 2, 3, 4, 5, 6, 12, 27, 32, 58, 71, 74, 138, 158};
    return stages;
}

std::vector<StageProblem> checkStageJson(const json& record, const StageContentCheck& content) {
    std::vector<StageProblem> out;
    FormChecker form(idOf(record), out);
    form.record(record);
    // The content check would work on a half-understood stage otherwise, so form problems are
    // returned alone.
    if (!form.ok()) return out;
    std::string why;
    auto parsed = tryStageRecordFromJson(record, &why);
    // Parsing can still refuse a record that passed the form checks; its reason then becomes a
    // problem of the whole record.
    if (!parsed) {
        out.push_back({idOf(record), "record", why});
        return out;
    }
    // An empty std::function counts as false, which is how a caller asks for the form checks
    // alone.
    if (content) {
        auto found = content(*parsed);
        out.insert(out.end(), found.begin(), found.end());
    }
    return out;
}

std::vector<StageProblem> checkStageTableJson(const json& table, const StageContentCheck& content) {
    std::vector<StageProblem> out;
    if (!table.is_array()) {
        out.push_back({0, "table", "must be a JSON list of stage records"});
        return out;
    }
    std::map<int, int> seen;
    int previous = 0;
    for (size_t i = 0; i < table.size(); ++i) {
        auto problems = checkStageJson(table[i], content);
        out.insert(out.end(), problems.begin(), problems.end());
        int id = idOf(table[i]);
        // Records without a usable id take no part in the id checks; their own form problem is
        // already in the list, and the stage they were meant to be shows up as missing below.
        if (id <= 0) continue;
        // Testing for exactly 2 reports a repeated id once, however often it occurs.
        if (++seen[id] == 2) out.push_back({id, "id", "appears more than once"});
        if (id < previous) out.push_back({id, "id", "the table must list stages in id order"});
        // Keeps the highest id so far. With 1, 2, 5, 3, 4 both 3 and 4 are reported, as each comes
        // after 5. An equal id is no order problem, only a duplicate.
        previous = std::max(previous, id);
    }
    // Runs over the expected ids and not over those seen, so an empty list gives one problem for
    // each of the 160 stages.
    for (int id = 1; id <= StageSchedule::kStageCount; ++id)
        if (!seen.count(id)) out.push_back({0, "table", "stage " + std::to_string(id) + " is missing"});
    return out;
}

std::vector<StageProblem> checkStageFile(const std::string& path, const StageContentCheck& content) {
    auto text = engine::FileSystem::readFile(path);
    if (!text) return {{0, "file", path + " cannot be read"}};
    // With exceptions off, bad text gives a discarded value instead of a throw, and the next line
    // turns that into a problem.
    json j = json::parse(*text, nullptr, /*allow_exceptions=*/false);
    if (j.is_discarded()) return {{0, "file", path + " is not valid JSON"}};
    return checkStageTableJson(j, content);
}
