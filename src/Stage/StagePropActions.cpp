/*
 * Carries a prop from the press to a settled board. For the props with a focus, placeFocus marks a
 * cell and the confirmation checks it, locks the board and takes the charge; the shovel and the
 * wand then wait for their effect to strike, while the cart clears at once. The focus belongs to
 * the stage, but the shovel's cell and the wand's value are kept here until the strike. A flow
 * that locks the board ends in giveBoardBack or cleaningEnded, or hands over to the board's own
 * gain, drop and elimination calls or to the egg animation.
 */
#include "StagePropActions.h"

#include <functional>

#include "BoardProps.h"
#include "ChessBoxAnimLayer.h"
#include "Constants.h"
#include "FruitChessBox.h"
#include "engine/Log.h"

namespace {

// The egg animation that shows an egg reaching `value`.
std::string eggSequenceFor(int value) {
    // A value outside this list gives an empty name, which the callers pass on to the egg
    // animation unchanged.
    switch (value) {
        case Constants::chickenBrokenEgg: return "catepillar_1_1";
        case Constants::chicken: return "catepillar_1_2";
        case Constants::dinosaurEgg: return "catepillar_2_3";
        case Constants::dinosaurBrokenEgg: return "catepillar_2_1";
        case Constants::dinosaur: return "catepillar_2_2";
        default: return {};
    }
}

}  // namespace

StagePropActions::StagePropActions(FruitChessBox& board, ChessBoxAnimLayer& animation, PropActionStage& stage)
    : m_board(board), m_animation(animation), m_stage(stage) {}

StagePropActions::~StagePropActions() = default;

// takesFocus is built on this switch, so a prop given a marker here also counts as one that acts
// on a focus cell.
std::optional<std::string> StagePropActions::focusMarkerOf(int type) {
    switch (type) {
        case Constants::PropsNameEradicate: return std::string(Constants::EradicateFocusTipsType);
        case Constants::PropsNameClearRow: return std::string(Constants::CartFocusTipsType);
        case Constants::PropsNameClearMagic: return std::string(Constants::MagicWandFocusTipsType);
        default: return std::nullopt;
    }
}

// The confirmations name their events themselves, so a change here has to be repeated there.
std::string_view StagePropActions::useEventOf(int type) {
    switch (type) {
        case Constants::PropsNameEradicate: return Constants::USE_ERADICATE;
        case Constants::PropsNameClearRow: return Constants::USE_CART;
        case Constants::PropsNameFruitAddition: return Constants::USE_FRUITADDITION;
        case Constants::PropsNameClearMagic: return Constants::USE_MAGIC;
        case Constants::PropsNameCleanFruit: return Constants::USE_CLEANFRUIT;
        case Constants::PropsNameEvoluation: return Constants::USE_EVOLUTION;
        default: return {};
    }
}

void StagePropActions::enterPropMode(int type) {
    // A hint still wiggling would show its piece again in the middle of the prop's own animation.
    m_board.CleanPreTipsFruit();
    m_board.setChessModeStatus(std::string(BoardProps::boardModeOf(type)));
}

// Returns both forms of the cell because the marker is placed by coordinates while the stage
// stores the index.
std::optional<std::pair<GoodsPosition, int>> StagePropActions::RandomStagePropsIndexXY(BoardRandom& random) const {
    const std::optional<int> cell = BoardProps::drawFocusCell(m_board, random);
    if (!cell) return std::nullopt;
    return std::make_pair(m_board.getXYWithIndex(*cell), *cell);
}

bool StagePropActions::placeFocus(int type, BoardRandom& random) {
    const std::optional<std::string> marker = focusMarkerOf(type);
    // False has two meanings: a prop without a marker leaves the stored focus alone, while a
    // failed draw below resets it.
    if (!marker) return false;
    const int picked = m_stage.propFocusCell();
    if (CellArray::isCell(picked)) {
        CustomGoodsSprite& piece = *m_board.cb_cgArray[picked].item;
        piece.setFruitUI(piece.getValue());
    }
    const auto focus = RandomStagePropsIndexXY(random);
    if (!focus) {
        // Nothing qualifies: the bar opens without a focus and its OK gives the board back.
        engine::logInfo("props: no cell can take the focus of prop ", type, "; the bar opens without one");
        // With -1 stored, the cart's OK fails isFocusOnBoard and ends in refuseProperty with no
        // charge taken.
        m_stage.setPropFocusCell(-1);
        return false;
    }
    m_animation.SetFruitFocusTipsAnim(focus->first.x, focus->first.y, *marker);
    m_stage.setPropFocusCell(focus->second);
    return true;
}

// --- confirmations --------------------------------------------------------------------------------

void StagePropActions::confirm(int type, int charges) {
    switch (type) {
        case Constants::PropsNameEradicate: confirmEradicateOneFruit(charges); break;
        case Constants::PropsNameClearRow: confirmClearUpRowProperty(charges); break;
        case Constants::PropsNameFruitAddition: confirmTargetFruitAddition(charges); break;
        case Constants::PropsNameClearMagic: confirmMagicGainFruit(charges); break;
        case Constants::PropsNameCleanFruit: confirmCleanAllFruit(type, charges); break;
        case Constants::PropsNameEvoluation: confirmEvolutionAllEgg(type, charges); break;
        default:
            engine::logWarning("props: prop ", type, " has no confirmation; the board is given back");
            // The press has already put the board into a prop mode, so even an unknown type has to
            // be undone.
            refuseProperty();
    }
}

void StagePropActions::confirmEradicateOneFruit(int charges) {
    const int cell = m_stage.propFocusCell();
    // Checked before the lock and the charge, so a miss leaves neither a locked board nor a spent
    // prop.
    if (BoardProps::shovelHitOf(m_board, cell) == BoardProps::ShovelHit::Nothing) {
        engine::logInfo("props: the shovel has nothing to dig at cell ", cell, "; nothing is spent");
        refuseProperty();
        return;
    }
    lockForProp();
    chargeUnlessTutorial(Constants::PropsNameEradicate, charges);
    // Stored before the effect starts, because the strike reads it from here and not from the
    // stage's focus, which can be set again in the meantime.
    m_shovelCell = cell;
    const GoodsPosition at = m_board.getXYWithIndex(cell);
    if (!m_animation.SetEradicateAnimInChess(at.x, at.y)) {
        engine::logError("props: the shovel effect cannot be shown; the shovel digs at once");
        // Without an effect nothing would call the strike, and the board would stay locked. Going
        // through after() ties the step to this object's life.
        after(0.f, [this] { shovelAnimCallback(); });
    }
    m_stage.reportPropEvent(Constants::USE_ERADICATE);
}

void StagePropActions::shovelAnimCallback() {
    // Taken and cleared before anything else, so a second strike for the same shovel finds -1 and
    // returns.
    const int cell = m_shovelCell;
    m_shovelCell = -1;
    if (!CellArray::isCell(cell)) return;  // no shovel waits for this strike
    const BoardProps::ShovelOutcome out = BoardProps::shovel(m_board, cell);
    // giveBoardBack is called only where nothing blooms, pours or moves. The other branches leave
    // the board locked, because an animation, a fall or a check still follows.
    switch (out.hit) {
        case BoardProps::ShovelHit::Fruit:
        case BoardProps::ShovelHit::IcedEgg:
            m_board.FlowerOrPailAnimation();
            m_board.GainFruitAnimation();
            return;
        case BoardProps::ShovelHit::Flower:
            m_board.FlowerOrPailAnimation();
            // A bloom takes precedence over `moved`: the drop then waits kFlowerDropDelay, so the
            // flower is seen before the pieces fall.
            if (out.bloomed)
                after(kFlowerDropDelay, [this] { m_board.playAllDropAnim(); });
            else if (out.moved)
                m_board.playAllDropAnim();  // the cells the last drop left empty refill now
            else
                giveBoardBack();
            return;
        case BoardProps::ShovelHit::Pail:
            m_board.FlowerOrPailAnimation();
            // A poured pail is given one second. If cells moved, the pieces then fall; if not, the
            // board is only checked again. `moved` is captured by value because `out` no longer
            // exists when the step runs.
            if (out.poured)
                after(kPailCheckDelay, [this, moved = out.moved] {
                    if (moved)
                        m_board.playAllDropAnim();
                    else
                        m_board.DropCallbackFunction(false);
                });
            else if (out.moved)
                m_board.playAllDropAnim();
            else
                giveBoardBack();
            return;
        case BoardProps::ShovelHit::Egg: {
            const GoodsPosition at = m_board.getXYWithIndex(cell);
            // No board check is scheduled here, unlike in confirmEvolutionAllEgg, which passes
            // false as the last argument and calls DropCallbackFunction itself.
            m_animation.EggBrokenAnimForSelf(cell, out.eggBefore, at.x, at.y, eggSequenceFor(out.eggAfter), true, true);
            return;
        }
        case BoardProps::ShovelHit::Nothing:
            // The confirmation found a target, but the cell is judged again at the strike; the
            // lock taken in between still has to be released.
            engine::logWarning("props: the shovel struck cell ", cell, ", which holds nothing to dig");
            giveBoardBack();
            return;
    }
}

void StagePropActions::confirmClearUpRowProperty(int charges) {
    const int cell = m_stage.propFocusCell();
    // Unlike the shovel and the wand, the cart does not ask what the cell holds, only that it is
    // on the board and no block.
    if (!isFocusOnBoard(cell)) {
        engine::logInfo("props: the cart has no row to clear; nothing is spent");
        refuseProperty();
        return;
    }
    lockForProp();
    m_stage.showPropLayer();
    m_animation.setChessAnimModeStatus(std::string(Constants::ChessStagePropertyMode));
    chargeUnlessTutorial(Constants::PropsNameClearRow, charges);
    m_stage.reportPropEvent(Constants::USE_CART);
    const GoodsPosition at = m_board.getXYWithIndex(cell);
    // Centred across the board at the height of the focus row: with a grid width of 60 and
    // cb_maxwidnum 7, x is 60 * 7 / 2 = 210.
    m_animation.SetCartsAnimInChess(m_board.cb_GridSize.width * static_cast<float>(m_board.cb_maxwidnum) / 2.f, at.y);
    const EliminateLists lists = BoardProps::cartLists(m_board, cell);
    // The lists are local to this call, so the board must not keep the pointer after it returns.
    m_board.DropCallbackFunctionByEliminate(true, &lists);
}

void StagePropActions::confirmMagicGainFruit(int charges) {
    const int cell = m_stage.propFocusCell();
    const std::optional<int> value = BoardProps::magicValue(m_board, cell);
    if (!value) {
        engine::logInfo("props: the wand's cell ", cell, " holds no fruit outside ice; nothing is spent");
        refuseProperty();
        return;
    }
    lockForProp();
    m_stage.showPropLayer();
    chargeUnlessTutorial(Constants::PropsNameClearMagic, charges);
    // Has to be set before the effect starts: MagicFruitCallback returns at once when it is empty,
    // and the board would stay locked.
    magicFruitValue = value;
    const float w = m_board.cb_GridSize.width * static_cast<float>(m_board.cb_maxwidnum);
    const float h = m_board.cb_GridSize.height * static_cast<float>(m_board.cb_maxheinum);
    if (!m_animation.SetMagicAnimInChess(w / 2.f, h / 2.f)) {
        engine::logError("props: the wand effect cannot be shown; the wand acts at once");
        after(0.f, [this] { MagicFruitCallback(); });
    }
    m_stage.reportPropEvent(Constants::USE_MAGIC);
}

void StagePropActions::MagicFruitCallback() {
    if (!magicFruitValue) return;  // no wand waits for this spell
    // Built at the strike, so the lists match the board as it is now and not as it was at the
    // confirmation.
    const EliminateLists lists = BoardProps::magicLists(m_board, *magicFruitValue);
    // Cleared before the elimination starts, so a repeated callback stops at the guard above.
    magicFruitValue.reset();
    m_board.DropCallbackFunctionByEliminate(true, &lists);
}

void StagePropActions::confirmTargetFruitAddition(int charges) {
    m_stage.showPropLayer();
    // This prop never locks the board, so the buttons can come back before the counts have
    // finished animating.
    m_stage.SetPropsController(true);
    m_board.setChessModeStatus(std::string(Constants::ChessNormalMode));
    chargeOrTutorialStep(Constants::PropsNameFruitAddition, charges);
    for (const BoardProps::CountChange& change : BoardProps::fruitAddition(m_board))
        m_board.addAnimation(change.cell, change.count);
    m_stage.reportPropEvent(Constants::USE_FRUITADDITION);
}

void StagePropActions::confirmCleanAllFruit(int type, int charges) {
    m_stage.showPropLayer();
    m_board.setChessModeStatus(std::string(Constants::ChessNormalMode));
    chargeOrTutorialStep(type, charges);
    m_stage.reportPropEvent(Constants::USE_CLEANFRUIT);
    const std::vector<BoardProps::ValueChange> changes = BoardProps::cleanAllFruit(m_board);
    // No lock has been taken yet, so with nothing to clean it is enough to give the buttons back.
    if (changes.empty()) {
        m_stage.SetPropsController(true);
        return;
    }
    // No swap and no second prop while the fruits are being cleaned: each animation writes its
    // cell when it ends, and a swap or a fall in between would have it write into another piece.
    m_board.lockScreen(true);
    m_board.SetEveryRoundFinish(false);
    const LanderChange noChange{false, false, Constants::NonLandChange, false};
    for (const BoardProps::ValueChange& change : changes) {
        CustomGoodsSprite& piece = *m_board.cb_cgArray[change.cell].item;
        // The piece is hidden while the animation, which starts from its old value, plays in its
        // place.
        piece.setCustomGoodsVisible(false);
        const GoodsPosition at = piece.getPosition();
        m_animation.FruitAnimationForSelf(change.cell, change.from, at.x, at.y, "clear", noChange, false);
    }
    // One timer releases the board for all the fruits, so cleantime must not be shorter than the
    // clearing animation, or a swap could reach a cell that is still to be written.
    after(Constants::cleantime, [this] { cleaningEnded(); });
}

void StagePropActions::cleaningEnded() {
    m_board.lockScreen(false);
    m_board.SetEveryRoundFinish(true);
    m_stage.SetPropsController(true);
}

void StagePropActions::confirmEvolutionAllEgg(int type, int charges) {
    // Locked by hand and not through lockForProp, since this prop has no focus marker to remove.
    m_board.lockScreen(true);
    m_board.SetEveryRoundFinish(false);
    m_stage.showPropLayer();
    // The buttons stay off: the cascade's end gives them back, so no second prop joins it.
    m_board.setChessModeStatus(std::string(Constants::ChessNormalMode));
    chargeOrTutorialStep(type, charges);
    m_stage.reportPropEvent(Constants::USE_EVOLUTION);
    for (const BoardProps::ValueChange& change : BoardProps::evolveAllEggs(m_board)) {
        const GoodsPosition at = m_board.getXYWithIndex(change.cell);
        m_animation.EggBrokenAnimForSelf(change.cell, change.from, at.x, at.y, eggSequenceFor(change.to), true, false);
    }
    // Scheduled even when no egg changed: the board is locked by now, and nothing else in this
    // method leads to its release.
    after(kEvolutionCheckDelay, [this] { m_board.DropCallbackFunction(false); });
}

// The confirmations call this before they take a charge, so there is nothing to refund.
void StagePropActions::refuseProperty() {
    m_stage.SetPropsController(true);
    m_board.setChessModeStatus(std::string(Constants::ChessNormalMode));
    m_animation.RemoveFruitFocusTipsAnim();
}

// --- helpers ----------------------------------------------------------------------------------------

bool StagePropActions::isFocusOnBoard(int cell) const {
    // The index test comes first, so a focus of -1 never reaches the array.
    return CellArray::isCell(cell) && !m_board.cb_cgArray[cell].isBlock();
}

// Leaves the prop buttons as they are; turning them on again belongs to the end of the flow.
void StagePropActions::lockForProp() {
    m_board.lockScreen(true);
    m_board.SetEveryRoundFinish(false);
    m_board.setChessModeStatus(std::string(Constants::ChessNormalMode));
    m_animation.RemoveFruitFocusTipsAnim();
}

// For the props with a focus: in the tutorial the prop is free and the tutorial stays on its step.
void StagePropActions::chargeUnlessTutorial(int type, int charges) {
    if (!m_stage.isStageTutorialUnfinished()) m_stage.takePropCharge(type, charges);
}

// For the props without a focus: the use itself completes a tutorial step, so either the tutorial
// moves on or a charge is taken, never both.
void StagePropActions::chargeOrTutorialStep(int type, int charges) {
    if (m_stage.isStageTutorialUnfinished())
        m_stage.advanceTutorial();
    else
        m_stage.takePropCharge(type, charges);
}

// The board mode is not touched, because lockForProp has already set it back to normal.
void StagePropActions::giveBoardBack() {
    if (m_board.getLockScreen()) m_board.lockScreen(false);
    m_board.SetEveryRoundFinish(true);
    m_stage.SetPropsController(true);
}

void StagePropActions::after(float seconds, std::function<void()> step) {
    // The steps capture a raw `this` but are scheduled on the board, which outlives this object.
    // The weak pointer expires together with m_alive, so a late step is dropped instead of running
    // on a destroyed object. New delayed steps have to come through here too.
    std::weak_ptr<int> alive = m_alive;
    m_board.scheduleOnce(seconds, [alive, step = std::move(step)] {
        if (alive.lock()) step();
    });
}
