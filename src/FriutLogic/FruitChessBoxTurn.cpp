// The turn driver (from the swap's end to the next wait) and the land effects of swaps, falls and
// shuffles.
#include <algorithm>
#include <functional>

#include "ATC.h"
#include "Constants.h"
#include "FruitChessBox.h"
#include "TeachDataPlayer.h"
#include "TeachOverlay.h"
#include "engine/Log.h"

// --- move ends ---------------------------------------------------------------------------------

void FruitChessBox::callbackFunction(int cell, const std::string& flag) {
    const bool fall = flag == "droptype";
    // Ends are counted in step: while it is below animAccount an end is only noted, and the one
    // that finds them equal carries the round on. With animAccount at 2 and step at 1, the first
    // end raises step to 2 and the second one acts. A fall must still settle its cell here, or
    // that piece would miss its land effect and its time would be missing from dropDelayMax.
    if (step < animAccount) {
        ++step;
        if (fall) dropDelayMax = std::max(dropDelayMax, dropMoveFinishAnim(cell));
        return;
    }
    if (fall) {
        dropDelayMax = std::max(dropDelayMax, dropMoveFinishAnim(cell));
        // The next check waits for the slowest landing: if one piece takes 0.57 s and the others
        // 0.3 s, it starts after 0.57 s. Passing false marks it as a later check, so it cannot
        // charge a move.
        scheduleOnce(dropDelayMax, guarded([this] { DropCallbackFunction(false); }));
    } else if (animAccount == 2 && flag == "normaltype") {
        exchangeFruitFinish();
    } else if (animAccount == 2 && flag == "renormaltype") {
        // An undone swap does not pass through TurnOnceFinish, so the round flag, the props and
        // the screen lock are released right here.
        SetEveryRoundFinish(true);
        if (callbackListener) callbackListener->SetPropsController(true);
        lockScreen(false);
    }
}

void FruitChessBox::exchangeFruitFinish() {
    const int sel = cb_currentSelectitemIndex, dest = destItemIndex;
    if (const std::optional<int> bomb = swappedBombCell()) {
        // Both swapped pieces show what they now are (the selected picture goes), and the fruit
        // that moved takes its new ground's land effect as after any swap: soiled to count 1 on
        // dirt, the lawn's bonus on lawn. The blast waits for that effect, so it never takes a
        // piece whose land animation still runs.
        dropSelectedLook(sel, dest);
        if (auto teach = tutorial()) teach->addCurTeachStep();
        const float wait = std::max(exchangeFruitFinishAnim(sel), exchangeFruitFinishAnim(dest));
        exchangeDelayMax = std::max(exchangeDelayMax, wait);
        const int bombCell = *bomb;
        if (wait > 0)
            scheduleOnce(wait, guarded([this, bombCell] { m_eliminate->boom9Round(bombCell); }));
        else
            m_eliminate->boom9Round(bombCell);
        return;
    }
    DropCallbackFunction(true);
}

void FruitChessBox::DropCallbackFunction(bool first) {
    if (m_checkObserver) m_checkObserver(*this, first);
    // Set before doEliminate, because DropCallbackFunctionByEliminate reads this flag to tell the
    // swap's own check from the checks after falls.
    flagFirstClear = first;
    m_logic.doEliminate(cb_cgArray, first);
}

bool FruitChessBox::DropCallbackFunctionByEliminate(bool found, const EliminateLists* lists) {
    tmpArray = lists ? *lists : EliminateLists{};
    if (chessBoxAnimObj) {
        chessBoxAnimObj->SetEliminateWay(tmpArray.flagArgsWay.value_or(Constants::NormalEliminate));
        chessBoxAnimObj->clearTabFruitList();
    }
    const bool first = flagFirstClear;
    flagFirstClear = false;

    if (found && first) {
        // (a) The swap made lines: the move is charged, once.
        chargeMove();
        if (callbackListener) callbackListener->updateNumOfTurns(cb_remainNumberOfTurns);
        if (tutorial() && m_teach) m_teach->playKong();
        const int sel = cb_currentSelectitemIndex, dest = destItemIndex;
        CustomGoodsSprite& moved = *cb_cgArray[dest].item;
        if (BoardCode::isPlainFruit(moved.getValue())) moved.setFruitUI(moved.getValue());
        if (cb_preCurrentSelectitemIndex == sel || cb_preCurrentSelectitemIndex == dest) cb_preCurrentSelectitemIndex = -1;
        const float a = exchangeFruitFinishAnim(sel);
        const float b = exchangeFruitFinishAnim(dest);
        exchangeDelayMax = std::max({exchangeDelayMax, a, b});
        scheduleOnce(std::max(a, b), guarded([this] { DropCallbackForDataUI(); }));
        cb_currentSelectitemIndex = -1;
        destItemIndex = -1;
        if (callbackListener) callbackListener->updateCurrFocusIndex(-1);
    } else if (found) {
        // (b) Cascades, the bomb's blast and props: nothing is charged.
        cb_PreTipsList.clear();
        DropCallbackForDataUI();
    } else if (!first) {
        // (c) The turn ends.
        if (auto teach = tutorial()) teach->addCurTeachStep();
        rebuildOrangeIndexList();
        AddFontEffectAnimation(cb_turnOnceGainCount);
        if (checkFinishStage()) return found;
        if (cb_isFlagTipsEnterHero) {
            cb_isFlagTipsEnterHero = false;
            return found;
        }
        TurnOnceFinish();
    } else {
        // (d) No line: the pieces go back and nothing is charged.
        exchangeFruitMove("renormaltype");
    }
    return found;
}

void FruitChessBox::DropCallbackForDataUI() {
    m_eliminate->createAnimation();

    const bool stunned = applyRemoval(tmpArray);
    FlowerOrPailAnimation();
    if (stunned && chessBoxAnimObj) chessBoxAnimObj->PigHitedStun();
    m_eliminate->animationPlay();
}

void FruitChessBox::GainFruitAnimation() { BoardModel::GainFruitAnimation(); }

// The wait is the longer of the recorded landing time and FLY_ANI_TIME, and the check that follows
// is a later one, so it cannot charge a move.
bool FruitChessBox::dropEndedWithoutMoves() {
    // Nothing fell after a removal (iced or sealed cells): the turn still goes on to its next
    // check, so the praise, the stage-end test and the rest of the turn end run as after a landing.
    scheduleOnce(std::max(dropDelayMax, ATC::FLY_ANI_TIME), guarded([this] { DropCallbackFunction(false); }));
    return true;
}

void FruitChessBox::TurnOnceFinish() {
    if (chessBoxAnimObj) chessBoxAnimObj->subBossBloodAnim();
    if (const std::optional<int> pig = pigRunsOff()) {
        const int cell = *pig;
        // Without a pig to show (no layer, its layout missing) no run ends: refill the cell now.
        if (!chessBoxAnimObj || !chessBoxAnimObj->PigFleeAnimInChess())
            scheduleOnce(0, guarded([this, cell] { pigFleeFinished(cell); }));
        return;
    }
    exchangeDelayMax = dropDelayMax = refreshDelayMax = 0.f;
    SetEveryRoundFinish(true);
    lockScreen(false);
    if (cb_isEnterHeroMode) {
        std::weak_ptr<FruitChessBox> weak = weak_from_this();
        m_eliminate->createHeroModeaniAndPlayer([weak] {
            auto board = weak.lock();
            if (!board) return;
            board->unlockIfLocked();
            // The props come back only once the board is idle again, after the heroes.
            if (board->callbackListener) board->callbackListener->SetPropsController(true);
            board->CheckChessStatus();
        });
        return;
    }
    if (callbackListener) callbackListener->SetPropsController(true);
    CheckChessStatus();
    // The board waits for the player now, unless a shuffle runs (its end checks the step).
    if (getChessModeStatus() == Constants::ChessNormalMode) checkTutorialStep();
}

void FruitChessBox::RefreshCallbackFunction(int cell) {
    refreshDelayMax = std::max(refreshDelayMax, refreshChessBoxExchangeFruitFinishAnim(cell));
    if (step < animAccount) {
        ++step;
        return;
    }
    scheduleOnce(refreshDelayMax, guarded([this] {
        ResetChessModeStatus();
        checkTutorialStep();
    }));
}

// --- land effects ------------------------------------------------------------------------------
// The board applies each landing to the piece at once (BoardModel::landAfter...); here it is shown.

float FruitChessBox::showLanding(int cell, const LandEffect& effect) {
    if (!effect.animates()) return effect.delay;
    CustomGoodsSprite& piece = *cb_cgArray[cell].item;
    piece.setCustomGoodsVisible(false);
    if (!chessBoxAnimObj) {
        engine::logWarning("board: no animation layer for the land effect at cell ", cell);
        piece.setCustomGoodsVisible(true);
        return effect.delay;
    }
    const GoodsPosition at = piece.getPosition();
    chessBoxAnimObj->FruitAnimationForSelf(cell, effect.value, at.x, at.y, effect.sequence, effect.change, false);
    return effect.delay;
}

float FruitChessBox::exchangeFruitFinishAnim(int cell) { return showLanding(cell, landAfterSwap(cell)); }

float FruitChessBox::refreshChessBoxExchangeFruitFinishAnim(int cell) { return showLanding(cell, landAfterShuffle(cell)); }

float FruitChessBox::dropMoveFinishAnim(int cell) { return showLanding(cell, landAfterFall(cell)); }
