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

namespace {

bool isEggOrBomb(int v) { return BoardCode::isEggPiece(v) || v == Constants::colorfulFruit; }

}  // namespace

// --- move ends ---------------------------------------------------------------------------------

void FruitChessBox::callbackFunction(int cell, const std::string& flag) {
    const bool fall = flag == "droptype";
    if (step < animAccount) {
        ++step;
        if (fall) dropDelayMax = std::max(dropDelayMax, dropMoveFinishAnim(cell));
        return;
    }
    if (fall) {
        dropDelayMax = std::max(dropDelayMax, dropMoveFinishAnim(cell));
        scheduleOnce(dropDelayMax, guarded([this] { DropCallbackFunction(false); }));
    } else if (animAccount == 2 && flag == "normaltype") {
        exchangeFruitFinish();
    } else if (animAccount == 2 && flag == "renormaltype") {
        SetEveryRoundFinish(true);
        if (callbackListener) callbackListener->SetPropsController(true);
        lockScreen(false);
    }
}

void FruitChessBox::exchangeFruitFinish() {
    const int sel = cb_currentSelectitemIndex, dest = destItemIndex;
    const bool bombAtSel = cb_cgArray[sel].item->getValue() == Constants::colorfulFruit;
    const bool bombAtDest = cb_cgArray[dest].item->getValue() == Constants::colorfulFruit;
    if (bombAtSel || bombAtDest) {
        // Both swapped pieces show what they now are (the selected picture goes), and the fruit
        // that moved takes its new ground's land effect as after any swap: soiled to count 1 on
        // dirt, the lawn's bonus on lawn. The blast waits for that effect, so it never takes a
        // piece whose land animation still runs.
        dropSelectedLook(sel, dest);
        if (auto teach = tutorial()) teach->addCurTeachStep();
        const float wait = std::max(exchangeFruitFinishAnim(sel), exchangeFruitFinishAnim(dest));
        exchangeDelayMax = std::max(exchangeDelayMax, wait);
        const int bomb = bombAtSel ? sel : dest;
        if (wait > 0)
            scheduleOnce(wait, guarded([this, bomb] { m_eliminate->boom9Round(bomb); }));
        else
            m_eliminate->boom9Round(bomb);
        return;
    }
    DropCallbackFunction(true);
}

void FruitChessBox::DropCallbackFunction(bool first) {
    if (m_checkObserver) m_checkObserver(*this, first);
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
        PreTipsRandom = -1;
        --cb_remainNumberOfTurns;
        if (callbackListener) callbackListener->updateNumOfTurns(cb_remainNumberOfTurns);
        cb_PreTipsList.clear();
        if (tutorial() && m_teach) m_teach->playKong();
        cb_isCanFleeStunPig = true;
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

    cb_removelistIndex = tmpArray.removeListIndex;
    cb_removelistIndex.insert(cb_removelistIndex.end(), cb_remainPreRemoveListIndex.begin(),
                              cb_remainPreRemoveListIndex.end());
    std::sort(cb_removelistIndex.begin(), cb_removelistIndex.end(), std::greater<int>());
    cb_soundIndexList = tmpArray.soundListIndex;

    UpdateEggsStatus(tmpArray.eggListIndex);
    UpdateFlower(tmpArray.flowerListIndex);
    GroupDropSource();
    dealDropDataUpdates();
    UpdatePailStatus(tmpArray.flowerListIndex);
    FlowerOrPailAnimation();
    if (!rabbitIsFlee && hitStunPig() && chessBoxAnimObj) chessBoxAnimObj->PigHitedStun();
    m_eliminate->animationPlay();
}

void FruitChessBox::GainFruitAnimation() { BoardModel::GainFruitAnimation(); }

bool FruitChessBox::dropEndedWithoutMoves() {
    // Nothing fell after a removal (iced or sealed cells): the turn still goes on to its next
    // check, so the praise, the stage-end test and the rest of the turn end run as after a landing.
    scheduleOnce(std::max(dropDelayMax, ATC::FLY_ANI_TIME), guarded([this] { DropCallbackFunction(false); }));
    return true;
}

void FruitChessBox::TurnOnceFinish() {
    if (chessBoxAnimObj) chessBoxAnimObj->subBossBloodAnim();
    if (!rabbitIsFlee && cb_isCanFleeStunPig) {
        const int cell = cb_pigIndex;
        cb_pigIndex = 0;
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
}

void FruitChessBox::RefreshCallbackFunction(int cell) {
    refreshDelayMax = std::max(refreshDelayMax, refreshChessBoxExchangeFruitFinishAnim(cell));
    if (step < animAccount) {
        ++step;
        return;
    }
    scheduleOnce(refreshDelayMax, guarded([this] { ResetChessModeStatus(); }));
}

// --- land effects ------------------------------------------------------------------------------

void FruitChessBox::leavingLawn(CustomGoodsSprite& piece, int cell) {
    if (piece.getPreCustomForLand() != Constants::TERRAIN_LAWN) return;
    const int count = piece.getGoodsCount() - 2;
    if (count <= 0) {
        piece.setGoodsCount(1);
        if (piece.cg_Sprite) piece.cg_Sprite->removeChildByTag(COUNT_BADGE_TAG);
        return;
    }
    addAnimation(cell, count);
    piece.setGoodsCount(count);
}

bool FruitChessBox::lawnBonusTest(const CustomGoodsSprite& piece, bool dirtyKindCounts) const {
    if (piece.getPreCustomForLand() == Constants::TERRAIN_LAWN) return false;
    const int v = piece.getValue();
    if (isTargetType(v)) return true;
    return dirtyKindCounts && BoardCode::isFruit(v) && isTargetType(BoardCode::kindOf(v));
}

void FruitChessBox::playLandAnimation(int cell, int value, const std::string& sequence, const LanderChange& change) {
    CustomGoodsSprite& piece = *cb_cgArray[cell].item;
    piece.setCustomGoodsVisible(false);
    if (!chessBoxAnimObj) {
        engine::logWarning("board: no animation layer for the land effect at cell ", cell);
        piece.setCustomGoodsVisible(true);
        return;
    }
    const GoodsPosition at = piece.getPosition();
    chessBoxAnimObj->FruitAnimationForSelf(cell, value, at.x, at.y, sequence, change, false);
}

float FruitChessBox::exchangeFruitFinishAnim(int cell) {
    // A swapped piece already holds its converted value; its ground acts by the value before.
    return settleLanding(cell, cb_cgArray[cell].item->getPreValue(), false);
}

float FruitChessBox::refreshChessBoxExchangeFruitFinishAnim(int cell) {
    const int v = cb_cgArray[cell].item->getValue();
    if (v == Constants::colorfulFruit) return 0;
    return settleLanding(cell, v, true);
}

// The land effect of a swap (by the value before its conversion) and of a shuffle move: both
// change the piece at once on normal ground and for a plain fruit on lawn, and animate soiling and
// cleaning.
float FruitChessBox::settleLanding(int cell, int v, bool refresh) {
    CustomGoodsSprite& piece = *cb_cgArray[cell].item;
    const int ground = cb_cgArray[cell].ground();
    if (ground == Constants::TERRAIN_DIRT) {
        if (BoardCode::isPlainFruit(v)) {
            piece.setPreCustomForLand(Constants::TERRAIN_DIRT);
            playLandAnimation(cell, v, "dirty", LanderChange{refresh, true, Constants::NormalToDirt, false});
            return Constants::dirtytime;
        }
        if (BoardCode::isDirtyFruit(v) || isEggOrBomb(v)) piece.setPreCustomForLand(Constants::TERRAIN_DIRT);
        return 0;
    }
    if (ground == Constants::TERRAIN_NORMAL) {
        if (BoardCode::isPlainFruit(v)) {
            leavingLawn(piece, cell);
            piece.setPreCustomForLand(Constants::TERRAIN_NORMAL);
        }
        return 0;
    }
    if (ground == Constants::TERRAIN_LAWN) {
        if (BoardCode::isPlainFruit(v)) {
            const bool bonus = lawnBonusTest(piece, false);
            piece.setPreCustomForLand(Constants::TERRAIN_LAWN);
            if (bonus) {
                addAnimation(cell, piece.getGoodsCount() + 2);
                piece.setGoodsCount(piece.getGoodsCount() + 2);
            }
            return 0;
        }
        if (BoardCode::isDirtyFruit(v)) {
            // A swapped piece is clean by now, a shuffled one still dirty: its kind decides.
            const bool bonus = lawnBonusTest(piece, true);
            piece.setPreCustomForLand(Constants::TERRAIN_LAWN);
            playLandAnimation(cell, v, "clear", LanderChange{refresh, true, Constants::DirtToLawn, bonus});
            return Constants::cleantime;
        }
        if (isEggOrBomb(v)) piece.setPreCustomForLand(Constants::TERRAIN_LAWN);
        return 0;
    }
    return 0;
}

float FruitChessBox::dropMoveFinishAnim(int cell) {
    CustomGoodsSprite& piece = *cb_cgArray[cell].item;
    const int ground = cb_cgArray[cell].ground();
    const int v = piece.getValue();
    if (ground == Constants::TERRAIN_DIRT) {
        if (BoardCode::isPlainFruit(v)) {
            piece.setPreCustomForLand(Constants::TERRAIN_DIRT);
            playLandAnimation(cell, v, "xialuo", LanderChange{false, true, Constants::NormalToDirt, false});
            return 0.57f;
        }
        if (BoardCode::isDirtyFruit(v)) {
            piece.setPreCustomForLand(Constants::TERRAIN_DIRT);
            playLandAnimation(cell, v, "xialuo_copy", LanderChange{false, false, Constants::NonLandChange, false});
            return 0.3f;
        }
        if (isEggOrBomb(v)) piece.setPreCustomForLand(Constants::TERRAIN_DIRT);
        return 0;
    }
    if (ground == Constants::TERRAIN_NORMAL) {
        if (BoardCode::isPlainFruit(v)) {
            leavingLawn(piece, cell);
            piece.setPreCustomForLand(Constants::TERRAIN_NORMAL);
            playLandAnimation(cell, v, "xialuo", LanderChange{false, false, Constants::NonLandChange, false});
            return 0.3f;
        }
        if (BoardCode::isDirtyFruit(v)) {
            piece.setPreCustomForLand(Constants::TERRAIN_NORMAL);
            playLandAnimation(cell, v, "xialuo_copy", LanderChange{false, false, Constants::NonLandChange, false});
            return 0.3f;
        }
        return 0;
    }
    if (ground == Constants::TERRAIN_LAWN) {
        if (BoardCode::isPlainFruit(v)) {
            const bool bonus = lawnBonusTest(piece, false);
            piece.setPreCustomForLand(Constants::TERRAIN_LAWN);
            playLandAnimation(cell, v, "xialuo", LanderChange{false, true, Constants::NormalToLawn, bonus});
            return 0.3f;
        }
        if (BoardCode::isDirtyFruit(v)) {
            const bool bonus = lawnBonusTest(piece, true);
            piece.setPreCustomForLand(Constants::TERRAIN_LAWN);
            playLandAnimation(cell, v, "xialuo_copy", LanderChange{false, true, Constants::DirtToLawn, bonus});
            return 0.57f;
        }
        if (isEggOrBomb(v)) piece.setPreCustomForLand(Constants::TERRAIN_LAWN);
        return 0;
    }
    return 0;
}
