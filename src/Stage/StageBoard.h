// The board of a running stage with everything it plays on: the animation layer over it, the
// effects on the stage's top layer, the possible-move checker and the stage's match resolution
// (G_friuteEliminate). The stage scene builds one per stage in the order its set-up asks for and
// keeps it for the stage; tools and tests build one without a scene.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ChessBoxAnimLayer.h"
#include "ChessBoxStage.h"
#include "FruitChessBox.h"
#include "StageRecord.h"
#include "StageTimeLineEffects.h"

class TeachDataPlayer;

/// What the stage hands its board.
struct StageBoardConfig {
    explicit StageBoardConfig(BoardRandom& random_) : random(random_) {}

    /// The board's random source (the run's, or a tool's).
    BoardRandom& random;
    StageRecord stage;
    /// The stage's top layer, where the match effects go (held weakly).
    engine::Node::Ptr topLayer;
    /// Moves the stage starts with (the record's, plus five with the five-moves prop).
    int moves = 0;
    bool usedBomb = false;
    /// The stage scene as the board calls it (null once it is gone).
    WeakLink<FruitChessBoxListener> listener;
    /// The stage scene as the flights call it (null once it is gone).
    WeakLink<ChessBoxStage> counter;
    /// World positions of the target slots (and the boar, 801, on a boss stage).
    std::vector<ItemTargetPos> targets;
    /// The tutorial record (null: no tutorial).
    WeakLink<TeachDataPlayer> teach;
    /// Where the board's timers run (default: the running director's).
    std::optional<Schedulers> timers;
};

class StageBoard {
public:
    /// Builds the animation layer and the board (the cells, the start fill, touch and idle timers),
    /// the checker and the resolution's binding. The layers are not placed yet.
    explicit StageBoard(const StageBoardConfig& config);
    StageBoard(const StageBoard&) = delete;
    StageBoard& operator=(const StageBoard&) = delete;

    /// Puts the board layer into `baseLayer` and the animation layer into `animParent` at z 2 (the
    /// two parents share one origin, the board's lower-left corner), measures where board points lie
    /// on the top layer, and turns the target positions into the animation layer's space.
    void place(const engine::Node::Ptr& baseLayer, const engine::Node::Ptr& animParent);

    const std::shared_ptr<FruitChessBox>& fruitChessBox() const { return m_board; }
    const std::shared_ptr<ChessBoxAnimLayer>& chessBoxAnimObj() const { return m_anim; }
    StageTimeLineEffects& effects() { return *m_effects; }
    /// The resolution as the global G_friuteEliminate names it: it lives and goes with the board.
    std::shared_ptr<EliminateAnimation> friuteEliminate() const;

private:
    // The board keeps its effects and checker; the animation layer and the effects reach the board
    // and the stage through links that read null once those are gone, so nothing needs undoing
    // when this goes.
    std::shared_ptr<ChessBoxAnimLayer> m_anim;
    std::shared_ptr<StageTimeLineEffects> m_effects;
    std::shared_ptr<FruitChessBox> m_board;
    std::weak_ptr<engine::Node> m_topLayer;
};
