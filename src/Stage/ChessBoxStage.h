// What the board's animation layer asks of the stage scene: the target counters and the boar.
// The stage scene implements it; the animation layer holds it without owning it.
#pragma once

class ChessBoxStage {
public:
    virtual ~ChessBoxStage() = default;
    /// A collected piece landed on its target slot: `count` units of `kind`.
    virtual void UpdateItemTargetCount(int kind, int count) = 0;
    /// A collected piece landed on the boar: counts `count` units of `kind`; answers the damage dealt.
    virtual int updateItemTargetForBoss(int kind, int count) = 0;
    /// The boar shows that it was hit.
    virtual void WildBoarHittedAnim() = 0;
    /// The boar shows the damage of a whole turn.
    virtual void WildBoarSubBloodAnim(int total) = 0;
};
