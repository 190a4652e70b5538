/*
 * Carries a swap or a prop through its whole turn inside one call. playSwap and playProp work out
 * the first removal, then alternate applyPass with check until nothing more matches, and turnEnd
 * decides whether the stage settles, a pig's refill keeps the turn going, or the board is handed
 * back. The hook overrides land pieces as soon as their moves start, so no step waits for another.
 * m_board and m_logic hold pointers to this object's own members, so bind must run after anything
 * that replaces the board or the watcher.
 */
#include "BoardSimulator.h"

#include "BoardLog.h"
#include "BoardProps.h"
#include "TeachInfo.h"

namespace {
// Pass 200 is still applied; the count reaching 201 is what stops playSwap.
constexpr int kMaxPasses = 200;
}  // namespace

// Wiring comes before initData so that the start fill draws from m_random and hook calls reach
// this simulator. The possible-move check comes last because it needs the filled board and a ready
// m_logic.
BoardSimulator::BoardSimulator(const StageRecord& stage, std::uint64_t seed, SimulatorOptions options)
    : m_random(seed), m_options(options) {
    bind();
    m_tutorialRunning = options.tutorialPending && TeachInfo().count(stage.id) != 0;
    BoardInitArgs args;
    args.stageId = stage.id;
    args.stealType = stage.level.stealType;
    args.NumberOfTurns = stage.level.numberOfTurns + options.extraMoves;
    args.IsUsedBomb = options.usedBomb;
    m_board.initData(args, stage);
    m_board.initUI();
    m_logic.init(m_board);
    checkChessStatus();
}

// m_outcome, m_settled and the counters start fresh, whatever was played on the given board
// before. m_tutorialRunning also stays false here, even with options.tutorialPending set.
BoardSimulator::BoardSimulator(const BoardModel& board, std::uint64_t seed, SimulatorOptions options)
    : m_random(seed), m_board(board), m_options(options) {
    bind();
    m_logic.init(m_board);
}

// m_logic and m_watcher are left out on purpose: the copy gets its own rule engine, which bind
// points at the copied board, and starts with no watcher.
BoardSimulator::BoardSimulator(const BoardSimulator& other)
    : m_random(other.m_random),
      m_board(other.m_board),
      m_options(other.m_options),
      m_outcome(other.m_outcome),
      m_settled(other.m_settled),
      m_tutorialRunning(other.m_tutorialRunning),
      m_movesUsed(other.m_movesUsed),
      m_shuffles(other.m_shuffles) {
    bind();
}

BoardSimulator& BoardSimulator::operator=(const BoardSimulator& other) {
    if (this == &other) return *this;
    // The watcher stays this simulator's own.
    m_random = other.m_random;
    m_board = other.m_board;
    m_options = other.m_options;
    m_outcome = other.m_outcome;
    m_settled = other.m_settled;
    m_tutorialRunning = other.m_tutorialRunning;
    m_movesUsed = other.m_movesUsed;
    m_shuffles = other.m_shuffles;
    // Must follow the board's assignment, which is what brings in the other simulator's pointers;
    // it also puts this simulator's own watch layer back.
    bind();
    return *this;
}

void BoardSimulator::bind() {
    // A copied board still points at the other simulator's stream and hooks.
    m_board.setRandom(m_random);
    m_board.setTurnHooks(this);
    m_board.setStageHooks(this);
    m_board.setPresenter(nullptr);
    // WatchLayer calls through m_watcher without a null test, so it may be installed only while a
    // watcher is set.
    m_board.setAnimationLayer(m_watcher ? &m_watchLayer : nullptr);
    m_board.setCheckEliminableListener(nullptr);
    m_board.setLookRandom(nullptr);
    m_board.callbackListener = nullptr;
    // The rule engine reaches the cells through raw pointers, which must name this m_board and not
    // the one it was copied from.
    m_logic.tmpFruitChessBox = &m_board;
    m_logic.source_cb_cgArray = &m_board.cb_cgArray;
    m_logic.setHost(this);
}

// Rebinding installs the watch layer for a new watcher and takes it away for null.
void BoardSimulator::watch(SimWatcher* watcher) {
    m_watcher = watcher;
    bind();
}

int BoardSimulator::collected(int type) const {
    // Uses find so that asking about an unlisted type adds no row to the tally.
    auto row = m_board.cb_HadGetItemTargets.find(type);
    return row == m_board.cb_HadGetItemTargets.end() ? 0 : row->second.amount;
}

bool BoardSimulator::isTutorialPending(int stageId) const {
    // Unlike m_tutorialRunning, this answer does not change when turnEnd sees the tutorial finish.
    return m_options.tutorialPending && TeachInfo().count(stageId) != 0;
}

// --- moves end at once ----------------------------------------------------------------------

void BoardSimulator::runGoodsMoveAction(int cell, const MoveKind&) {
    // Only the falls come here (the simulator makes the swaps itself): the piece lands.
    m_board.cb_cgArray[cell].item->cleanMovePath();
    m_board.landAfterFall(cell);
}

// Called once per shuffled piece; only the last landing completes the shuffle. With animAccount 3
// and step at 1, two calls raise step to 3 and return, and the third counts one shuffle and resets
// the mode.
void BoardSimulator::RefreshGoodsMoveAction(int cell) {
    m_board.cb_cgArray[cell].item->cleanMovePath();
    m_board.landAfterShuffle(cell);
    if (m_board.step < m_board.animAccount) {
        ++m_board.step;
        return;
    }
    ++m_shuffles;
    m_board.ResetChessModeStatus();
}

void BoardSimulator::checkChessStatus() { m_board.CheckChessStatus(); }

// --- swaps ----------------------------------------------------------------------------------

void BoardSimulator::legalSwaps(std::vector<BoardSwap>& out) const {
    // Cleared even when the stage is settled, so a reused vector never keeps swaps from an earlier
    // position.
    out.clear();
    if (!m_settled) m_board.legalSwaps(out);
}

std::vector<BoardSwap> BoardSimulator::legalSwaps() const {
    std::vector<BoardSwap> out;
    legalSwaps(out);
    return out;
}

void BoardSimulator::idle() {
    if (m_settled) return;
    // stealType may be empty, so it is tested before it is read.
    const bool stealing = m_board.stealType && *m_board.stealType == Constants::RabbitStealMode;
    // The steal timer's own conditions (FruitChessBox's timer).
    if (!stealing || !m_board.rabbitIsFlee || !m_board.cb_turnOnceRound || m_board.getLockScreen() ||
        m_board.getChessModeStatus() != Constants::ChessNormalMode)
        return;
    m_board.CleanPreTipsFruit();
    m_board.stealWhileIdle();
}

// --- the turn -------------------------------------------------------------------------------
// The driver's road, step for step (FruitChessBox::exchangeFruitFinish, DropCallbackFunction,
// DropCallbackFunctionByEliminate with its four paths, DropCallbackForDataUI, the turn end and
// TurnOnceFinish); every wait is over at once.

bool BoardSimulator::check(bool first) {
    // The flag is set before doEliminate so that rule code reading the board sees which kind of
    // check is running. The lines found are left in m_logic.tmpEliminateFriuteArray.
    m_board.flagFirstClear = first;
    return m_logic.doEliminate(m_board.cb_cgArray, first);
}

// The order matters: createAnimation applies growth and soiling while the matched pieces are still
// in place, applyRemoval then takes them away and computes the drop, and GainFruitAnimation moves
// what is left. The watcher is called between these steps and sees each state.
void BoardSimulator::applyPass(const EliminateLists& lists) {
    const std::vector<GroupEffects>& effects = m_logic.createAnimation();
    if (m_watcher) m_watcher->resolved(m_logic, effects);
    m_board.applyRemoval(lists);
    if (m_watcher) m_watcher->removalApplied(m_board);
    // The timeline plays through, the pieces fly, then fall (and land).
    m_board.GainFruitAnimation();
    if (m_watcher) m_watcher->landed(m_board);
}

std::optional<SimTurn> BoardSimulator::playSwap(int a, int b) {
    // Every refusal comes before beginSwap, so a refused swap moves no piece.
    if (m_settled || !CellArray::isCell(a) || !CellArray::isCell(b)) return std::nullopt;
    if (!CellArray::areNeighbours(a, b) || !m_board.isSwappable(a) || !m_board.isSwappable(b)) return std::nullopt;
    if (m_board.getLockScreen() || !m_board.isIdle()) return std::nullopt;

    SimTurn turn;
    m_board.CleanPreTipsFruit();
    m_board.beginSwap(a, b);

    // The swap's two moves end.
    bool found = false;
    // True only while the result of the swap's own line check is being handled. A bomb swap leaves
    // it false, so a bomb with nothing to blast goes on to the turn end instead of being swapped
    // back.
    bool first = false;
    EliminateLists bomb;
    if (const std::optional<int> bombCell = m_board.swappedBombCell()) {
        turn.bomb = true;
        m_board.landAfterSwap(a);
        m_board.landAfterSwap(b);
        if (std::optional<EliminateLists> blast = m_logic.boom9Lists(*bombCell)) {
            found = true;
            bomb = std::move(*blast);
        }
    } else {
        first = true;
        found = check(true);
    }
    // Points at the local blast for the first pass only; later passes read the engine's array,
    // which each check refills.
    const EliminateLists* lists = turn.bomb ? &bomb : &m_logic.tmpEliminateFriuteArray;

    // A swap that makes a line and sets off one cascade runs (a) as pass 1, (b) as pass 2, then
    // finds nothing and reaches (c), so passes ends at 2.
    for (;;) {
        m_board.flagFirstClear = false;
        if (found && first) {
            // (a) The swap made lines: the move is charged, the swap's land effects run.
            m_board.chargeMove();
            ++m_movesUsed;
            turn.charged = true;
            m_board.landAfterSwap(a);
            m_board.landAfterSwap(b);
            m_board.cb_currentSelectitemIndex = -1;
            m_board.destItemIndex = -1;
        } else if (found) {
            // (b) A cascade or the bomb's blast.
            m_board.cb_PreTipsList.clear();
        } else if (first) {
            // (d) No line: the pieces go back and nothing is charged.
            m_board.swapPiecesBack();
            m_board.SetEveryRoundFinish(true);
            m_board.lockScreen(false);
            turn.swappedBack = true;
            return turn;
        } else {
            // (c) The turn ends; a pig that runs off refills its cell and the checks go on.
            turn.gained = m_board.cb_turnOnceGainCount;
            // The gain is read before turnEnd, which may run the hero bonus. If a pig's refill
            // keeps the turn going, it is read again at the next turn end.
            if (!turnEnd()) return turn;
            found = check(false);
            first = false;
            lists = &m_logic.tmpEliminateFriuteArray;
            continue;
        }
        ++turn.passes;
        if (turn.passes > kMaxPasses) {
            // A cascade this long is a broken board: the turn stops where it is.
            BoardLog::error("simulator: the cascade did not end after " + std::to_string(kMaxPasses) + " passes");
            // Returns without turnEnd, so nothing is settled and turnOnceFinish does not run.
            turn.cutShort = true;
            return turn;
        }
        applyPass(*lists);
        found = check(false);
        first = false;
        lists = &m_logic.tmpEliminateFriuteArray;
    }
}

// --- props ---------------------------------------------------------------------------------
// The stage's prop flows (StagePropActions) step for step, every wait over at once.

void BoardSimulator::cascade(bool found, const EliminateLists* lists, SimTurn& turn) {
    // The same loop as in playSwap without the cases for a swap's own check. The caller's lists
    // are read only if found is true on entry, and the one way out is a turnEnd that answers
    // false.
    for (;;) {
        m_board.flagFirstClear = false;
        if (found) {
            ++turn.passes;
            applyPass(*lists);
        } else {
            turn.gained = m_board.cb_turnOnceGainCount;
            if (!turnEnd()) return;
        }
        found = check(false);
        lists = &m_logic.tmpEliminateFriuteArray;
    }
}

std::optional<SimTurn> BoardSimulator::playProp(int type, int cell) {
    if (m_settled || m_board.getLockScreen() || !m_board.isIdle()) return std::nullopt;
    const bool aimed = type == Constants::PropsNameEradicate || type == Constants::PropsNameClearRow ||
                       type == Constants::PropsNameClearMagic;
    if (aimed && !BoardProps::acceptsTap(m_board, BoardProps::boardModeOf(type), cell)) return std::nullopt;
    // The tap that aims the prop selects its cell, as any tap on the board does (the pig never
    // steals the selected piece).
    if (aimed) m_board.cb_currentSelectitemIndex = cell;
    SimTurn turn;
    // The shovel, the cart, the wand and egg evolution hold the board as a turn does.
    const auto busy = [this] {
        // turnOnceFinish undoes both settings, or turnEnd releases the lock when the stage
        // settles; a path that skips the cascade must undo them itself.
        m_board.lockScreen(true);
        m_board.SetEveryRoundFinish(false);
    };
    switch (type) {
        case Constants::PropsNameEradicate: {
            // Tested before busy, so a shovel with nothing to hit does not leave the board locked.
            if (BoardProps::shovelHitOf(m_board, cell) == BoardProps::ShovelHit::Nothing) return std::nullopt;
            m_board.CleanPreTipsFruit();
            busy();
            const BoardProps::ShovelOutcome out = BoardProps::shovel(m_board, cell);
            switch (out.hit) {
                case BoardProps::ShovelHit::Fruit:
                case BoardProps::ShovelHit::IcedEgg:
                    m_board.GainFruitAnimation();
                    break;
                case BoardProps::ShovelHit::Flower:
                case BoardProps::ShovelHit::Pail: {
                    // A bloomed flower's cell refills; a pail that poured is checked again as it stands.
                    const bool changed = out.hit == BoardProps::ShovelHit::Flower ? out.bloomed : out.poured;
                    // A flower's cell drops and refills if it bloomed or something moved, a pail's
                    // only if something moved. A pail that poured without moving anything goes
                    // straight to the check below.
                    if (out.moved || (changed && out.hit == BoardProps::ShovelHit::Flower)) {
                        m_board.playAllDropAnim();
                    } else if (!changed) {
                        // Nothing else changed: the board is given back at once.
                        m_board.lockScreen(false);
                        m_board.SetEveryRoundFinish(true);
                        return turn;
                    }
                    break;
                }
                case BoardProps::ShovelHit::Egg:
                    // An egg that only reached an earlier stage still fills its cell, so nothing
                    // has to fall.
                    if (out.eggAfter == Constants::chicken || out.eggAfter == Constants::dinosaur) {
                        // The hatched egg's cell refills.
                        m_board.GroupDropSource();
                        // No applyRemoval runs on this path, so the drop is prepared here before
                        // GainFruitAnimation sets the pieces moving.
                        m_board.dealDropDataUpdates();
                        m_board.GainFruitAnimation();
                    }
                    break;
                case BoardProps::ShovelHit::Nothing:
                    break;
            }
            cascade(check(false), &m_logic.tmpEliminateFriuteArray, turn);
            return turn;
        }
        case Constants::PropsNameClearRow:
        case Constants::PropsNameClearMagic: {
            EliminateLists lists;
            if (type == Constants::PropsNameClearRow) {
                lists = BoardProps::cartLists(m_board, cell);
            } else {
                const std::optional<int> value = BoardProps::magicValue(m_board, cell);
                if (!value) return std::nullopt;
                lists = BoardProps::magicLists(m_board, *value);
            }
            m_board.CleanPreTipsFruit();
            busy();
            // Passing true applies the prop's own lists as the first pass without looking for
            // lines; the local lists outlives the call.
            cascade(true, &lists, turn);
            return turn;
        }
        // This prop and clean fruit take no lock and run neither a cascade nor a turn end, so
        // their SimTurn keeps its default values.
        case Constants::PropsNameFruitAddition:
            m_board.CleanPreTipsFruit();
            BoardProps::fruitAddition(m_board);
            return turn;
        case Constants::PropsNameCleanFruit:
            m_board.CleanPreTipsFruit();
            if (!BoardProps::cleanAllFruit(m_board).empty()) m_board.SetEveryRoundFinish(true);
            return turn;
        case Constants::PropsNameEvoluation:
            m_board.CleanPreTipsFruit();
            busy();
            BoardProps::evolveAllEggs(m_board);
            cascade(check(false), &m_logic.tmpEliminateFriuteArray, turn);
            return turn;
        default:
            return std::nullopt;
    }
}

// Answers true when a pig's refill changed the board and the caller must check for lines again,
// false when the turn is over.
bool BoardSimulator::turnEnd() {
    m_board.rebuildOrangeIndexList();
    const StageEnd end = m_board.stageEndTest(m_tutorialRunning);
    // Cleared only after stageEndTest has used it, so the end that finishes the tutorial is still
    // judged as a tutorial end.
    if (end != StageEnd::PlayOn) m_tutorialRunning = false;
    switch (end) {
        case StageEnd::Settle:
            m_settled = true;
            m_outcome = m_board.checkFinishMission() ? SimOutcome::Won : SimOutcome::Lost;
            // This path skips turnOnceFinish, so the lock is released here.
            if (m_board.getLockScreen()) m_board.lockScreen(false);
            return false;
        case StageEnd::SettleAndPlayOn:
            // No further swap is accepted, yet the pig and turnOnceFinish below still get their
            // turn.
            m_settled = true;
            m_outcome = SimOutcome::Won;
            break;
        case StageEnd::HeroModeStarts:
            // The hero banner's end finishes the turn.
            m_board.cb_isFlagTipsEnterHero = false;
            // m_settled stays false, so the remaining moves can still be played although the
            // outcome already reads Won.
            m_outcome = SimOutcome::Won;
            break;
        case StageEnd::HeroModePlaysOn:
        case StageEnd::PlayOn:
            break;
    }
    if (const std::optional<int> pig = m_board.pigRunsOff()) {
        m_board.pigFleeRefill(*pig);
        return true;
    }
    turnOnceFinish();
    return false;
}

// The board is given back before the hero bonus runs, and the lock is tested again afterwards in
// case the bonus left it set. The possible-move check comes last so that it judges the position
// the next swap will start from.
void BoardSimulator::turnOnceFinish() {
    m_board.SetEveryRoundFinish(true);
    m_board.lockScreen(false);
    if (m_board.cb_isEnterHeroMode) {
        m_logic.heroBonus();
        if (m_board.getLockScreen()) m_board.lockScreen(false);
    }
    checkChessStatus();
}
