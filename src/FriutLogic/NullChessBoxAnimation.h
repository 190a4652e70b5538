// The stage's animation layer as the turn driver and the pieces call it, showing nothing: every call
// does nothing, and the board it is given is kept (board() answers it while it lives). Tests and
// tools derive their fakes from it and override only the calls they record.
#pragma once

#include <optional>
#include <string>

#include "ChessBoxAnimation.h"
#include "NullBoardAnimationLayer.h"

class NullChessBoxAnimation : public NullBoardAnimationLayerOf<ChessBoxAnimation> {
public:
    ChessBoxBoard* board() override { return m_board.lock().get(); }
    void setCallBackListener(WeakLink<ChessBoxBoard> board) override { m_board = std::move(board); }
    void AddIceLander(int, float, float, bool) override {}
    void SetEliminateWay(int) override {}
    void clearTabFruitList() override {}
    void setChessAnimModeStatus(const std::string&) override {}
    void subBossBloodAnim() override {}
    void AddPigAnimInChess(float, float) override {}
    void PigHitedStun() override {}
    bool PigFleeAnimInChess() override { return false; }  // no pig to run: the board refills the cell
    void SetFruitFocusTipsAnim(float, float, const std::string&) override {}
    void RemoveFruitFocusTipsAnim() override {}
    void FruitAnimationForSelf(int, int, float, float, const std::string&, const std::optional<LanderChange>&,
                               bool) override {}
    void EggBrokenAnimForSelf(int, int, float, float, const std::string&, bool, bool) override {}
    void SetFontEffect(const std::string&, float, float) override {}

protected:
    /// The board given by setCallBackListener (null once it is gone).
    WeakLink<ChessBoxBoard> m_board;
};
