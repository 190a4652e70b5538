// The board as the stage-end screens call it (finish banner, win screen, continue screens), and the
// table the board hands them. The stage scene gives the screens an implementation over its board;
// SettlementBoardOf adapts any board object that has these calls.
#pragma once

#include <map>
#include <memory>
#include <optional>

#include "StageRecord.h"
#include "StageWin.h"
#include "WeakLink.h"

/// What the board hands a result screen (initData).
struct SettlementData {
    /// The board's copy of the stage definition.
    StageRecord stageInfoData;
    /// The board's own tally, piece type to {amount collected, type}; not a copy, so a continue
    /// keeps counting into it. Null (and once the board is gone) reads as nothing collected.
    WeakLink<std::map<int, ItemTarget>> HadGetItemTargets;
    /// Moves left when the stage was won; the win screen's only.
    std::optional<int> remainNumberOfTurns;
    /// The win as the board's settlement stored it; the win screen shows it and records nothing.
    /// Without it (a screen opened on its own) the screen settles the win itself.
    std::optional<StageWinResult> storedWin;
};

class SettlementBoard {
public:
    virtual ~SettlementBoard() = default;
    /// Opens the win screen (the finish banner's end calls it).
    virtual void GameWin() = 0;
    /// A bought continue: the board goes idle with five moves and counts the continue.
    virtual void revivalGameStage() = 0;
    /// Continues bought in this stage.
    virtual int getRevivalCount() const = 0;
    /// Stops the board's hint and thief timers before the stage goes away.
    virtual void ExitChessBoxUnRegister() = 0;
};

/// A SettlementBoard over a board of any class with GameWin, revivalGameStage, getRevivalCount and
/// ExitChessBoxUnRegister, held weakly: once the board is gone the calls do nothing (count 0).
template <class Board>
class SettlementBoardOf final : public SettlementBoard {
public:
    explicit SettlementBoardOf(std::weak_ptr<Board> board) : m_board(std::move(board)) {}

    void GameWin() override {
        if (auto b = m_board.lock()) b->GameWin();
    }
    void revivalGameStage() override {
        if (auto b = m_board.lock()) b->revivalGameStage();
    }
    int getRevivalCount() const override {
        auto b = m_board.lock();
        return b ? b->getRevivalCount() : 0;
    }
    void ExitChessBoxUnRegister() override {
        if (auto b = m_board.lock()) b->ExitChessBoxUnRegister();
    }

private:
    std::weak_ptr<Board> m_board;
};
