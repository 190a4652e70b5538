// plovenda-harness: runs the board model outside the game, reading and writing JSON. Commands:
// build a stage's board from a seed, print it, find its matches, resolve a swap through removal,
// counts, gravity and refill, list its moves and hints, plan a shuffle; dump a JSON value as the
// game's tree dump, print a grid, check the stage table. See docs/harness.md.
#include "BoardLog.h"
#include "BoardModel.h"
#include "BoardProps.h"
#include "BoardSimulator.h"
#include "DriverGame.h"
#include "LabGame.h"
#include "EliminateLogic.h"
#include "FriuteEliminate.h"
#include "GameScreen.h"
#include "HarnessConsole.h"
#include "NullBoardAnimationLayer.h"
#include "StageRecord.h"
#include "StageTable.h"
#include "StageBoardHost.h"
#include "StagePropActions.h"
#include "StageRules.h"
#include "Settings.h"
#include "engine/Assets.h"
#include "engine/Director.h"
#include "engine/FileSystem.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iomanip>
#include <iostream>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

using json = nlohmann::ordered_json;

namespace {

// Input files get the save reader's limits: 4 MiB and 32 levels of nesting (deeper JSON would
// overflow the stack of the recursive walks of dump and grid).
constexpr size_t kMaxInputBytes = Settings::kMaxSaveFileBytes;
constexpr int kMaxInputDepth = Settings::kMaxSaveDepth;
// Upper bound that parseOptions puts on --auto, so a mistyped count is refused before any game is
// made.
constexpr int kMaxAutoTurns = 10000;

const char* const kUsage =
    "usage: plovenda-harness COMMAND [options]\n"
    "  build   --stages FILE --stage N [--seed S]        the stage's start board as JSON\n"
    "  print   (--board FILE | --stages FILE --stage N [--seed S])   the board as a grid\n"
    "  find    --board FILE                               the match groups of the board\n"
    "  resolve --board FILE --swap A B [--seed S] [--bonus L]   a swap through the whole turn\n"
    "  moves   --board FILE                               possible swaps and the hint list\n"
    "  shuffle --board FILE [--seed S]                    a shuffle plan and the board after it\n"
    "  play    --stage N [--stages FILE] [--seed S] (--swap A B | --prop TYPE CELL ok|no)... [--auto K]\n"
    "          [--pick P] [--json] [--times]\n"
    "          whole turns through the real turn driver, headless: the given swaps and props in order\n"
    "          (a prop of 101, 203 or 205 aims at CELL, the others take 0), then K turns of the first\n"
    "          swap that makes a line (--pick random:R: a random one); the board and tallies after\n"
    "          each (--json: one JSON line each); --shots DIR saves a picture 0.3 s into each turn and\n"
    "          one when it is over; --times adds the game seconds each turn took to come to rest\n"
    "  sim     the same options but --shots and --times: the same game on the simulator\n"
    "  bot     --stage N[..M] --seeds A..B --player P [--stages FILE] [--jobs J] [--tutorial] [--json]\n"
    "          games of a bot (random, greedy or planner) on the simulator, one per seed: win rate,\n"
    "          moves used and target reach per stage; --tutorial plays the lesson first\n"
    "  dump    FILE [--name N] [--depth D]                a JSON value as the game's tree dump\n"
    "  grid    FILE                                       a JSON list of rows through print2_DArray\n"
    "  validate-stages [FILE]                             checks a stage table (default: the game's)\n"
    "A board FILE of '-' is read from standard input.\n";

// Thrown when the command line itself is at fault. main answers it with the usage text and exit
// code 2, so it must not be used for bad file contents, which get a plain message and exit code 1.
struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};
// Thrown when the command line was understood but a file, board, stage or swap cannot be used. It
// shares its base class with UsageError but neither derives from the other, so main can tell the
// two apart by type.
struct InputError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// --- options ----------------------------------------------------------------------------------

/// One step of play: a swap of two cells, or a prop used (ok) or refused (no) at a cell.
struct PlayStep {
    // Decides how a and b are read: as two cells when false, as a prop type and a cell when true.
    bool prop = false;
    int a = 0;  // swap: the first cell; prop: its type
    int b = 0;  // swap: the second cell; prop: its cell
    // Meaningful for props; a swap step stores false here and playGame does not look at it.
    bool ok = false;
};

// The parsed command line, filled by parseOptions and passed on by const reference. Defaults here
// are what a command sees when its option is absent. The optional fields separate "not given" from
// a given value, which lets needBoard, stageOf and buildStageBoard complain about a missing one.
struct Options {
    std::string command;
    std::optional<std::string> stages;
    std::optional<int> stage;
    std::optional<std::string> board;
    std::uint64_t seed = 1;
    int bonus = 0;
    // The last --swap given, which is the one resolve plays; earlier ones are overwritten here but
    // stay in swaps and steps.
    std::optional<std::pair<int, int>> swap;
    // playGame uses this list just to check that the cells are neighbours before the first turn;
    // the turns themselves are played from steps, which also keeps the props in their place
    // between swaps.
    std::vector<std::pair<int, int>> swaps;  // every --swap, in order (play)
    std::vector<PlayStep> steps;             // every --swap and --prop, in order (play, sim)
    int autoTurns = 0;
    std::optional<std::string> shots;  // play: a folder for pictures of each turn
    bool json = false;                 // play, sim: one JSON line per turn
    bool times = false;                // play: how long each turn took to come to rest
    bool pickRandom = false;           // play, sim: --auto picks a random legal swap
    // Seeds a generator of its own in playGame, separate from the board's seed, so the choice of
    // swaps can vary while the board's seed stays the same.
    std::uint64_t pickSeed = 1;
    // bot: the stages, seeds, player and worker threads
    std::vector<int> stageIds;  // bot: every stage asked for, in order
    // Both ends are included: the defaults 1 and 100 mean 100 games for each stage.
    std::uint64_t seedFirst = 1, seedLast = 100;
    std::string player = "greedy";
    int jobs = 1;
    bool tutorial = false;
    std::vector<std::string> files;  // the positional FILE of dump, grid and validate-stages
    std::string name = "<var>";
    int depth = 99;
};

// The commands that accept a positional argument. For other commands parseOptions reports a bare
// word as an unknown option.
bool takesFile(const std::string& command) {
    return command == "dump" || command == "grid" || command == "validate-stages";
}

// A whole number in int's range, written plainly (no blanks, no "+"): anything else is refused,
// never cut down to fit.
int parseInt(const std::string& flag, const std::string& text) {
    int v = 0;
    // from_chars stops at the first character it cannot use, so success alone is not enough: "12x"
    // parses as 12 with end left on the x, and the comparison with the end of the text refuses it.
    // A number too big for int comes back in ec. A leading minus is accepted here, so callers
    // check the range themselves.
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size())
        throw UsageError(flag + " needs a whole number, not '" + text + "'");
    return v;
}

std::uint64_t parseSeed(const std::string& text) {
    std::uint64_t v = 0;
    // Parsing into an unsigned type makes from_chars reject a leading minus, so "-1" is an error
    // and does not wrap to a huge seed. The full 64-bit range is accepted, unlike --seeds, whose
    // ends go through parseInt.
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size())
        throw UsageError("--seed needs a whole number >= 0, not '" + text + "'");
    return v;
}

// "A..B" (both included) or a single "A".
std::pair<int, int> parseRange(const std::string& flag, const std::string& text) {
    // "3..7" has its dots at index 1, giving "3" and "7". With an end left out, as in "3..", the
    // empty half reaches parseInt and is refused there.
    const std::size_t dots = text.find("..");
    if (dots == std::string::npos) {
        const int v = parseInt(flag, text);
        return {v, v};
    }
    const int lo = parseInt(flag, text.substr(0, dots));
    const int hi = parseInt(flag, text.substr(dots + 2));
    if (hi < lo) throw UsageError(flag + " " + text + ": the range runs backwards");
    return {lo, hi};
}

// Walks the arguments once, left to right. Many branches test the command along with the option
// name, so an option that belongs to another command falls through to the last branch and is
// reported as unknown. It checks form and ranges; whether a command got everything it needs is
// checked later, where the value is used.
Options parseOptions(int argc, char** argv) {
    if (argc < 2) throw UsageError("no command");
    Options o;
    o.command = argv[1];
    auto value = [&](int& i) -> std::string {
        // Taking i by reference lets the helper step over the value, so the loop does not read it
        // again as an option. The next argument is taken whatever it looks like, so "--name --x"
        // sets the name to "--x".
        if (i + 1 >= argc) throw UsageError(std::string(argv[i]) + " needs a value");
        return argv[++i];
    };
    for (int i = 2; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--stages") {
            o.stages = value(i);
        } else if (a == "--stage" && o.command == "bot") {
            // "N", "N..M", or a comma list of either.
            std::stringstream list(value(i));
            // Example: "1..3,7" yields the parts "1..3" and "7" and so the stages 1, 2, 3, 7.
            // Order and repeats are kept, and an empty part, as in "3,,5", is refused by parseInt.
            std::string part;
            while (std::getline(list, part, ',')) {
                const auto [lo, hi] = parseRange(a, part);
                // Checked before the loop below runs, so a range such as 1..2000000000 is refused
                // without first filling the list.
                if (lo < 1 || hi > 10000) throw UsageError("--stage takes stages from 1 to 10000");
                for (int id = lo; id <= hi; ++id)
                    o.stageIds.push_back(id);
            }
            // An empty value gives getline nothing to return, so the loop body never runs and this
            // is where it is caught.
            if (o.stageIds.empty()) throw UsageError("--stage needs a stage");
            o.stage = o.stageIds.front();
        } else if (a == "--stage") {
            o.stage = parseInt(a, value(i));
        } else if (a == "--seeds" && o.command == "bot") {
            const auto [lo, hi] = parseRange(a, value(i));
            if (lo < 0) throw UsageError("--seeds must not be negative");
            // Both ends count, so 0..999999 is exactly a million seeds and passes, while
            // 0..1000000 is refused. The test for a negative lo comes first, which also keeps this
            // subtraction from overflowing.
            if (hi - lo >= 1000000) throw UsageError("--seeds takes at most a million seeds");
            o.seedFirst = static_cast<std::uint64_t>(lo);
            o.seedLast = static_cast<std::uint64_t>(hi);
        } else if (a == "--player" && o.command == "bot") {
            o.player = value(i);
            // The player built here is thrown away; making one is how the text is checked, so a
            // bad name fails now and not after the stages are loaded.
            if (!lab::makePlayer(o.player)) throw UsageError("--player is random, greedy, planner or planner:K,F,D");
        } else if (a == "--jobs" && o.command == "bot") {
            o.jobs = parseInt(a, value(i));
            if (o.jobs < 1 || o.jobs > 64) throw UsageError("--jobs is 1 to 64");
        } else if (a == "--tutorial" && o.command == "bot") {
            o.tutorial = true;
        } else if (a == "--json" && o.command == "bot") {
            o.json = true;
        } else if (a == "--board") {
            o.board = value(i);
        } else if (a == "--seed") {
            o.seed = parseSeed(value(i));
        } else if (a == "--bonus") {
            o.bonus = parseInt(a, value(i));
            if (o.bonus < 0 || o.bonus > 2) throw UsageError("--bonus is 0, 1 or 2");
        } else if (a == "--swap") {
            // Two separate statements on purpose: each value() call moves i forward, and C++ does
            // not fix the order in which function arguments are evaluated. Folding both into the
            // make_pair call could exchange the two cells. The three values of --prop are read one
            // by one for the same reason.
            const int x = parseInt(a, value(i));
            const int y = parseInt(a, value(i));
            o.swap = std::make_pair(x, y);
            o.swaps.emplace_back(x, y);
            o.steps.push_back({false, x, y, false});
        } else if (a == "--prop" && (o.command == "play" || o.command == "sim")) {
            const int type = parseInt(a, value(i));
            const int cell = parseInt(a, value(i));
            const std::string choice = value(i);
            // An empty event name is the sign that a type is not a usable prop, so the list of
            // types lives in StagePropActions; the message below repeats it and must be kept in
            // step.
            if (StagePropActions::useEventOf(type).empty())
                throw UsageError("--prop TYPE is 101, 102, 203, 204, 205 or 206, not " + std::to_string(type));
            const bool aimed = StagePropActions::takesFocus(type);
            // A prop that aims needs a real cell, 1 to 64. The others may also be given 0 as a
            // placeholder, and a cell from 1 to 64 is accepted for them too.
            if (aimed ? cell < 1 || cell > 64 : cell < 0 || cell > 64)
                throw UsageError("--prop " + std::to_string(type) + " needs a CELL " + (aimed ? "from 1 to 64" : "from 0 to 64"));
            if (choice != "ok" && choice != "no") throw UsageError("--prop ends with ok or no, not '" + choice + "'");
            o.steps.push_back({true, type, cell, choice == "ok"});
        } else if (a == "--shots" && o.command == "play") {
            o.shots = value(i);
        } else if (a == "--json" && (o.command == "play" || o.command == "sim")) {
            o.json = true;
        } else if (a == "--times" && o.command == "play") {
            o.times = true;
        } else if (a == "--pick" && (o.command == "play" || o.command == "sim")) {
            const std::string how = value(i);
            if (how == "first") {
                o.pickRandom = false;
            } else if (how.rfind("random:", 0) == 0) {
                o.pickRandom = true;
                // The prefix "random:" is 7 characters long, so "random:42" leaves "42". parseInt
                // limits the pick seed to int's range, and the negative values it lets through are
                // refused on the next line.
                const int seed = parseInt("--pick", how.substr(7));
                if (seed < 0) throw UsageError("--pick random:R needs R of 0 or more");
                o.pickSeed = static_cast<std::uint64_t>(seed);
            } else {
                throw UsageError("--pick is first or random:R");
            }
        } else if (a == "--auto" && (o.command == "play" || o.command == "sim")) {
            o.autoTurns = parseInt(a, value(i));
            if (o.autoTurns < 0 || o.autoTurns > kMaxAutoTurns)
                throw UsageError("--auto needs a number of turns from 0 to " + std::to_string(kMaxAutoTurns));
        } else if (a == "--name" && o.command == "dump") {
            o.name = value(i);
        } else if (a == "--depth" && o.command == "dump") {
            o.depth = parseInt(a, value(i));
            if (o.depth < 1) throw UsageError("--depth needs a depth of 1 or more");
        } else if (takesFile(o.command) && (a == "-" || a.rfind("--", 0) != 0) && o.files.empty()) {
            o.files.push_back(a);
        } else {
            throw UsageError("unknown option '" + a + "'");
        }
    }
    return o;
}

// The whole input, at most kMaxInputBytes: a file must be a regular file (a FIFO, a folder or a
// device such as /dev/zero is refused, never read without end); "-" is standard input.
std::string readText(const std::string& path) {
    // Built up front since it serves the standard input path; a file over the limit is refused by
    // readRegularFile, whose own reason is reported.
    const std::string tooLarge = path + " is larger than " + std::to_string(kMaxInputBytes) + " bytes";
    if (path == "-") {
        std::string text;
        char buf[65536];
        // The last read usually comes up short and sets the stream's fail state although it
        // delivered bytes, so gcount() is tested as well; without it the tail of the input would
        // be lost. The size is checked after each 64 KiB block, so an endless pipe is stopped at
        // most one block past the limit.
        while (std::cin.read(buf, sizeof buf) || std::cin.gcount() > 0) {
            text.append(buf, static_cast<size_t>(std::cin.gcount()));
            if (text.size() > kMaxInputBytes) throw InputError(tooLarge);
        }
        return text;
    }
    engine::FileRead r = engine::FileSystem::readRegularFile(path, kMaxInputBytes);
    // A missing file gets a message of its own; other failures carry the reason the file system
    // gave.
    if (r.status == engine::FileRead::Status::Missing) throw InputError("cannot read " + path + ": there is no such file");
    if (!r.ok()) throw InputError("cannot read " + path + ": " + r.why);
    // r.bytes is a member, which a return statement does not move by itself, so the explicit move
    // saves copying up to the whole input limit.
    return std::move(r.bytes);
}

// Both ways of failing come out as InputError with the path in front. The depth refusal is thrown
// from inside the parser's callback and passes the catch below untouched, since it is not a
// parse_error.
json parseJson(const std::string& path) {
    const std::string text = readText(path);
    // Refused while it is read: a deep document is never built.
    const auto tooDeep = [&path](int depth, json::parse_event_t event, json&) {
        // The parser reports the outermost container at depth 0. With a limit of 32, containers at
        // depths 0 to 31 are accepted and the one that would be the 33rd level is refused. Plain
        // values do not count as a level.
        if ((event == json::parse_event_t::object_start || event == json::parse_event_t::array_start) &&
            depth >= kMaxInputDepth)
            throw InputError(path + " nests deeper than " + std::to_string(kMaxInputDepth) + " levels");
        return true;
    };
    try {
        return json::parse(text, tooDeep);
    } catch (const json::parse_error& e) {
        throw InputError(path + " is not JSON: " + e.what());
    }
}

// --- stages -------------------------------------------------------------------------------------

// A stage file holds one record, a list of records, or {"stages": [records]}.
StageRecord loadStage(const std::string& path, int id) {
    const json doc = parseJson(path);
    // Pointers into doc, so the three file shapes share one search without copying records. They
    // hold as long as doc does, which is to the end of this function.
    std::vector<const json*> records;
    if (doc.is_array()) {
        for (const json& r : doc)
            records.push_back(&r);
    } else if (doc.is_object() && doc.contains("stages") && doc["stages"].is_array()) {
        for (const json& r : doc["stages"])
            records.push_back(&r);
    } else {
        // Anything else is tried as a single record. If it is no object or has another id, the
        // search below skips it and ends in the "has no stage" message.
        records.push_back(&doc);
    }
    for (const json* r : records) {
        // Entries without an id are passed over silently, and only the record asked for is
        // converted. A broken record elsewhere in the file therefore does not stop this stage from
        // loading. With two records of the same id, the first one counts.
        if (!r->is_object() || !r->contains("id")) continue;
        // Compared at the width it has: a huge id must not wrap onto a small one.
        if (!jsonIntegerIn((*r)["id"], id, id)) continue;
        std::string error;
        // The record reader takes the plain nlohmann::json while this file works with
        // ordered_json, a different type; writing the record out and parsing it again converts
        // between them.
        auto record = tryStageRecordFromJson(nlohmann::json::parse(r->dump()), &error);
        if (!record) throw InputError(path + ": stage " + std::to_string(id) + ": " + error);
        return *record;
    }
    throw InputError(path + " has no stage " + std::to_string(id));
}

// Stand-in spawn table of a board file without a stage: the six plain fruits, equal weights.
StageRecord defaultStage() {
    StageRecord r;
    r.id = 0;
    r.level.gameMode = "plovenda_classic";
    r.level.numberOfTurns = 20;
    r.level.starlevel = {100, 130, 160};
    // Equal weights of 100 give each of the six types the same chance; the id of 0 and these
    // values are what boardJson writes back as the stage of such a board.
    for (int t = 1; t <= 6; ++t)
        r.level.spawnableItems.push_back(SpawnableItem{t, 100, 0, 0});
    r.level.boardState.assign(64, {0});
    return r;
}

// --- boards ---------------------------------------------------------------------------------

// A row token: "#" block, "-" removed, "F" flower, "P" pail, "*" colour bomb, "G" the pig's cell,
// or a piece value; then any of "i" (iced), "e" (exit), "l" (lawn), "d" (dirt).
void applyToken(BoardModel& board, int cell, const std::string& token) {
    // The cell is reset first and the item reference is taken afterwards, so p refers to the item
    // of the fresh cell. Nothing of what initData put in this cell survives, which is why a token
    // has to say everything about it.
    BoardCell& c = board.cb_cgArray[cell];
    c = BoardCell{};
    CustomGoodsSprite& p = *c.item;
    std::string body = token;
    bool iced = false;
    // Takes flag letters off the end until something else is met; the size test keeps at least one
    // character as the body. "12il" loses l, then i, and leaves 12. Flags are handled right to
    // left and l and d write the same slot, so in "3ld" the l is applied last and the cell is
    // lawn.
    while (!body.empty() && std::string("ield").find(body.back()) != std::string::npos && body.size() > 1) {
        const char f = body.back();
        body.pop_back();
        if (f == 'i') iced = true;
        if (f == 'e') c.landtype[0] = Constants::TERRAIN_EXIT;
        if (f == 'l') c.landtype[2] = Constants::TERRAIN_LAWN;
        if (f == 'd') c.landtype[2] = Constants::TERRAIN_DIRT;
    }
    if (body == "#") {
        // A block replaces whatever ground flag was given, and the early return also skips the
        // ice. An e flag stays in slot 0, though tokenOf prints blocks as a bare "#".
        c.landtype[2] = Constants::TERRAIN_BLOCK;
        p.setPreCustomForLand(Constants::TERRAIN_BLOCK);
        return;
    }
    if (body == "-") {
        // The emptiness of a cell is carried by the status; tokenOf and valueGrid both test
        // CLEAR_STATUS and do not rely on the value being 0.
        p.cg_value = 0;
        p.cg_move_status = CLEAR_STATUS;
    } else if (body == "F") {
        p.cg_value = Constants::GOODSTYPE_FLOWERS;
        p.cg_move_status = UNABLE_MOVE_STATUS;
        p.cg_anim_status = {BUD_STATUS, BUD_STATUS};
    } else if (body == "P") {
        p.cg_value = Constants::GOODSTYPE_PAIL;
        p.cg_move_status = UNABLE_MOVE_STATUS;
        p.cg_anim_status = {EMPTY_STATUS, EMPTY_STATUS};
    } else if (body == "*") {
        p.cg_value = Constants::colorfulFruit;
    } else if (body == "G") {
        // Same value as the colour bomb "*"; the fixed status alone sets the two apart, and
        // tokenOf uses it to tell them apart again.
        p.cg_value = Constants::colorfulFruit;
        p.cg_move_status = UNABLE_MOVE_STATUS;
    } else {
        // stoi throws on text that does not start with a number or is out of range, and setting
        // used to 0 turns both cases into the refusal below. It also stops quietly at the first
        // odd character, so "12x" gives used 2 against a size of 3 and is refused too.
        std::size_t used = 0;
        int v = 0;
        try {
            v = std::stoi(body, &used);
        } catch (const std::exception&) {
            used = 0;
        }
        if (used == 0 || used != body.size() || v < 0 || v > 999)
            throw InputError("cell " + std::to_string(cell) + ": bad token '" + token + "'");
        p.cg_value = v;
        if (BoardCode::isEggPiece(v)) p.cg_move_status = WAIT_MERGER;
    }
    if (iced) {
        c.landtype[1] = Constants::TERRAIN_ICE;
        // Runs after the piece's own status was chosen, so ice overrides the fixed or egg status.
        // An empty cell stays cleared, as a frozen status would turn it into a piece.
        if (p.cg_move_status != CLEAR_STATUS) p.cg_move_status = FREEZE_STATUS;
    }
    p.cg_prevalue = p.cg_value;
    p.setPreCustomForLand(c.ground());
}

// The counterpart of applyToken. The tests run from strongest to weakest: block, then empty, then
// the special values, then the number. Counts and animation stages have no letter, and an iced "G"
// comes out as "*i" since ice took its fixed status; the "cells" list keeps these details.
std::string tokenOf(const BoardCell& c) {
    const CustomGoodsSprite& p = *c.item;
    std::string t;
    if (c.isBlock())
        t = "#";
    else if (p.getGoodsMoveStatus() == CLEAR_STATUS)
        t = "-";
    else if (p.getValue() == Constants::GOODSTYPE_FLOWERS)
        t = "F";
    else if (p.getValue() == Constants::GOODSTYPE_PAIL)
        t = "P";
    else if (p.getValue() == Constants::colorfulFruit)
        t = p.getGoodsMoveStatus() == UNABLE_MOVE_STATUS ? "G" : "*";
    else
        t = std::to_string(p.getValue());
    if (c.isBlock()) return t;
    if (c.isIced()) t += 'i';
    if (c.isSpawn()) t += 'e';
    if (c.ground() == Constants::TERRAIN_LAWN) t += 'l';
    if (c.ground() == Constants::TERRAIN_DIRT) t += 'd';
    return t;
}

// A field of a board file: missing gives the fallback; a value that is no whole number, or one
// outside [lo, hi], is refused with a line naming it, never clamped or defaulted silently.
int wholeField(const json& j, const char* key, int fallback, long long lo, long long hi, const std::string& where) {
    // Absence alone gives the fallback. A field that is present but null is not a whole number and
    // is refused.
    if (!j.contains(key)) return fallback;
    const json& v = j[key];
    const std::string what = where + ": \"" + key + "\" is " + v.dump();
    // The type is tested before the range, so 3.0 is refused as well: the parser stores it as a
    // floating-point number.
    if (!v.is_number_integer()) throw InputError(what + ", not a whole number");
    if (!jsonIntegerIn(v, lo, hi)) throw InputError(what + ", not from " + std::to_string(lo) + " to " + std::to_string(hi));
    // The cast to int loses nothing as long as lo and hi themselves lie within int's range, which
    // callers have to see to.
    return static_cast<int>(v.get<std::int64_t>());
}

// A field whose value must be one of a few codes.
int codeField(const json& j, const char* key, int fallback, std::initializer_list<int> codes, const std::string& where) {
    // The whole int range is passed so that an odd code is reported with the list of accepted ones
    // and not as out of range. The fallback goes through the same test, so it has to be among the
    // codes.
    const int v = wholeField(j, key, fallback, std::numeric_limits<int>::min(), std::numeric_limits<int>::max(), where);
    if (std::find(codes.begin(), codes.end(), v) != codes.end()) return v;
    std::string list;
    for (int c : codes)
        list += (list.empty() ? "" : ", ") + std::to_string(c);
    throw InputError(where + ": \"" + key + "\" is " + std::to_string(v) + ", not one of " + list);
}

bool flagField(const json& j, const char* key, const std::string& where) {
    if (!j.contains(key)) return false;
    // Strict on purpose: 0, 1 or "true" are refused, since they are not JSON booleans.
    if (!j[key].is_boolean()) throw InputError(where + ": \"" + key + "\" is " + j[key].dump() + ", not true or false");
    return j[key].get<bool>();
}

// Reads a board document: {"stage": record?, "spawnTally": [...]?, "cells": [...] | "rows": [...]}.
void loadBoard(BoardModel& board, const std::string& path, std::optional<int>* stageIdOut = nullptr) {
    // Builds the model in a fixed order: the stage, initData, the 64 cells, the positions, and the
    // spawn tally last. initData must come first, because the cells and the tally overwrite parts
    // of what it sets up. On a bad field it throws midway and leaves the board partly filled, so
    // the board must not be used after an InputError.
    json doc = parseJson(path);
    if (!doc.is_object()) throw InputError(path + ": a board is a JSON object");
    // The output of resolve and shuffle carries its board under "board": it reads back as well.
    if (doc.contains("board") && doc["board"].is_object()) doc = json(doc["board"]);
    StageRecord stage = defaultStage();
    if (doc.contains("stage")) {
        std::string error;
        auto record = tryStageRecordFromJson(nlohmann::json::parse(doc["stage"].dump()), &error);
        if (!record) throw InputError(path + ": stage: " + error);
        stage = *record;
    } else {
        BoardLog::warning("harness: " + path + " names no stage; refills draw the six plain fruits evenly");
    }
    BoardInitArgs args;
    args.stageId = stage.id;
    args.NumberOfTurns = stage.level.numberOfTurns;
    board.initData(args, stage);
    if (stageIdOut) *stageIdOut = stage.id;

    // "cells" is preferred when both forms are present, as they are in boardJson's output. It is
    // the richer one, with counts, statuses and animation stages, so editing "rows" in such a file
    // changes nothing until "cells" is removed.
    if (doc.contains("cells")) {
        const json& cells = doc["cells"];
        if (!cells.is_array() || cells.size() != 64) throw InputError(path + ": \"cells\" needs 64 entries");
        for (int i = 1; i <= 64; ++i) {
            // The model counts cells from 1 and the JSON list from 0. The position in the list
            // decides the cell; the "cell" number that boardJson writes is for the reader and is
            // not looked at here.
            const json& j = cells[static_cast<std::size_t>(i - 1)];
            const std::string where = path + ": cell " + std::to_string(i);
            if (!j.is_object()) throw InputError(where + " is not an object");
            BoardCell& c = board.cb_cgArray[i];
            c = BoardCell{};
            c.landtype[0] = flagField(j, "exit", where) ? Constants::TERRAIN_EXIT : -1;
            c.landtype[1] = flagField(j, "ice", where) ? Constants::TERRAIN_ICE : -1;
            c.landtype[2] = codeField(j, "ground", Constants::TERRAIN_NORMAL,
                                      {Constants::TERRAIN_NORMAL, Constants::TERRAIN_BLOCK, Constants::TERRAIN_LAWN,
                                       Constants::TERRAIN_DIRT},
                                      where);
            CustomGoodsSprite& p = *c.item;
            p.cg_value = wholeField(j, "value", 0, 0, 999, where);
            p.cg_prevalue = p.cg_value;
            p.cg_count = wholeField(j, "count", 1, 1, 10, where);
            // Accepts any status between the two named ends, so this depends on the order of the
            // status constants.
            p.cg_move_status = wholeField(j, "status", WAIT_STATUS, WAIT_STATUS, WAIT_MERGER, where);
            int anim = DEFAULT_FRUIT_ANIM_STATUS;
            // The default stage of animation follows from the value just read, so a flower or pail
            // written by hand starts closed or empty without an "anim" field. An explicit "anim"
            // then replaces it, if it is one of the codes.
            if (p.cg_value == Constants::GOODSTYPE_FLOWERS) anim = BUD_STATUS;
            if (p.cg_value == Constants::GOODSTYPE_PAIL) anim = EMPTY_STATUS;
            anim = codeField(j, "anim", anim,
                             {0, DEFAULT_FRUIT_ANIM_STATUS, BUD_STATUS, SEMI_BUD_STATUS, BLOOM_STATUS, EMPTY_STATUS,
                              MIDDLEWATER_STATUS, HIGHWATER_STATUS},
                             where);
            p.cg_anim_status = {anim, anim};
            p.setPreCustomForLand(c.ground());
        }
    } else if (doc.contains("rows")) {
        const json& rows = doc["rows"];
        if (!rows.is_array() || rows.size() != 8) throw InputError(path + ": \"rows\" needs 8 rows");
        for (int r = 0; r < 8; ++r) {
            if (!rows[static_cast<std::size_t>(r)].is_string()) throw InputError(path + ": rows are strings");
            std::istringstream in(rows[static_cast<std::size_t>(r)].get<std::string>());
            std::string token;
            int column = 0;
            while (in >> token) {
                // A ninth token ends the loop with column at 9, so the single test below catches
                // rows that are too long as well as too short.
                if (++column > 8) break;
                // Row r counts from 0 and column from 1: the third token of the second row goes to
                // 1 * 8 + 3 = cell 11.
                applyToken(board, r * 8 + column, token);
            }
            if (column != 8) throw InputError(path + ": row " + std::to_string(r + 1) + " needs 8 cells");
        }
    } else {
        throw InputError(path + ": a board needs \"cells\" or \"rows\"");
    }
    for (int i = 1; i <= 64; ++i) {
        // The cells were replaced above, so their items need their coordinates set. Code that
        // finds a cell from a piece's position, as ResolveWatcher::harvested does with
        // getIndexWithXY, depends on them.
        const GoodsPosition at = board.getXYWithIndex(i);
        board.cb_cgArray[i].item->setPosition(at.x, at.y);
    }
    if (doc.contains("spawnTally") && doc["spawnTally"].is_array()) {
        const json& tally = doc["spawnTally"];
        // Entries are matched by place, not by their "type", against the tally slots the model
        // already has. Extra entries are ignored and missing ones keep the amount they had, so a
        // tally fits just the stage it was written with.
        for (std::size_t k = 0; k < tally.size() && k < board.cb_HadSpawnableItem.size(); ++k) {
            const std::string where = path + ": spawnTally[" + std::to_string(k) + "]";
            if (!tally[k].is_object()) throw InputError(where + " is not an object");
            board.cb_HadSpawnableItem[k].amount =
                wholeField(tally[k], "amount", 0, 0, std::numeric_limits<int>::max(), where);
        }
    }
}

// Writes a document that loadBoard accepts again, which is how the result of one command can feed
// the next. "rows" is the compact form for reading, "cells" the complete one; both describe the
// same board.
json boardJson(const BoardModel& board) {
    json out;
    // Goes through text for the same reason as in loadStage, here from the plain json type back to
    // the ordered one.
    out["stage"] = json::parse(stageRecordToJson(board.stageInfoData).dump());
    json rows = json::array();
    for (int r = 0; r < 8; ++r) {
        std::string line;
        for (int c = 1; c <= 8; ++c) {
            if (c > 1) line += ' ';
            line += tokenOf(board.cb_cgArray[r * 8 + c]);
        }
        rows.push_back(line);
    }
    out["rows"] = rows;
    json cells = json::array();
    for (int i = 1; i <= 64; ++i) {
        const BoardCell& c = board.cb_cgArray[i];
        const CustomGoodsSprite& p = *c.item;
        json j;
        j["cell"] = i;
        j["value"] = p.getValue();
        j["status"] = p.getGoodsMoveStatus();
        j["count"] = p.getGoodsCount();
        j["ice"] = c.isIced();
        j["ground"] = c.ground();
        j["exit"] = c.isSpawn();
        // Left out for ordinary pieces to keep the output short; loadBoard fills in the default
        // when it is missing.
        if (p.getGoodsAnimStatus() != DEFAULT_FRUIT_ANIM_STATUS) j["anim"] = p.getGoodsAnimStatus();
        cells.push_back(j);
    }
    out["cells"] = cells;
    json tally = json::array();
    for (const SpawnTally& t : board.cb_HadSpawnableItem)
        tally.push_back({{"type", t.type}, {"amount", t.amount}});
    out["spawnTally"] = tally;
    return out;
}

// Flattens each cell to one number for printing. Blocks show the block's terrain code and emptied
// cells show 0 even if their item still holds a value. Ice, ground and counts are not visible in
// it.
std::vector<std::vector<int>> valueGrid(const BoardModel& board) {
    std::vector<std::vector<int>> grid;
    for (int r = 0; r < 8; ++r) {
        std::vector<int> row;
        for (int c = 1; c <= 8; ++c) {
            const BoardCell& cell = board.cb_cgArray[r * 8 + c];
            if (cell.isBlock())
                row.push_back(Constants::TERRAIN_BLOCK);
            else if (cell.item->getGoodsMoveStatus() == CLEAR_STATUS)
                row.push_back(0);
            else
                row.push_back(cell.item->getValue());
        }
        grid.push_back(row);
    }
    return grid;
}

json groupsJson(const std::vector<MatchGroup>& groups) {
    json out = json::array();
    for (const MatchGroup& g : groups) {
        json j;
        j["ftype"] = g.ftype;
        j["array"] = g.array.toVector();
        // Keys that make sense for one shape are written just for that shape, so a reader has to
        // look at "ftype" before expecting "cross", "centre" or "fiveCombo".
        if (g.ftype == MATCH_CROSS) {
            j["cross"] = g.cross.toVector();
            j["centre"] = g.centre;
        }
        if (g.ftype == MATCH_FIVE) j["fiveCombo"] = g.fiveCombo.toVector();
        j["isEgg"] = g.isEgg;
        j["isDirty"] = g.isDirty;
        if (g.moveTag) j["moveTag"] = g.moveTag;
        out.push_back(j);
    }
    return out;
}

json hintsJson(const std::vector<HintSet>& hints) {
    json out = json::array();
    for (const HintSet& h : hints)
        out.push_back({{"cells", h.cells.toVector()}, {"bomb", h.isBomb}});
    return out;
}

// --- swaps ----------------------------------------------------------------------------------

bool neighbours(int a, int b) {
    // Once both numbers are known to be on the board, a difference of 8 is enough for up and down.
    // Left and right also need the same row: 8 and 9 differ by 1, but lie in rows 0 and 1, so they
    // are no neighbours.
    if (!CellArray::isCell(a) || !CellArray::isCell(b)) return false;
    if (b == a + 8 || b == a - 8) return true;
    const int row = (a - 1) / 8;
    return (b == a + 1 || b == a - 1) && (b - 1) / 8 == row;
}

// --- resolve: one swap through the whole turn on the simulator, reported pass by pass ----------

json growthJson(const std::vector<CountGrowth>& growths) {
    json out = json::array();
    for (const CountGrowth& g : growths)
        out.push_back({{"cell", g.cell}, {"amount", g.amount}, {"count", g.newCount}});
    return out;
}

json mapJson(const std::map<int, int>& m) {
    // Starting from an object makes an empty map print as {} and not as null. JSON keys are
    // strings, so each number is written as text, in the map's ascending order.
    json out = json::object();
    for (auto [k, v] : m)
        out[std::to_string(k)] = v;
    return out;
}

// Collects what the simulator reports during one swap into JSON. Each call of resolved opens a new
// entry in passes, and the other callbacks add to the last entry, so their data belongs to the
// pass opened most recently. The totals in collected and taskCounts run across all passes.
class ResolveWatcher final : public SimWatcher {
public:
    void resolved(const EliminateLogic& logic, const std::vector<GroupEffects>& effects) override {
        json p;
        p["groups"] = groupsJson(logic.eliminateFriute);
        json grown = json::array(), bonusGrown = json::array(), soiled = json::array();
        for (const GroupEffects& fx : effects) {
            for (const json& g : growthJson(fx.around))
                grown.push_back(g);
            for (const json& g : growthJson(fx.lineBonus))
                bonusGrown.push_back(g);
            for (int c : fx.soiled)
                soiled.push_back(c);
        }
        p["grown"] = grown;
        p["lineBonus"] = bonusGrown;
        p["soiled"] = soiled;
        // Created empty here because melted and harvested append to them later, and so a pass
        // without either still shows an empty list.
        p["melted"] = json::array();
        p["harvested"] = json::array();
        passes.push_back(p);
    }
    void removalApplied(const BoardModel& board) override {
        if (passes.empty()) return;
        json& p = passes.back();
        p["removed"] = board.cb_removelistIndex;
        std::vector<int> moved = board.cb_moveSortTag;
        // Sorted from the highest cell number down, which gives the output a fixed order whatever
        // order the board keeps its list in. The work is done on a copy, since the board is const
        // here.
        std::sort(moved.begin(), moved.end(), std::greater<int>());
        json moves = json::array();
        for (int cell : moved) {
            json path = json::array();
            for (const MovePathPoint& pt : board.cb_cgArray[cell].item->getMovePath())
                path.push_back({pt.x, pt.y, pt.isInflection});
            moves.push_back({{"cell", cell}, {"value", board.cb_cgArray[cell].item->getValue()}, {"path", path}});
        }
        p["moves"] = moves;
        // Kept for harvested, which is given coordinates but no board. It points at the board of
        // the running simulator and is not to be used once that is gone.
        m_board = &board;
    }
    void landed(const BoardModel& board) override {
        if (!passes.empty()) passes.back()["leftEmpty"] = board.cb_remainPreRemoveListIndex;
    }
    void harvested(int value, float x, float y, int count, bool sound) override {
        // Added to the total before the guard below, so a harvest that cannot be tied to a pass or
        // a cell still counts in "collected" while missing from a pass's list.
        collected[value] += count;
        if (passes.empty() || !m_board) return;
        passes.back()["harvested"].push_back(
            {{"cell", m_board->getIndexWithXY(x, y)}, {"value", value}, {"count", count}, {"sound", sound}});
    }
    void melted(int cell) override {
        if (!passes.empty()) passes.back()["melted"].push_back(cell);
    }
    void tasks(const std::map<int, int>& fruits) override {
        for (auto [kind, n] : fruits)
            taskCounts[kind] += n;
    }

    json passes = json::array();
    std::map<int, int> collected, taskCounts;

private:
    const BoardModel* m_board = nullptr;
};

// Plays the swap on a simulator and reports through a ResolveWatcher. The swap is vetted in three
// steps, each with its own message: the cells are neighbours, both may be swapped, and the
// simulator accepts the move. Keys such as "bomb", "swappedBack", "cutShort" and "end" appear only
// when they apply, so their absence means no.
json resolve(const BoardModel& board, int a, int b, int bonus, std::uint64_t seed) {
    json out;
    out["swap"] = {a, b};
    if (!neighbours(a, b)) throw InputError("cells " + std::to_string(a) + " and " + std::to_string(b) +
                                            " are not orthogonal neighbours");
    if (!board.isSwappable(a) || !board.isSwappable(b))
        throw InputError("the swap " + std::to_string(a) + "-" + std::to_string(b) +
                         " is refused: a block, ice, a fixed piece or an empty cell");
    // The harvest's log lines and sprites are the model's; the watcher's flights read positions
    // from the board the simulator plays on.
    SimulatorOptions options;
    options.bonusLevel = bonus;
    BoardSimulator sim(board, seed, options);
    ResolveWatcher watcher;
    // The watcher has to be attached before playSwap, since the passes are reported while the turn
    // runs.
    sim.watch(&watcher);
    const std::optional<SimTurn> turn = sim.playSwap(a, b);
    if (!turn) throw InputError("the board refuses the swap " + std::to_string(a) + "-" + std::to_string(b));
    if (turn->bomb) out["bomb"] = true;
    if (turn->swappedBack) out["swappedBack"] = true;
    if (turn->cutShort) out["cutShort"] = true;
    out["charged"] = turn->charged;
    out["passes"] = watcher.passes;
    out["collected"] = mapJson(watcher.collected);
    out["tasks"] = mapJson(watcher.taskCounts);
    out["movesLeft"] = sim.movesLeft();
    CheckEliminable checker;
    // Asked of the board as it stands after the turn, not of the one passed in.
    out["hasMove"] = checker.doCheckEliminable(sim.board().cb_cgArray).first;
    if (sim.isOver()) out["end"] = sim.outcome() == SimOutcome::Won ? "won" : "lost";
    out["board"] = boardJson(sim.board());
    return out;
}

// --- commands -------------------------------------------------------------------------------

void buildStageBoard(BoardModel& board, const Options& o) {
    // A usage error and not an input error, as the options are missing from the command line;
    // build and print both reach this.
    if (!o.stages || !o.stage) throw UsageError("needs --stages FILE and --stage N");
    const StageRecord stage = loadStage(*o.stages, *o.stage);
    BoardInitArgs args;
    args.stageId = stage.id;
    args.NumberOfTurns = stage.level.numberOfTurns;
    args.stealType = stage.level.stealType;
    board.initData(args, stage);
    // Comes after initData, which hands the model its stage first.
    board.initUI();
}

// JSON as the game's table values: a list becomes keys 1, 2, ...; null is nil (a gap in a list).
SaveValue saveValueOf(const json& j) {
    // Recursive, one call per level of nesting; the depth limit in parseJson keeps this bounded.
    if (j.is_null()) return SaveValue();
    if (j.is_boolean()) return SaveValue(j.get<bool>());
    // Whole numbers become double as well, so integers beyond 2^53 may lose their last digits in a
    // dump.
    if (j.is_number()) return SaveValue(j.get<double>());
    if (j.is_string()) return SaveValue(j.get<std::string>());
    SaveTable table;
    if (j.is_array()) {
        // The key moves on for null entries too, so [5, null, 7] puts 7 under key 3 and leaves a
        // gap at 2.
        int key = 0;
        for (const json& v : j)
            table.set(++key, saveValueOf(v));
    } else {
        for (const auto& [k, v] : j.items())
            table.set(k, saveValueOf(v));
    }
    return SaveValue(std::move(table));
}

// A grid file: a list of rows, each a list of whole numbers. A null ends a row, as a gap ends a
// list; a null row ends the grid.
std::vector<std::vector<std::optional<int>>> gridOf(const json& doc, const std::string& path) {
    if (!doc.is_array()) throw InputError(path + ": a grid is a list of rows");
    std::vector<std::vector<std::optional<int>>> grid;
    for (const json& row : doc) {
        if (row.is_null()) break;
        if (!row.is_array()) throw InputError(path + ": row " + std::to_string(grid.size() + 1) + " is not a list");
        std::vector<std::optional<int>> values;
        for (const json& v : row) {
            if (v.is_null()) {
                // Keeps an empty place and goes on, so the rest of the row is still checked for
                // wrong types. The cut at the gap happens later, in harness::print2_DArray.
                values.emplace_back();
            } else if (v.is_number_integer()) {
                values.emplace_back(v.get<int>());
            } else {
                throw InputError(path + ": row " + std::to_string(grid.size() + 1) + " holds " + v.dump() +
                                 ", not a whole number");
            }
        }
        grid.push_back(std::move(values));
    }
    return grid;
}

const std::string& needFile(const Options& o) {
    if (o.files.empty()) throw UsageError(o.command + " needs a FILE");
    return o.files.front();
}

void printLine(const std::string& line) { std::cout << line << "\n"; }

// Prints every problem of the stage table and answers the exit code: 1 when there is any.
int validateStages(const Options& o) {
    std::string path;
    if (!o.files.empty()) {
        path = o.files.front();
    } else {
        const auto found = engine::assets::find(StageTable::kAssetName);
        if (!found) throw InputError(std::string(StageTable::kAssetName) + " is in no asset folder");
        path = found->string();
    }
    const std::vector<StageProblem> problems = validateStageFile(path);
    for (const StageProblem& p : problems)
        printLine(describeStageProblem(p));
    if (!problems.empty()) {
        harness::logLine(path, std::to_string(problems.size()) + (problems.size() == 1 ? " problem" : " problems"));
        return 1;
    }
    // A clean table parsed and is a list (the validator says so): count its records.
    const json table = parseJson(path);
    printLine(std::to_string(table.size()) + " stages, no problems");
    return 0;
}

const std::string& needBoard(const Options& o) {
    if (!o.board) throw UsageError(o.command + " needs --board FILE");
    return *o.board;
}

// Plays turns on the real stage stack (board, animation layer, layouts, pools) on a stepped
// headless clock, swapping by synthetic touches, and prints the board after each turn.
// --- whole games: play (the real turn driver) and sim (the simulator) ---------------------------

StageRecord stageOf(const Options& o) {
    // Checked here and not in parseOptions, because which options are required depends on the
    // command. A given --stages file wins over the game's own table.
    if (!o.stage) throw UsageError(o.command + " needs --stage N");
    if (o.stages) return loadStage(*o.stages, *o.stage);
    StageTable table;
    if (!table.loadDefault()) throw InputError("the game's stage table did not load");
    auto record = table.stageInfoForId(*o.stage);
    if (!record) throw InputError("no stage " + std::to_string(*o.stage));
    return *record;
}

// One game, on either player of the rules: the real driver or the simulator. Both print the same
// lines, so their outputs compare line for line.
class TurnGame {
public:
    virtual ~TurnGame() = default;
    virtual const BoardModel& model() = 0;
    /// The board waits for the player (the pig's chance on a stealing stage); false: no rest.
    virtual bool idle() = 0;
    /// The swap; false when the board never came to rest after it.
    virtual bool swap(int a, int b) = 0;
    /// What a prop did: whether its cell took the aim, whether it acted (a charge spent), whether
    /// the board came to rest.
    struct PropResult {
        // The defaults describe a prop that was aimed well and refused with "no": nothing used,
        // board at rest. Implementations change just what differs.
        bool aimed = true;
        bool used = false;
        bool rested = true;
    };
    /// A prop used (ok) or refused on the confirm bar, at `cell` for the props that aim.
    virtual PropResult prop(int type, int cell, bool ok) = 0;
    virtual bool over() = 0;
    /// "won", "lost", "hero mode" or "playing".
    virtual std::string end() = 0;
};

// Adapts DriverGame to TurnGame. The wrapped game is public because playGame reaches past the
// interface for pictures and timing, which the simulator has no counterpart for.
class DriverTurnGame final : public TurnGame {
public:
    DriverTurnGame(const StageRecord& stage, std::uint64_t seed, bool render) : game(stage, seed, render) {}
    const BoardModel& model() override { return game.board(); }
    bool idle() override { return game.idle(); }
    bool swap(int a, int b) override { return game.playSwap(a, b); }
    PropResult prop(int type, int cell, bool ok) override {
        const DriverGame::PropPlay play = game.playProp(type, cell, ok);
        return {play.aimed, play.used, play.rested};
    }
    bool over() override { return game.settled(); }
    std::string end() override {
        if (game.won()) return "won";
        if (game.lost()) return "lost";
        return game.board().cb_isEnterHeroMode ? "hero mode" : "playing";
    }
    DriverGame game;
};

// Adapts the simulator to TurnGame. It has no clock that could run on without end, so idle and
// swap answer true. A swap the simulator refuses is not reported here; it shows in the report as a
// turn that was not charged.
class SimTurnGame final : public TurnGame {
public:
    SimTurnGame(const StageRecord& stage, std::uint64_t seed) : sim(stage, seed) {}
    const BoardModel& model() override { return sim.board(); }
    bool idle() override {
        sim.idle();
        return true;
    }
    bool swap(int a, int b) override {
        sim.playSwap(a, b);
        return true;
    }
    PropResult prop(int type, int cell, bool ok) override {
        PropResult result;
        // The aim is tested before anything is played, and also for a refused prop, so a bad cell
        // is reported the same way whether the step says ok or no.
        if (StagePropActions::takesFocus(type) &&
            !BoardProps::acceptsTap(sim.board(), BoardProps::boardModeOf(type), cell)) {
            result.aimed = false;
            return result;
        }
        // No leaves the board as it was; OK plays the prop unless it finds nothing to act on.
        if (ok) result.used = sim.playProp(type, cell).has_value();
        return result;
    }
    bool over() override { return sim.isOver(); }
    std::string end() override {
        if (sim.isOver()) return sim.outcome() == SimOutcome::Won ? "won" : "lost";
        return sim.heroMode() ? "hero mode" : "playing";
    }
    BoardSimulator sim;
};

// One line of --json output for the board as it stands now. The arrays hold cells 1 to 64 in
// order, so cell c is at index c - 1. Unlike valueGrid, an emptied cell shows the value its item
// holds, and "status" tells that it is empty.
json turnJson(int turn, std::optional<std::pair<int, int>> swap, bool charged, TurnGame& game) {
    const BoardModel& board = game.model();
    json out;
    out["turn"] = turn;
    if (swap) out["swap"] = {swap->first, swap->second};
    out["charged"] = charged;
    json values = json::array(), status = json::array(), counts = json::array(), ice = json::array();
    for (int c = 1; c <= 64; ++c) {
        const BoardCell& cell = board.cb_cgArray[c];
        values.push_back(cell.isBlock() ? Constants::TERRAIN_BLOCK : cell.item->getValue());
        status.push_back(cell.item->getGoodsMoveStatus());
        counts.push_back(cell.item->getGoodsCount());
        ice.push_back(cell.isIced());
    }
    out["values"] = values;
    out["status"] = status;
    out["counts"] = counts;
    out["ice"] = ice;
    // A JSON object keyed by the item type as text; it stays {} when the board has no collected
    // row.
    json collected = json::object();
    for (const auto& [type, row] : board.cb_HadGetItemTargets)
        collected[std::to_string(type)] = row.amount;
    out["collected"] = collected;
    out["movesLeft"] = board.cb_remainNumberOfTurns;
    out["end"] = game.end();
    return out;
}

// Plays the given steps in order, then the automatic turns, and prints a report after each. Both
// kinds of game run through TurnGame, so the same seed and steps can be compared between play and
// sim. It returns 0 even when a game is lost or does not come to rest; the printed lines carry
// that.
int playGame(const Options& o) {
    const StageRecord stage = stageOf(o);
    std::unique_ptr<TurnGame> game;
    if (o.command == "play")
        game = std::make_unique<DriverTurnGame>(stage, o.seed, o.shots.has_value());
    else
        game = std::make_unique<SimTurnGame>(stage, o.seed);
    // Null for sim, which the code below uses as the test for whether pictures and timings are
    // possible. The cast holds because the same command chose the type a few lines above.
    DriverGame* driver = o.command == "play" ? &static_cast<DriverTurnGame&>(*game).game : nullptr;

    auto printBoard = [&](const std::string& heading) {
        printLine(heading);
        harness::print2_DArray(valueGrid(game->model()), printLine);
        std::ostringstream line;
        line << "moves left " << game->model().cb_remainNumberOfTurns << "; collected";
        for (const ItemTarget& need : stage.level.itemTargets) {
            // Targets of 0 are not goals and are skipped. A type without a collected row counts as
            // 0, so an untouched goal of 20 of type 3 prints as "3: 0/20".
            if (need.amount == 0) continue;
            auto got = game->model().cb_HadGetItemTargets.find(need.type);
            line << " " << need.type << ": " << (got == game->model().cb_HadGetItemTargets.end() ? 0 : got->second.amount)
                 << "/" << need.amount;
        }
        const std::string end = game->end();
        if (end != "playing") line << "; " << end;
        printLine(line.str());
    };
    auto report = [&](int turn, std::optional<std::pair<int, int>> swap, bool charged, bool rested) {
        if (o.json) {
            std::cout << turnJson(turn, swap, charged, *game).dump() << "\n";
            return;
        }
        // A missing swap marks the opening report, turn 0, which has no turn heading. Props do not
        // come through here in either output form; useProp prints its own lines.
        if (!swap) {
            printBoard("start");
            return;
        }
        std::ostringstream heading;
        heading << "turn " << turn << ": swap " << swap->first << " " << swap->second << " "
                << (charged ? "charged" : "not charged");
        if (!rested) heading << " (did not come to rest)";
        if (driver && o.times) heading << " (rested after " << std::fixed << std::setprecision(1) << driver->lastTurnSeconds() << " s)";
        printBoard(heading.str());
    };

    // Touches at cells that are no neighbours would land anywhere: refused before any is made.
    for (const auto& [a, b] : o.swaps)
        if (!neighbours(a, b))
            throw InputError("--swap " + std::to_string(a) + " " + std::to_string(b) +
                             ": the cells are not orthogonal neighbours on the board (1 to 64)");
    // Each report shows the board as the player finds it: after the pig has had its chance.
    report(0, std::nullopt, false, game->idle());
    // Separate from the game's own generator, so drawing a pick does not use up numbers that the
    // refills would have drawn.
    PcgBoardRandom picks(o.pickSeed);
    int turn = 0;
    auto playOne = [&](std::pair<int, int> swap) {
        ++turn;
        // Remembered before the swap, because "charged" is found by comparison: going from 20 to
        // 19 means the turn cost a move, while an unchanged count means it did not.
        const int before = game->model().cb_remainNumberOfTurns;
        if (!game->model().isSwappable(swap.first) || !game->model().isSwappable(swap.second))
            BoardLog::warning("harness: turn " + std::to_string(turn) + " swaps a cell that refuses it");
        bool rested = true;
        if (driver && o.shots) {
            // The pictures: 0.3 s into the turn, then once it is over.
            engine::TouchDispatcher& touches = driver->director().touchDispatcher();
            StageBoardHost& host = const_cast<StageBoardHost&>(driver->host());
            // This branch makes the swap by hand where playSwap would run the whole turn, as the
            // picture has to be taken in the middle of it. The finger goes down on the first cell,
            // one frame passes so the game sees the press, then it moves to the second cell and
            // lifts.
            const engine::Vec2 pa = host.cellPoint(swap.first), pb = host.cellPoint(swap.second);
            touches.touchBegan(engine::Touch{1, pa, pa, pa});
            driver->director().stepFrame(1.f / 60);
            touches.touchMoved(engine::Touch{1, pb, pa, pa});
            touches.touchEnded(engine::Touch{1, pb, pb, pa});
            driver->director().stepSeconds(0.3);
            driver->director().saveScreenshot(*o.shots + "/turn" + std::to_string(turn) + "-during.png");
            // Runs the remainder of the turn; without it the second picture would still show
            // pieces in motion.
            rested = driver->settle();
            driver->director().saveScreenshot(*o.shots + "/turn" + std::to_string(turn) + "-after.png");
        } else {
            rested = game->swap(swap.first, swap.second);
        }
        const bool charged = game->model().cb_remainNumberOfTurns < before;
        // idle() stands on the left so that it runs even if the turn did not come to rest; with
        // the operands exchanged, && would skip it and the report would miss that step.
        rested = game->idle() && rested;
        report(turn, swap, charged, rested);
        return rested;
    };
    int propUses = 0;
    auto useProp = [&](const PlayStep& step) {
        ++propUses;
        const int type = step.a, cell = step.b;
        const bool aimed = StagePropActions::takesFocus(type);
        const TurnGame::PropResult result = game->prop(type, cell, step.ok);
        if (!result.aimed)
            throw InputError("--prop " + std::to_string(type) + " " + std::to_string(cell) + ": the prop cannot aim at that cell");
        const bool rested = game->idle() && result.rested;
        if (o.json) {
            json line = turnJson(turn, std::nullopt, false, *game);
            // A prop line shares the board part with turn lines but replaces "charged" with its
            // own keys. It carries the number of the last swap turn, since props do not advance
            // the turn count.
            line.erase("charged");
            line["prop"] = propUses;
            line["type"] = type;
            if (aimed) line["cell"] = cell;
            line["ok"] = step.ok;
            line["used"] = result.used;
            std::cout << line.dump() << "\n";
        } else {
            std::ostringstream heading;
            heading << "prop " << propUses << ": " << type;
            if (aimed) heading << " at " << cell;
            heading << " " << (step.ok ? "ok" : "no") << ", " << (result.used ? "used" : "not used");
            if (!rested) heading << " (did not come to rest)";
            printBoard(heading.str());
        }
        return rested;
    };
    // The first step that does not come to rest, or that ends the game, stops the whole run: later
    // steps and the --auto turns are not played.
    for (const PlayStep& step : o.steps)
        if (!(step.prop ? useProp(step) : playOne({step.a, step.b})) || game->over()) return 0;
    std::vector<BoardSwap> swaps;
    for (int k = 0; k < o.autoTurns && !game->over(); ++k) {
        // Asked again for each turn, as the previous one has changed the board. In "first" mode
        // the swap at index 0 is taken, so the choice depends on the order legalSwaps lists them
        // in.
        game->model().legalSwaps(swaps);
        if (swaps.empty()) {
            printLine("no swap makes a line");
            break;
        }
        const std::size_t pick =
            o.pickRandom ? static_cast<std::size_t>(picks.nextInt(0, static_cast<int>(swaps.size()) - 1)) : 0;
        if (!playOne({swaps[pick].a, swaps[pick].b})) break;
    }
    return 0;
}

// --- bots ------------------------------------------------------------------------------------

int runBots(const Options& o) {
    // stageIds is filled by the bot form of --stage, so an empty list means the option was not
    // given.
    if (o.stageIds.empty()) throw UsageError("bot needs --stage N or N..M");
    // Thousands of games note their shuffles' bombs: only warnings and errors reach the console.
    BoardLog::setSink([](BoardLog::Level level, const std::string& text) {
        if (level != BoardLog::Level::Info)
            harness::logLine(std::string("[board ") + (level == BoardLog::Level::Error ? "error" : "warning") + "] " + text);
    });
    std::vector<StageRecord> stages;
    if (o.stages) {
        // Stages are loaded before the first game starts, so an unknown id fails at once and not
        // after long work. The order follows the command line, and the report walks the same
        // order.
        for (int id : o.stageIds)
            stages.push_back(loadStage(*o.stages, id));
    } else {
        StageTable table;
        if (!table.loadDefault()) throw InputError("the game's stage table did not load");
        for (int id : o.stageIds) {
            auto record = table.stageInfoForId(id);
            if (!record) throw InputError("no stage " + std::to_string(id));
            stages.push_back(*record);
        }
    }
    lab::GameSettings settings;
    settings.tutorial = o.tutorial;
    const int total = static_cast<int>(o.seedLast - o.seedFirst + 1) * static_cast<int>(stages.size());
    // With the default 100 seeds, one stage stays silent and two stages reach 200 and show
    // progress.
    const bool showProgress = total >= 200;  // a progress line on long runs
    if (!o.json) {
        std::cout << "player " << o.player << ", seeds " << o.seedFirst << ".." << o.seedLast
                  << (o.tutorial ? ", lesson first" : "") << "\n";
        std::cout << "stage  games  wins  win rate  moves used in wins  target reach\n";
    }
    const std::vector<lab::BotSummary> summaries =
        lab::runGames(stages, o.player, o.seedFirst, o.seedLast, settings, o.jobs, [&](int done, int all) {
            // The carriage return makes each message overwrite the one before. It goes to standard
            // error, so results that are piped elsewhere stay free of it, and the last count is
            // shown even if it is no multiple of 50.
            if (showProgress && (done % 50 == 0 || done == all)) std::cerr << "\r" << done << "/" << all << " games" << std::flush;
        });
    if (showProgress) std::cerr << "\n";
    for (std::size_t k = 0; k < stages.size(); ++k) {
        const StageRecord& stage = stages[k];
        // Summaries are paired with stages by index, so runGames must answer one summary per stage
        // in the order given.
        const lab::BotSummary& s = summaries[k];
        if (o.json) {
            json row;
            row["stage"] = stage.id;
            row["fingerprint"] = lab::fingerprintText(stage);
            row["player"] = o.player;
            row["games"] = s.games;
            row["wins"] = s.wins;
            row["winRate"] = s.winRate();
            row["movesUsedInWins"] = s.meanMovesUsedInWins;
            row["movesShareInWins"] = s.meanMovesShareInWins;
            row["moves"] = stage.level.numberOfTurns;
            row["reach"] = s.meanReach;
            json byType = json::object();
            for (const auto& [type, share] : s.meanReachByType)
                byType[std::to_string(type)] = share;
            row["reachByType"] = byType;
            row["stuck"] = s.stuck;
            if (o.tutorial) row["lessonDone"] = s.lessonsDone;
            // The first won game, as a certificate: its seed and swaps.
            for (const lab::GameRecord& r : s.records) {
                // Looks through the records in their order and stops at the first win. A stage
                // without a won game gets no "certificate" key.
                if (!r.won) continue;
                json swaps = json::array();
                for (const BoardSwap& sw : r.swaps)
                    swaps.push_back({sw.a, sw.b});
                row["certificate"] = {{"seed", r.seed}, {"swaps", swaps}};
                break;
            }
            std::cout << row.dump() << "\n";
            continue;
        }
        char line[160];
        // snprintf cuts the text at the buffer's end if it should not fit. The column widths match
        // the heading printed above, so the two have to be changed together. Shares are multiplied
        // by 100 here, while the JSON form keeps them as fractions.
        std::snprintf(line, sizeof line, "%5d  %5d  %4d  %6.1f %%  %8.1f of %-3d      %6.1f %%%s%s", stage.id, s.games,
                      s.wins, 100.0 * s.winRate(), s.meanMovesUsedInWins, stage.level.numberOfTurns,
                      100.0 * s.meanReach, s.stuck ? "  (stuck boards)" : "",
                      (o.tutorial && !s.lessonsDone) ? "  (lesson cannot be finished)" : "");
        std::cout << line << std::endl;
    }
    return 0;
}

// Dispatches on the command. Whole games return early because they make their own boards; the
// other commands share the one built here. An unknown command is found at the end of the chain,
// after the options have been parsed.
int run(const Options& o) {
    if (o.command == "play" || o.command == "sim") return playGame(o);
    if (o.command == "bot") return runBots(o);
    // Declared before the board that is built on it, so it is also destroyed after it.
    PcgBoardRandom random(o.seed);
    BoardModel board(random);
    if (o.command == "build") {
        buildStageBoard(board, o);
        json out = boardJson(board);
        out["seed"] = o.seed;
        std::cout << out.dump(2) << "\n";
    } else if (o.command == "print") {
        if (o.board)
            loadBoard(board, *o.board);
        else
            buildStageBoard(board, o);
        harness::print2_DArray(valueGrid(board), printLine);
    } else if (o.command == "find") {
        loadBoard(board, needBoard(o));
        FriuteEliminate finder;
        auto [found, groups] = finder.check(board.cb_cgArray);
        json out;
        out["found"] = found;
        out["groups"] = groupsJson(groups);
        std::cout << out.dump(2) << "\n";
    } else if (o.command == "resolve") {
        loadBoard(board, needBoard(o));
        if (!o.swap) throw UsageError("resolve needs --swap A B");
        std::cout << resolve(board, o.swap->first, o.swap->second, o.bonus, o.seed).dump(2) << "\n";
    } else if (o.command == "moves") {
        loadBoard(board, needBoard(o));
        // Has to run before the results are read: the flag and the hint list below are fields of
        // the board, not return values.
        board.CheckIsDied(board.cb_cgArray);
        json out;
        out["hasMove"] = board.cb_isChessboxDied;
        json swaps = json::array();
        std::vector<BoardSwap> legal;
        board.legalSwaps(legal);
        for (const BoardSwap& swap : legal)
            swaps.push_back({swap.a, swap.b});
        out["swaps"] = swaps;
        out["hints"] = hintsJson(board.cb_PreTipsList);
        std::cout << out.dump(2) << "\n";
    } else if (o.command == "shuffle") {
        loadBoard(board, needBoard(o));
        const std::vector<ShufflePlanEntry> plan = board.ResetChessBoxList();
        // The plan is worked out first and then applied to the same board, so "board" shows the
        // result after the shuffle while "plan" lists the steps that led there. "hasMove" and
        // "hints" are read after this call too.
        board.startShuffle(plan);
        json out;
        out["planned"] = !plan.empty();
        json entries = json::array();
        for (const ShufflePlanEntry& e : plan)
            entries.push_back({e.itemSelect, e.itemDest});
        out["plan"] = entries;
        out["hasMove"] = board.cb_isChessboxDied;
        out["hints"] = hintsJson(board.cb_PreTipsList);
        out["board"] = boardJson(board);
        std::cout << out.dump(2) << "\n";
    } else if (o.command == "dump") {
        harness::GF_dump(saveValueOf(parseJson(needFile(o))), o.name, o.depth, printLine);
    } else if (o.command == "grid") {
        const std::string& path = needFile(o);
        harness::print2_DArray(gridOf(parseJson(path), path), printLine);
    } else if (o.command == "validate-stages") {
        return validateStages(o);
    } else {
        throw UsageError("unknown command '" + o.command + "'");
    }
    return 0;
}

}  // namespace

// Exit codes: 0 for success, 1 for bad input or a stage table with problems, 2 for a wrong command
// line.
int main(int argc, char** argv) {
    // Log lines go to the console's standard error, so standard output stays pure JSON (or the grid).
    harness::routeBoardLog();
    // Handled before parsing, so help goes to standard output with code 0, whereas a usage error
    // prints the same text to standard error.
    if (argc >= 2 && (std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h")) {
        std::cout << kUsage;
        return 0;
    }
    try {
        // Parsing is inside the try block as well, since parseOptions reports its errors by
        // throwing. The two specific handlers have to come before the one for std::exception,
        // which would otherwise catch both and lose the usage text and exit code 2.
        return run(parseOptions(argc, argv));
    } catch (const UsageError& e) {
        std::cerr << "plovenda-harness: " << e.what() << "\n" << kUsage;
        return 2;
    } catch (const InputError& e) {
        std::cerr << "plovenda-harness: " << e.what() << "\n";
        return 1;
    } catch (const std::exception& e) {
        std::cerr << "plovenda-harness: " << e.what() << "\n";
        return 1;
    }
}
