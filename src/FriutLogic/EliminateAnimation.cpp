/*
 * Turns the match groups found by the logic object into steps of the effect timeline, group after
 * group. createAnimation fetches the effects computed for each group, and processAnimation appends
 * that group's recipe of flashes, combos, leaves, badges and egg steps; animationPlay then starts
 * them, so it belongs after createAnimation. Automatic steps move on by themselves, while a
 * waiting step needs exactly one of its effects to call callBacFunc, which is why the builders
 * carry a "first" flag. Nodes are created and placed while building, but motions and sequences
 * queued as entries run only when their step starts. Callbacks hold the timeline and this object's
 * life token weakly, because a step can run after its builder is gone.
 */
#include "EliminateAnimation.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "ATC.h"
#include "BoardCode.h"
#include "engine/Actions.h"
#include "engine/Log.h"

namespace {

std::vector<int> toVector(const CellList& list) {
    std::vector<int> out;
    for (std::size_t i = 0; i < list.size(); ++i) out.push_back(list[i]);
    return out;
}

// The cells a group removes: both runs of a cross (its centre once), else its array.
std::vector<int> groupCells(const MatchGroup& g) {
    std::vector<int> cells = toVector(g.array);
    // A cell shared by both runs is skipped, so it gets one effect: array 10, 11, 12 with cross 3,
    // 11, 19 gives 10, 11, 12, 3, 19.
    if (g.ftype == MATCH_CROSS) {
        for (std::size_t i = 0; i < g.cross.size(); ++i)
            if (std::find(cells.begin(), cells.end(), g.cross[i]) == cells.end()) cells.push_back(g.cross[i]);
    }
    return cells;
}

// A five group's own run; every other kind's run is what it removes.
std::vector<int> runCells(const MatchGroup& g) {
    // In a five group, array can also hold cells of the kind elsewhere on the board;
    // processAnimation treats those separately as its far cells.
    return g.ftype == MATCH_FIVE ? toVector(g.fiveCombo) : groupCells(g);
}

}  // namespace

// The logic object is kept by reference and must outlive this one. The timeline is used without a
// null check, whereas missing effects are tolerated throughout.
EliminateAnimation::EliminateAnimation(EliminateLogic& logic, std::shared_ptr<AnimationManager> timeline,
                                       std::shared_ptr<TimeLineEffects> effects)
    : m_logic(logic), m_timeline(std::move(timeline)), m_effects(std::move(effects)) {}

const std::vector<GroupEffects>& EliminateAnimation::createAnimation() {
    const std::vector<GroupEffects>& all = m_logic.createAnimation();
    // Groups and effects are paired by index, so the shorter list sets the limit and an unmatched
    // group gets no steps.
    const std::size_t n = std::min(all.size(), m_logic.eliminateFriute.size());
    for (std::size_t i = 0; i < n; ++i) processAnimation(m_logic.eliminateFriute[i], all[i]);
    return all;
}

void EliminateAnimation::animationPlay() { m_timeline->playTimeLine(); }

GoodsPosition EliminateAnimation::centreOf(int cell) const {
    if (!m_logic.tmpFruitChessBox) {
        engine::logWarning("effects: no board bound; cell ", cell, " placed at the origin");
        return {};
    }
    return m_logic.tmpFruitChessBox->getXYWithIndex(cell);
}

// Reads the piece on the board as it is now, unlike snapshotValue, which reads the logic object's
// own cell array. Cells are numbered 1 to 64; a cell out of range or without a piece gives 0.
int EliminateAnimation::liveValue(int cell) const {
    const CellArray* cells = const_cast<EliminateLogic&>(m_logic).getParentCGArray();
    if (!cells || cell < 1 || cell > 64 || !(*cells)[cell].item) return 0;
    return (*cells)[cell].item->getValue();
}

int EliminateAnimation::snapshotValue(int cell) const {
    if (cell < 1 || cell > 64 || !m_logic.cb_cgArray[cell].item) return 0;
    return m_logic.cb_cgArray[cell].item->getValue();
}

void EliminateAnimation::addChildToParent(int cell, const std::shared_ptr<engine::Node>& node, int z) {
    const GoodsPosition p = centreOf(cell);
    addChildToParentByXY(p.x, p.y, node, z);
}

void EliminateAnimation::addChildToParentByXY(float x, float y, const std::shared_ptr<engine::Node>& node, int z) {
    if (m_effects && node) m_effects->addChildToParentByXY(x, y, node, z);
}

// Uses newCount when given, else the count of the piece on the board, else 1. The badge shows the
// surplus over one piece: a count of 3 passes 2, and a count of 1 or 0 passes 0.
void EliminateAnimation::addAnimation(int cell, std::optional<int> newCount) {
    if (!m_effects) return;
    const CellArray* cells = m_logic.getParentCGArray();
    int count = 1;
    if (newCount) {
        count = *newCount;
    } else if (cells && cell >= 1 && cell <= 64 && (*cells)[cell].item) {
        count = (*cells)[cell].item->getGoodsCount();
    }
    m_effects->setCountBadge(cell, liveValue(cell), std::max(0, count - 1));
}

// Gives the angle in degrees from the positive y direction towards positive x, for turning a leaf
// along its flight. From (0,0), the target (10,10) gives 45, (10,0) gives 90 and (-10,10) gives
// -45.
float EliminateAnimation::getRotionValue(float x1, float y1, float x2, float y2) {
    if (x1 == x2 && y1 == y2) return 180.f;
    // Handled before the division below, whose divisor would be zero for points of equal height.
    if (y1 == y2) return x2 > x1 ? 90.f : -90.f;
    float a = std::atan((x2 - x1) / (y2 - y1)) * 57.29577951f;
    // The arctangent can't tell a direction from its opposite, so a target with the smaller y
    // needs a half turn. From (0,0) to (10,-10) it yields -45, corrected to 135; to (-10,-10) it
    // yields 45, corrected to 225.
    if ((a > 0 && x2 < x1) || (a < 0 && x1 < x2)) a += 180.f;
    // Zero means a vertical line, which the sign tests above leave alone; the y order alone
    // decides between 0 and 180.
    if (a == 0) return y1 < y2 ? 0.f : 180.f;
    return a;
}

std::pair<std::shared_ptr<engine::Node>, engine::ActionPtr> EliminateAnimation::getYeziAction(int from, int to, bool first) {
    const GoodsPosition a = centreOf(from), b = centreOf(to);
    std::shared_ptr<engine::Node> leaf = m_effects ? m_effects->createSpriteWithFrame("dayezi.png") : nullptr;
    // An empty node stands in for a missing picture, so the motion and its arrival call still have
    // a node to run on.
    if (!leaf) leaf = engine::Node::create();
    leaf->setVisible(false);
    leaf->setRotation(getRotionValue(a.x, a.y, b.x, b.y));
    addChildToParent(from, leaf, 3);
    // The leaf will own the running motion, and the motion owns this callback; a strong pointer
    // here would close a cycle and keep the leaf alive.
    std::weak_ptr<engine::Node> weakLeaf = leaf;
    std::weak_ptr<AnimationManager> timeline = m_timeline;
    // One call that removes and then moves on: a node taken off its parent runs nothing further.
    auto arrive = engine::CallFunc::create([weakLeaf, timeline, first] {
        if (auto l = weakLeaf.lock()) l->removeFromParent();
        if (first)
            if (auto t = timeline.lock()) t->callBacFunc();
    });
    // The move is relative, from one cell centre to the other, and takes the same time whatever
    // the distance, so leaves started together arrive together.
    engine::ActionPtr motion =
        engine::Sequence::create(engine::MoveBy::create(ATC::YEZI_ANI_TIME, engine::Vec2{b.x - a.x, b.y - a.y}), arrive);
    return {leaf, motion};
}

engine::ActionPtr EliminateAnimation::getShakeAnimation() {
    using namespace engine;
    // The zero-length first part squeezes the width to 0.7 at once. The others take 2/30, 3/30 and
    // 4/30, in all 0.3 seconds, and the last returns both axes to 1 so the piece isn't left
    // distorted.
    return Sequence::create(EaseOut::create(ScaleTo::create(0.f, 0.7f, 1.f), 3.f),
                            EaseInOut::create(ScaleTo::create(2.f / 30.f, 1.f, 0.6f), 3.f),
                            EaseInOut::create(ScaleTo::create(3.f / 30.f, 0.8f, 1.1f), 3.f),
                            ScaleTo::create(4.f / 30.f, 1.f, 1.f));
}

// Builds an egg's flight to the anchor: a separate sprite moves there and the board's own piece is
// untouched. Only the flight built with first set moves the timeline on.
std::pair<std::shared_ptr<engine::Node>, engine::ActionPtr> EliminateAnimation::xx(int from, int anchor, bool first) {
    const GoodsPosition a = centreOf(from), b = centreOf(anchor);
    // getCatepillarSpriteByIndex: the piece's frame as the resolution saw it.
    const std::string frame = "fruit_type_" + std::to_string(snapshotValue(from)) + ".png";
    std::shared_ptr<engine::Node> egg = m_effects ? m_effects->createSpriteWithFrame(frame) : nullptr;
    if (!egg) egg = engine::Node::create();
    egg->setVisible(false);  // idle until its step: the entry shows it
    addChildToParent(from, egg, 1);
    std::weak_ptr<engine::Node> weakEgg = egg;
    std::weak_ptr<AnimationManager> timeline = m_timeline;
    auto arrive = engine::CallFunc::create([weakEgg, timeline, first] {
        if (auto e = weakEgg.lock()) e->removeFromParent();
        if (first)
            if (auto t = timeline.lock()) t->callBacFunc();
    });
    // The ease wraps the move alone; the arrival call follows it in the sequence, so the egg is
    // removed only once the move has finished.
    engine::ActionPtr motion = engine::Sequence::create(
        engine::EaseOut::create(engine::MoveBy::create(ATC::EGG_ANI_TIME, engine::Vec2{b.x - a.x, b.y - a.y}), ATC::EASE_RATE),
        arrive);
    return {egg, motion};
}

void EliminateAnimation::insertCountAnimation(GoodsPosition point, const TimeLineStepPtr& step, int number) {
    std::shared_ptr<TimeLineEffect> popup = m_effects ? m_effects->createAddCountAni(number) : nullptr;
    if (!popup) return;
    addChildToParentByXY(point.x, point.y, popup->node(), 2);
    m_timeline->addActionToTimeNode(AnimationManager::getTimeNode(popup, std::string("disappear")), step);
}

// Queues the badge changes as function entries, so the numbers change when the step starts and not
// while the pass is being built. The token is checked before this object is touched, since the
// timeline may still hold these entries after it is destroyed.
void EliminateAnimation::badgeEntries(const std::vector<CountGrowth>& growths, const TimeLineStepPtr& step) {
    std::weak_ptr<int> alive = m_alive;
    for (const CountGrowth& g : growths) {
        const int cell = g.cell;
        TimeLineArgs args;
        args.count = g.newCount;
        m_timeline->addActionToTimeNode(
            AnimationManager::getTimeNode(std::shared_ptr<engine::Node>(),
                                          TimeLineFunc([this, alive, cell](const std::shared_ptr<engine::Node>&, int count) {
                                              if (alive.lock()) addAnimation(cell, count);
                                          }),
                                          args),
            step);
    }
}

// Adds one flash per cell and returns the step so that callers can append more to it. At most one
// flash gets the advancing flag: every callBacFunc moves one step further, so a second one would
// cut the following step short.
TimeLineStepPtr EliminateAnimation::flashStep(const std::vector<int>& cells, bool waiting, int z, const char* sequence,
                                              bool flagFirst) {
    TimeLineStepPtr step = waiting ? m_timeline->addTimeNodeToTimeLineWithNoCallBack() : m_timeline->addTimeNodeToTimeLine();
    bool first = true;
    for (int cell : cells) {
        std::shared_ptr<TimeLineEffect> flash = m_effects ? m_effects->getTopEffect(m_timeline, flagFirst && first) : nullptr;
        first = false;
        if (!flash) continue;
        addChildToParent(cell, flash->node(), z);
        m_timeline->addActionToTimeNode(AnimationManager::getTimeNode(flash, std::string(sequence)), step);
    }
    return step;
}

void EliminateAnimation::comboStep(int at, const char* sequence, const std::vector<int>& cells) {
    // The combo's playeNextShizi4 moves on; the run's flashes only show.
    TimeLineStepPtr step = flashStep(cells, true, 1, "shanguang", false);
    std::shared_ptr<TimeLineEffect> combo = m_effects ? m_effects->createComboAnimation(m_timeline) : nullptr;
    if (!combo) return;
    addChildToParent(at, combo->node(), 2);
    // The combo stands first: it is the step's advancing effect.
    step->entries.insert(step->entries.begin(), AnimationManager::getTimeNode(combo, std::string(sequence)));
}

// The targets must not be empty, as a waiting step without a leaf would have nothing to move it
// on; both callers test this first. All flights last equally long, so the first leaf's arrival
// stands for all of them.
void EliminateAnimation::leafStep(int anchor, const std::vector<int>& targets) {
    TimeLineStepPtr step = m_timeline->addTimeNodeToTimeLineWithNoCallBack();
    bool first = true;
    for (int cell : targets) {
        auto [leaf, motion] = getYeziAction(anchor, cell, first);
        first = false;
        m_timeline->addActionToTimeNode(AnimationManager::getTimeNode(leaf, motion), step);
    }
}

void EliminateAnimation::countBadgeStep(const MatchGroup& group, const GroupEffects& fx) {
    if (group.isEgg || !fx.badge) return;
    // In an automatic step the default entry comes first, so the next step, or the hand-over to
    // the board, begins just before this popup starts, within the same call.
    TimeLineStepPtr step = m_timeline->addTimeNodeToTimeLine();
    insertCountAnimation(GoodsPosition{fx.badge->x, fx.badge->y}, step, fx.badge->number);
}

// Appends the steps of the group's kind, then a closing part: the egg steps for an egg group, or
// the count popup for others. A kind without a recipe returns early and gets neither.
void EliminateAnimation::processAnimation(const MatchGroup& group, const GroupEffects& fx) {
    const std::vector<int> run = runCells(group);
    switch (group.ftype) {
        case MATCH_FIVE: {
            // The step's default entry starts the combo step from within, and the badges change
            // right after that in the same call; the timeline doesn't wait for them.
            badgeEntries(fx.around, m_timeline->addTimeNodeToTimeLine());  // F1
            comboStep(group.moveTag, "shizixiaochu4", run);                 // F2
            std::vector<int> far;  // the kind's cells outside the run
            for (std::size_t i = 0; i < group.array.size(); ++i)
                if (!group.fiveCombo.contains(group.array[i])) far.push_back(group.array[i]);
            // With a run of 1 to 5 and an array that adds 20 and 33, leaves fly to 20 and 33 and
            // those two then flash. Without such cells both waiting steps are left out, since
            // nothing would end them.
            if (!far.empty()) {
                leafStep(group.moveTag, far);                        // F3
                flashStep(far, true, 2, "shizishanguang", true);     // F4
            }
            break;
        }
        case MATCH_CROSS: {
            m_timeline->addTimeNodeToTimeLine();  // C1: its +1 growth shows no badge
            TimeLineStepPtr c2 = m_timeline->addTimeNodeToTimeLine();
            for (const CountGrowth& g : fx.lineBonus) {
                // These flashes are unflagged and sit in an automatic step, so the badges and the
                // combo don't wait for them to end.
                std::shared_ptr<TimeLineEffect> flash = m_effects ? m_effects->getTopEffect(m_timeline, false) : nullptr;
                if (!flash) continue;
                addChildToParent(g.cell, flash->node(), 3);
                const int value = liveValue(g.cell);
                TimeLineArgs args;
                // The flashes spread outwards: distance 3 waits three times CROSS_ADD_ANI_TIME,
                // and distance 0 starts at once.
                args.delay = static_cast<float>(g.distance) * ATC::CROSS_ADD_ANI_TIME;
                // The sequence name is fixed while building, from the piece's value at that
                // moment: 4 gives "shizishanguang_qiu_4", and an empty cell falls back to 1.
                m_timeline->addActionToTimeNode(
                    AnimationManager::getTimeNode(flash, "shizishanguang_qiu_" + std::to_string(value ? value : 1), args), c2);
            }
            badgeEntries(fx.lineBonus, m_timeline->addTimeNodeToTimeLine());  // C3
            comboStep(group.centre, "shizixiaochu", run);                      // C4
            break;
        }
        case MATCH_FOUR: {
            comboStep(group.moveTag, "shizixiaochu4", run);  // R1
            // Without grown neighbours the combo is the whole recipe, and no waiting step is made
            // that would have no leaf or flash to end it.
            if (!fx.around.empty()) {
                std::vector<int> neighbours;
                for (const CountGrowth& g : fx.around) neighbours.push_back(g.cell);
                leafStep(group.moveTag, neighbours);  // R2
                // R3: shakes, flashes (the first flagged one moves on) and badges.
                TimeLineStepPtr r3 = flashStep(neighbours, true, 2, "shizishanguang", true);
                for (int cell : neighbours) {
                    std::shared_ptr<engine::Node> piece = m_effects ? m_effects->pieceNode(cell) : nullptr;
                    if (!piece) continue;
                    TimeLineArgs args;
                    // The delay becomes a wait in front of the shake. The entry makes the piece
                    // visible when the step starts, not after the delay.
                    args.delay = ATC::SHAKE_DELAY_TIME;
                    m_timeline->addActionToTimeNode(AnimationManager::getTimeNode(piece, getShakeAnimation(), args), r3);
                }
                badgeEntries(fx.around, r3);
            }
            break;
        }
        case MATCH_THREE:
            badgeEntries(fx.around, m_timeline->addTimeNodeToTimeLine());  // T1
            break;
        default:
            engine::logWarning("effects: group of kind ", group.ftype, " has no recipe");
            return;
    }
    if (group.isEgg) {
        getEggAction(group);
    } else {
        countBadgeStep(group, fx);  // B
    }
}

// Appends up to three steps: the flights to the anchor, the evolution over it, and a final
// function that settles the anchor's piece. The first two are left out when they have nothing to
// show; the third is appended in every case, so the timeline always has a way on.
void EliminateAnimation::getEggAction(const MatchGroup& group) {
    const int anchor = group.ftype == MATCH_CROSS ? group.centre : group.moveTag;
    // E1: the other eggs fly to the anchor; the first arrival moves on.
    std::vector<int> others;
    for (int cell : groupCells(group))
        if (cell != anchor) others.push_back(cell);
    if (!others.empty()) {
        TimeLineStepPtr e1 = m_timeline->addTimeNodeToTimeLineWithNoCallBack();
        bool first = true;
        for (int cell : others) {
            auto [egg, motion] = xx(cell, anchor, first);
            first = false;
            m_timeline->addActionToTimeNode(AnimationManager::getTimeNode(egg, motion), e1);
        }
    }

    // An anchor under ice does not advance (its ice breaks instead): it shows no evolution and
    // no animal hatches from it.
    const bool icedAnchor = anchor >= 1 && anchor <= 64 && m_logic.cb_cgArray[anchor].isIced();

    // E2: the evolution layer, chosen by the anchor's value before the board advances it.
    const int value = snapshotValue(anchor);
    // These defaults serve the values not caught below, such as 712. The test for 703 has to come
    // before the one for 704 and under, which would otherwise take it; 702 and 704 share a pose
    // and an evolution.
    int family = 2;
    const char* pose = "catepillar_2_shui";
    const char* evolve = "catepillar_2_3";
    if (value == 703) {
        family = 1, pose = "catepillar_1_4", evolve = "catepillar_1_2";
    } else if (value <= 704) {
        family = 1, pose = "catepillar_1_3", evolve = "catepillar_1_1";
    } else if (value == 714) {
        pose = "catepillar_2_5", evolve = "catepillar_2_2";
    } else if (value == 713) {
        pose = "catepillar_2_4", evolve = "catepillar_2_1";
    }
    std::shared_ptr<TimeLineEffect> layer =
        m_effects && !icedAnchor ? m_effects->createCatepillarLayer(family, m_timeline) : nullptr;
    // Ice is an expected reason to have no layer and stays silent, while a layer that couldn't be
    // made is logged. Either way no waiting step is added, because only the layer could end it.
    if (icedAnchor) {
        // no E2
    } else if (layer) {
        TimeLineStepPtr e2 = m_timeline->addTimeNodeToTimeLineWithNoCallBack();
        addChildToParent(anchor, layer->node(), 1);
        // The pose runs now, while the pass is being built; the evolution is queued and plays when
        // the step is reached.
        layer->runSequence(pose);
        m_timeline->addActionToTimeNode(AnimationManager::getTimeNode(layer, std::string(evolve)), e2);
    } else {
        engine::logWarning("effects: no evolution layer for the egg at cell ", anchor, "; its step is left out");
    }

    // E3: the hatch joins the flights, or the anchor's piece shows again; then the timeline goes on.
    TimeLineStepPtr e3 = m_timeline->addTimeNodeToTimeLineWithNoCallBack();
    std::weak_ptr<int> alive = m_alive;
    // The function is stored inside the timeline's own step, so a strong pointer back to the
    // timeline would keep both alive.
    std::weak_ptr<AnimationManager> timeline = m_timeline;
    std::shared_ptr<engine::Node> piece = m_effects ? m_effects->pieceNode(anchor) : nullptr;
    // The function advances the timeline itself, as its last act. An automatic step's default
    // entry would run first and could hand over to the board before the hatched animal had joined
    // the queue.
    m_timeline->addActionToTimeNode(
        AnimationManager::getTimeNode(piece,
                                      TimeLineFunc([this, alive, timeline, anchor, value, icedAnchor](const std::shared_ptr<engine::Node>& node, int) {
                                          if (alive.lock()) {
                                              // Only the last egg stage of each family hatches:
                                              // 703 queues animal 704 and 714 queues 715. Any
                                              // other value, or an iced anchor, shows the piece
                                              // again if it has a node.
                                              if (!icedAnchor && (value == 703 || value == 714)) {
                                                  if (m_effects) m_effects->AddEggAnimal(value + 1, anchor);
                                              } else if (node) {
                                                  node->setVisible(true);
                                              }
                                          }
                                          // Kept outside the token check, so the pass still moves
                                          // on when the object that built it is gone.
                                          if (auto t = timeline.lock()) t->callBacFunc();
                                      })),
        e3);
}
