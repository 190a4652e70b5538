// What the board's animation layer asks of the stage scene: the target counters, the boar, and the
// strikes of the prop effects. The stage scene implements it; the animation layer holds it without
// owning it.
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
    /// The shovel effect strikes its cell: the shovel acts on the board now.
    virtual void shovelAnimCallback() {}
    /// The wand's spell lands: the wand acts on the board now.
    virtual void MagicFruitCallback() {}
};
