// A stage without its heads-up display: the board, its animation layer and the top layer on one
// root layer, and a stage scene that only records what the board and the flights tell it (moves
// left, props on or off, units landed per target, boss damage, praise, hero mode, the settlement,
// the props spent and their analytics events). Tools, bots and tests play whole turns on it
// through the real turn driver, and props through the stage's own prop flows, headless or not.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ChessBoxStage.h"
#include "FruitChessBoxListener.h"
#include "StageBoard.h"
#include "StagePropActions.h"

class StageBoardHost final : public FruitChessBoxListener, public ChessBoxStage, public PropActionStage {
public:
    /// Where the board's lower-left corner lies on the root layer (the stage scene's board area).
    static constexpr engine::Vec2 kBoardOrigin{0, 248};
    /// How long the hero banner stands before the turn goes on.
    static constexpr float kHeroBannerTime = 1.5f;

    /// Builds the stage's board on a new root layer (not yet added anywhere).
    StageBoardHost(const StageRecord& stage, BoardRandom& random, WeakLink<TeachDataPlayer> teach = {});
    ~StageBoardHost() override;

    /// The root layer: add it to the running scene before touching the board.
    const engine::Node::Ptr& layer() const { return m_root; }
    StageBoard& stageBoard() { return *m_board; }
    FruitChessBox& board() { return *m_board->fruitChessBox(); }
    /// The design-space point of a cell's centre (where a finger touches it).
    engine::Vec2 cellPoint(int cell) const;
    /// The stage's prop flows on this board.
    StagePropActions& props() { return *m_props; }

    // --- what was recorded ---
    int movesShown = -1;
    bool propsEnabled = true;
    int focus = -1;
    std::map<int, int> landedUnits;  // target kind -> units the flights brought
    int bossDamage = 0;
    int heroStarts = 0;
    int finishBanners = 0, wins = 0, losses = 0;
    bool needMoveHead = false;
    std::map<int, int> propsSpent;       // prop type -> charges taken
    std::vector<std::string> propEvents;  // analytics events of the props, in order

    // --- FruitChessBoxListener ---
    void updateCurrFocusIndex(int cell) override { focus = cell; }
    void SetPropsController(bool enabled) override { propsEnabled = enabled; }
    void updateNumOfTurns(int movesLeft) override { movesShown = movesLeft; }
    void heroModeStart(std::function<void()> func) override;
    using FruitChessBoxListener::heroModeStart;
    void setNeedMoveHeadFlag() override { needMoveHead = true; }
    void GameFinishTips(FruitChessBox& board) override;
    void GameWin(FruitChessBox&) override { ++wins; }
    void GameLose(FruitChessBox&) override { ++losses; }

    // --- ChessBoxStage ---
    void UpdateItemTargetCount(int kind, int count) override { landedUnits[kind] += count; }
    int updateItemTargetForBoss(int kind, int count) override;
    void WildBoarHittedAnim() override {}
    void WildBoarSubBloodAnim(int total) override { bossDamage += total; }
    void shovelAnimCallback() override { m_props->shovelAnimCallback(); }
    void MagicFruitCallback() override { m_props->MagicFruitCallback(); }

    // --- PropActionStage ---
    int propFocusCell() const override { return focus; }
    void setPropFocusCell(int cell) override { focus = cell; }
    void takePropCharge(int type, int) override { ++propsSpent[type]; }
    bool isStageTutorialUnfinished() override { return false; }
    void advanceTutorial() override {}
    void reportPropEvent(std::string_view event) override { propEvents.emplace_back(event); }

private:
    engine::Node::Ptr m_root, m_base, m_top;
    std::unique_ptr<StageBoard> m_board;
    std::unique_ptr<StagePropActions> m_props;  // after the board, which it refers to
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
};
