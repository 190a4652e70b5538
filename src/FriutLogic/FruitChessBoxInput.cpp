// The board's touch input (selection and drag rules), the swap, and the move actions of pieces.
#include <cmath>
#include <cstdlib>

#include "ATC.h"
#include "BoardPieceSprite.h"
#include "BoardProps.h"
#include "Constants.h"
#include "FruitChessBox.h"
#include "SoundUtils.h"
#include "TeachOverlay.h"
#include "engine/Actions.h"

namespace {

// x = 0 and y = 640 are on the board, x = 640 and y = 0 are not. The open ends differ because
// columns count from the left while rows count from the top; each axis still has 640 whole values.
bool onBoard(float x, float y) { return x >= 0 && x < 640 && y > 0 && y <= 640; }

}  // namespace

bool FruitChessBox::onTouchBegan(float x, float y) {
    beginPoint = {x, y};
    if (getLockScreen()) return false;
    if (!onBoard(x, y)) return false;

    const int cell = getIndexWithXY(x, y);
    // Stored before the refusals below, so a touch that the tutorial or the mode turns down still
    // changes the current cell. onTouchMoved takes it as the start of the drag.
    cb_currentSelectitemIndex = cell;
    // A taught step the board can no longer do ends its tutorial before it could refuse this touch.
    checkTutorialStep();
    const std::shared_ptr<TeachOverlay> teach = tutorial();
    if (teach) {
        const auto pair = teach->getSDIndex();
        // While a step is taught, only its two cells respond; a step without cells refuses the
        // whole board.
        if (!pair || (cell != (*pair)[0] && cell != (*pair)[1])) return false;
    }
    const std::string& mode = getChessModeStatus();
    if (!BoardProps::acceptsTap(*this, mode, cell)) return false;
    CustomGoodsSprite& piece = *cb_cgArray[cell].item;

    std::string marker(Constants::NormalFocusTipsType);
    if (mode == Constants::ChessStageEradicatePropertyMode) {
        marker = Constants::EradicateFocusTipsType;
    } else if (mode == Constants::ChessStageCartPropertyMode) {
        marker = Constants::CartFocusTipsType;
    } else if (mode == Constants::ChessStageMagicPropertyMode) {
        marker = Constants::MagicWandFocusTipsType;
    } else {
        // -1 means that no piece wears the selected look. The old piece is restored before the new
        // one is lit, so touching the same plain fruit twice leaves it lit.
        if (cb_preCurrentSelectitemIndex != -1) {
            CustomGoodsSprite& before = *cb_cgArray[cb_preCurrentSelectitemIndex].item;
            before.setFruitUI(before.getValue());
        }
        if (BoardCode::isPlainFruit(piece.getValue())) {
            cb_preCurrentSelectitemIndex = cell;
            // A piece of value n shows picture n + 24 while selected. Its value stays n, which is
            // why setFruitUI(getValue()) is enough to undo the look.
            piece.setFruitUI(piece.getValue() + 24);
        }
    }
    if (chessBoxAnimObj) {
        const GoodsPosition at = piece.getPosition();
        chessBoxAnimObj->SetFruitFocusTipsAnim(at.x, at.y, marker);
    }
    if (callbackListener) callbackListener->updateCurrFocusIndex(cell);

    const int status = piece.getGoodsMoveStatus();
    // An immovable piece has already received its marker and been reported as the focus; only the
    // claim is refused, so no drag can follow.
    if (status == UNABLE_MOVE_STATUS || status == FREEZE_STATUS || status == CLEAR_STATUS) return false;
    // A tap step is fulfilled by the touch itself. It advances here and leaves the touch
    // unclaimed, so it cannot turn into a swap.
    if (teach && !teach->isMove()) {
        teach->addCurTeachStep();
        return false;
    }
    return true;
}

void FruitChessBox::onTouchMoved(float x, float y) {
    if (getChessModeStatus() != Constants::ChessNormalMode) return;
    if (!onBoard(x, y)) return;
    const int over = getIndexWithXY(x, y);
    const std::shared_ptr<TeachOverlay> teach = tutorial();
    if (teach && teach->isMove()) {
        const auto pair = teach->getSDIndex();
        if (!pair || (over != (*pair)[0] && over != (*pair)[1])) return;
    }
    const int from = cb_currentSelectitemIndex;
    if (from == -1 || over == from) return;
    if (chessBoxAnimObj) chessBoxAnimObj->RemoveFruitFocusTipsAnim();
    // Tested after the marker is removed: on a locked board the marker still goes, but no swap
    // starts.
    if (getLockScreen()) return;

    const float dx = x - beginPoint.x, dy = y - beginPoint.y;
    int target = -1;
    // The longer axis decides, and a tie counts as vertical. The target is the neighbour of the
    // start cell, not the cell under the finger, so a fast drag still moves one step: from cell 10
    // with dx = 90 and dy = -20 it is 11. The edge tests stop wrapping: 16 has no right neighbour,
    // 17 no left one, and 57 none below.
    if (std::fabs(dy) >= std::fabs(dx)) {
        if (dy > 0) {
            if (from > 8) target = from - 8;
        } else if (from + 8 <= 64) {
            target = from + 8;
        }
    } else if (dx > 0) {
        if (from % 8 != 0) target = from + 1;
    } else if (from % 8 != 1) {
        target = from - 1;
    }
    if (target == -1) return;
    destItemIndex = target;
    if (!isSwappable(target)) return;

    // The swap starts.
    CleanPreTipsFruit();
    if (callbackListener) callbackListener->SetPropsController(false);
    beginSwap(from, target);
    // Has to follow beginSwap, because swapSpriteTags finds each sprite through the records in
    // their new cells.
    swapSpriteTags(from, target);
    step = 1;
    // Two pieces move and each reports its end to callbackFunction, so the count must be in place
    // before either move starts.
    animAccount = 2;
    startSwapMoves("normaltype");
}

void FruitChessBox::startSwapMoves(const std::string& flag) {
    const int sel = cb_currentSelectitemIndex, dest = destItemIndex;
    // The records have already changed cells, so the dragged piece is found at dest on the way out
    // and at sel on the way back. For a drag from 10 to 11 that is cell 11, then cell 10. The same
    // piece is drawn on top and gets FocusTypeSelect both times.
    if (engine::Node::Ptr dragged = spriteNodeOfCell(flag == "normaltype" ? dest : sel)) dragged->setLocalZOrder(100);
    CommonUtils::playEffect(CommonUtils::ef_scroll, ATC::EXCHANGE_VOLUME);
    if (flag == "normaltype") {
        runGoodsMoveAction(sel, MoveKind{flag, Constants::FocusTypeDest});
        runGoodsMoveAction(dest, MoveKind{flag, Constants::FocusTypeSelect});
    } else {
        runGoodsMoveAction(sel, MoveKind{flag, Constants::FocusTypeSelect});
        runGoodsMoveAction(dest, MoveKind{flag, Constants::FocusTypeDest});
    }
}

void FruitChessBox::exchangeFruitMove(const std::string& flag) {
    const int sel = cb_currentSelectitemIndex, dest = destItemIndex;
    swapPiecesBack();
    // The fruit comes back looking as it is; the selection itself stays for a finger still down.
    dropSelectedLook(sel, dest);
    swapSpriteTags(sel, dest);
    step = 1;
    animAccount = 2;
    startSwapMoves(flag);
}

void FruitChessBox::dropSelectedLook(int a, int b) {
    for (int cell : {a, b}) {
        CustomGoodsSprite& piece = *cb_cgArray[cell].item;
        if (BoardCode::isFruit(piece.getValue())) piece.setFruitUI(piece.getValue());
    }
    // Without this, onTouchBegan would go on treating the cell as lit and redraw whatever piece is
    // there by then.
    if (cb_preCurrentSelectitemIndex == a || cb_preCurrentSelectitemIndex == b) cb_preCurrentSelectitemIndex = -1;
}

engine::FiniteTimeActionPtr FruitChessBox::scaleBeat(int status) const {
    using namespace engine;
    // The dragged piece swells to 1.2 while the other shrinks to 0.6, and both return to 1.
    const float to = status == Constants::FocusTypeSelect ? 1.2f : 0.6f;
    const float first = status == Constants::FocusTypeSelect ? ATC::EXCHANGE_SCALE_BIG_ANI_TIME : ATC::EXCHANGE_SCALE_SMALL_ANI_TIME;
    return Sequence::create(ScaleTo::create(first, to), ScaleTo::create(ATC::EXCHANGE_SCALE_NORMAL_ANI_TIME, 1.f));
}

void FruitChessBox::runGoodsMoveAction(int cell, const MoveKind& kind) {
    using namespace engine;
    // Falls and swaps moved records between cells: every sprite's tag names its record's cell.
    syncSpriteTags();
    CustomGoodsSprite& piece = *cb_cgArray[cell].item;
    engine::Node::Ptr node = BoardPieceSprite::nodeOf(piece.cg_Sprite);
    // Copied before it is cleaned, so the next move of this piece does not replay these points.
    const std::vector<MovePathPoint> path = piece.getMovePath();
    piece.cleanMovePath();
    std::weak_ptr<int> alive = m_alive;
    const std::string flag = kind.flag;
    const int status = kind.status;
    // The node is held weakly because the action that stores this lambda runs on that node; a
    // strong pointer would make the two keep each other alive.
    auto finish = [this, alive, cell, flag, status, weakNode = std::weak_ptr<Node>(node)] {
        if (!alive.lock()) return;
        if (status == Constants::FocusTypeSelect)
            if (auto n = weakNode.lock()) n->setLocalZOrder(0);
        callbackFunction(cell, flag);
    };
    if (!node) {
        // A piece without a sprite (tools): the move is over at once, on a coming frame.
        scheduleOnce(0, finish);
        return;
    }

    std::vector<FiniteTimeActionPtr> moves;
    if (flag == "droptype") {
        Vec2 from = node->getPosition();
        auto segment = [&](Vec2 to, bool eased) {
            const float distance = std::hypot(to.x - from.x, to.y - from.y);
            // Time grows with distance, so the average speed is the same for each segment: a fall
            // of two grid heights takes twice DROP_ANI_TIME.
            const float time = distance / cb_GridSize.height * ATC::DROP_ANI_TIME;
            FiniteTimeActionPtr move = MoveTo::create(time, to);
            moves.push_back(eased ? EaseOut::create(move, 3.f) : move);
            from = to;
        };
        for (std::size_t i = 0; i < path.size(); ++i) {
            const MovePathPoint& p = path[i];
            const bool last = i + 1 == path.size();
            // Straight points are merged into one segment up to the point before a bend. For
            // points A, B, C, D with a bend at C, A is skipped, the piece eases to B, moves evenly
            // to C, and eases to D. A bend right after another adds a zero-length segment, which
            // takes no time.
            if (p.isInflection) {
                if (i > 0) segment({path[i - 1].x, path[i - 1].y}, true);
                segment({p.x, p.y}, false);
            } else if (last) {
                segment({p.x, p.y}, true);
            }
        }
    } else if (!path.empty()) {
        moves.push_back(EaseInOut::create(MoveTo::create(ATC::EXCHANGE_ANI_TIME, Vec2{path.back().x, path.back().y}), 3.f));
    }
    // An empty path becomes a zero delay, so the sequence still reaches finish and the move is
    // reported.
    FiniteTimeActionPtr motion = moves.empty() ? FiniteTimeActionPtr(DelayTime::create(0)) : (moves.size() == 1 ? moves[0] : FiniteTimeActionPtr(Sequence::create(moves)));
    // Spawn ends with its longer part, so finish waits for both the move and the scaling.
    if (flag != "droptype") motion = Spawn::create(motion, scaleBeat(status));
    node->runAction(Sequence::create(motion, CallFunc::create(finish)));
}

void FruitChessBox::RefreshGoodsMoveAction(int cell) {
    using namespace engine;
    CustomGoodsSprite& piece = *cb_cgArray[cell].item;
    engine::Node::Ptr node = BoardPieceSprite::nodeOf(piece.cg_Sprite);
    const std::vector<MovePathPoint> path = piece.getMovePath();
    piece.cleanMovePath();
    std::weak_ptr<int> alive = m_alive;
    auto finish = [this, alive, cell] {
        if (alive.lock()) RefreshCallbackFunction(cell);
    };
    if (!node) {
        scheduleOnce(0, finish);
        return;
    }
    std::vector<FiniteTimeActionPtr> moves;
    Vec2 from = node->getPosition();
    for (const MovePathPoint& p : path) {
        const Vec2 to{p.x, p.y};
        // 0.08 seconds per grid height: a point two heights away takes 0.16. Unlike a swap, which
        // goes straight to the last point, a shuffle visits each point of the path.
        const float time = std::hypot(to.x - from.x, to.y - from.y) / cb_GridSize.height * 0.08f;
        moves.push_back(EaseInOut::create(MoveTo::create(time, to), 2.f));
        from = to;
    }
    // Appended even when the path is empty, so the sequence has at least this step and
    // RefreshCallbackFunction is still reached.
    moves.push_back(CallFunc::create(finish));
    node->runAction(Sequence::create(moves));
    // The shuffle's exchanges moved records between cells: tags follow.
    syncSpriteTags();
}
