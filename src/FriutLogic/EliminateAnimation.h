// The resolution's presentation half: turns the growth records of one pass into effect-timeline
// steps (the recipes of five, cross, four, three and egg groups), starts the timeline, and owns the
// small effect builders the recipes use (count badge, leaf and egg flights, shake, placing).
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "AnimationManager.h"
#include "EliminateLogic.h"
#include "TimeLineEffects.h"

class EliminateAnimation {
public:
    /// Builders over a resolution, the timeline and the stage's effects (none owned; effects may be
    /// null: steps are still built and played, with no nodes).
    EliminateAnimation(EliminateLogic& logic, std::shared_ptr<AnimationManager> timeline,
                       std::shared_ptr<TimeLineEffects> effects);

    /// Grows counts and soils through the resolution, then appends every group's steps; answers
    /// the resolution's growth records.
    const std::vector<GroupEffects>& createAnimation();
    /// Starts the timeline (playTimeLine).
    void animationPlay();

    /// Puts a node on the top layer at the centre of the cell.
    void addChildToParent(int cell, const std::shared_ptr<engine::Node>& node, int z = 0);
    /// Puts a node on the top layer at a board-layer point.
    void addChildToParentByXY(float x, float y, const std::shared_ptr<engine::Node>& node, int z = 0);
    /// The count badge on the cell's piece: "+" and newCount − 1 (the piece's own count when none
    /// is given); none for 1.
    void addAnimation(int cell, std::optional<int> newCount = std::nullopt);
    /// A hidden leaf at `from` turned toward `to` and its straight flight there; the first leaf's
    /// arrival moves the timeline on.
    std::pair<std::shared_ptr<engine::Node>, engine::ActionPtr> getYeziAction(int from, int to, bool first);
    /// The squash of a shaken piece: four scale steps.
    static engine::ActionPtr getShakeAnimation();
    /// The egg flight: a hidden copy of the from cell's piece (snapshot value) flying to the anchor.
    std::pair<std::shared_ptr<engine::Node>, engine::ActionPtr> xx(int from, int anchor, bool first);
    /// A count popup with the number at a point, and its "disappear" entry in the step.
    void insertCountAnimation(GoodsPosition point, const TimeLineStepPtr& step, int number);
    /// The steps of one group, by its kind (egg steps included).
    void processAnimation(const MatchGroup& group, const GroupEffects& fx);
    /// An egg group's three waiting steps: flights to the anchor, evolution, hatch.
    void getEggAction(const MatchGroup& group);

    /// Heading from (x1, y1) to (x2, y2) in degrees, clockwise from straight up.
    static float getRotionValue(float x1, float y1, float x2, float y2);

    /// Where the blast and the heroes hand their outcome (the board's turn driver; not owned).
    void setBoardHost(EliminateHost* host) { m_host = host; }
    /// Where the staggered blasts and the heroes are timed (default: the running director's).
    void setSchedulers(const Schedulers& timers) { m_timers = timers; }
    /// The colour bomb at `bombCell` goes off: clears it and the clean fruits around it and hands
    /// the board one removal (or "nothing found" when no fruit stands beside it).
    bool boom9Round(int bombCell);
    /// The hero bonus: 3 to 5 heroes land on target fruits, each adding 1 to a count; `done` runs
    /// once when the last bounce has ended (at once when there is no target fruit).
    void createHeroModeaniAndPlayer(std::function<void()> done);
    /// The stage's effects (null: steps are still built and played, with no nodes).
    void setEffects(std::shared_ptr<TimeLineEffects> effects) { m_effects = std::move(effects); }
    /// Drops every pending blast, hero and timeline entry of this resolution (the stage is left).
    void cancelPending() { m_alive = std::make_shared<int>(0); }

private:
    GoodsPosition centreOf(int cell) const;
    int liveValue(int cell) const;
    int snapshotValue(int cell) const;
    TimeLineStepPtr flashStep(const std::vector<int>& cells, bool waiting, int z, const char* sequence, bool flagFirst);
    void badgeEntries(const std::vector<CountGrowth>& growths, const TimeLineStepPtr& step);
    void comboStep(int at, const char* sequence, const std::vector<int>& runCells);
    void leafStep(int anchor, const std::vector<int>& targets);
    void countBadgeStep(const MatchGroup& group, const GroupEffects& fx);

    void later(float delay, std::function<void()> fn);

    EliminateLogic& m_logic;
    EliminateHost* m_host = nullptr;
    std::optional<Schedulers> m_timers;
    std::shared_ptr<AnimationManager> m_timeline;
    std::shared_ptr<TimeLineEffects> m_effects;
    // Timeline entries outlive nothing: they check this before touching the builders.
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
};
