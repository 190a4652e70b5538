// The effects of a running stage as the match resolution's timeline asks for them: nodes go onto
// the stage's top layer, flashes come from the flash pool, bursts, popups, egg layers and badges
// are made per use, and the pieces and the hatched animals are reached through the board.
//
// The stage makes one with its top layer and sets the board once it has one. The top layer is
// held weakly and the board may be cleared or gone: every call then does nothing (logged where a
// node would be lost).
#pragma once

#include <memory>
#include <string>

#include "ChessBoxAnimation.h"
#include "TimeLineEffects.h"
#include "TopEffectPool.h"
#include "engine/Node.h"
#include "engine/Types.h"

class StageTimeLineEffects final : public TimeLineEffects {
public:
    /// Effects on `topLayer`. A board-layer point (x, y) is placed at (x, y) + `offset` on the top
    /// layer. `pool` is where flashes come from (null: the run's TopEffectPool).
    explicit StageTimeLineEffects(const engine::Node::Ptr& topLayer, engine::Vec2 offset = {},
                                  std::shared_ptr<TopEffectPool> pool = nullptr);

    /// The board whose pieces and animals the effects reach (empty: none).
    void setBoard(WeakLink<ChessBoxBoard> board) { m_board = std::move(board); }
    /// The board, or null when none is set or it is gone.
    ChessBoxBoard* board() const;
    /// The offset from board-layer points to top-layer points.
    void setOffset(engine::Vec2 offset) { m_offset = offset; }

    void addChildToParentByXY(float x, float y, const std::shared_ptr<engine::Node>& node, int z) override;
    std::shared_ptr<engine::Node> createSpriteWithFrame(const std::string& frame) override;
    std::shared_ptr<engine::Node> pieceNode(int cell) override;
    std::shared_ptr<TimeLineEffect> getTopEffect(std::weak_ptr<AnimationManager> timeline, bool flag) override;
    std::shared_ptr<TimeLineEffect> createComboAnimation(std::weak_ptr<AnimationManager> timeline) override;
    std::shared_ptr<TimeLineEffect> createAddCountAni(int number) override;
    std::shared_ptr<TimeLineEffect> createCatepillarLayer(int family, std::weak_ptr<AnimationManager> timeline) override;
    void setCountBadge(int cell, int value, int plus) override;
    void AddEggAnimal(int animal, int cell) override;

private:
    std::weak_ptr<engine::Node> m_topLayer;
    engine::Vec2 m_offset;
    std::shared_ptr<TopEffectPool> m_pool;
    WeakLink<ChessBoxBoard> m_board;
};
