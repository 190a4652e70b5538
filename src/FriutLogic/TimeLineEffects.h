// What the pass's effect builders ask of the stage side: the top layer, sprites from frames, the
// pieces' nodes, the pooled flash, the combo burst, the count popup, the egg evolution layers, the
// count badge and the hatched animal's flight. The stage's animation layer implements it; tests
// use a recorder.
#pragma once

#include <memory>
#include <string>

#include "AnimationManager.h"
#include "engine/Node.h"

/// The tag of a piece's count badge on its sprite.
inline constexpr int kCountBadgeTag = 1243;

class TimeLineEffects {
public:
    virtual ~TimeLineEffects() = default;
    /// Puts the node on the running stage's top layer at a board-layer point, at depth z.
    virtual void addChildToParentByXY(float x, float y, const std::shared_ptr<engine::Node>& node, int z) = 0;
    /// A plain sprite of a sheet frame ("dayezi.png", "fruit_type_<value>.png").
    virtual std::shared_ptr<engine::Node> createSpriteWithFrame(const std::string& frame) = 0;
    /// The node of the cell's piece sprite; null when the cell has none.
    virtual std::shared_ptr<engine::Node> pieceNode(int cell) = 0;
    /// A flash from the pool (TopEffect); with `flag` the end of its "shizishanguang" calls the
    /// timeline's callBacFunc once.
    virtual std::shared_ptr<TimeLineEffect> getTopEffect(std::weak_ptr<AnimationManager> timeline, bool flag) = 0;
    /// A new combo burst (TestComboAnimation); its layout's playeNextShizi4 calls callBacFunc.
    virtual std::shared_ptr<TimeLineEffect> createComboAnimation(std::weak_ptr<AnimationManager> timeline) = 0;
    /// A new count popup (AddCountAni) showing the number; it removes itself after "disappear".
    virtual std::shared_ptr<TimeLineEffect> createAddCountAni(int number) = 0;
    /// A new egg evolution layer made with the timeline and no flag: family 1 CatepillarLayer,
    /// 2 CatepillarLayer2; the end of its sequence calls callBacFunc.
    virtual std::shared_ptr<TimeLineEffect> createCatepillarLayer(int family, std::weak_ptr<AnimationManager> timeline) = 0;
    /// The count badge: drops the badge (kCountBadgeTag) of the cell's piece, then, when plus > 0,
    /// adds an AddNumberLayer for `value` whose lb_count reads "+" and plus.
    virtual void setCountBadge(int cell, int value, int plus) = 0;
    /// The board queues the flight of a hatched animal (704 or 715) from the cell.
    virtual void AddEggAnimal(int animal, int cell) = 0;
};
