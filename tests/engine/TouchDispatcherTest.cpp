// Touch dispatch: priorities, claims, swallowing, nodes leaving the scene, and changes made by
// callbacks in the middle of a dispatch.
#include "TestDesign.h"
#include "engine/TouchDispatcher.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/Director.h"
#include "engine/Log.h"
#include "engine/Node.h"

namespace engine {
namespace {

// The fixture's director is built from this: the shared 640 by 1136 design area with headless on
// and render off. Coordinates in the tables below assume that area, such as a right half that
// starts at x = 320.
DirectorConfig headlessConfig() {
    DirectorConfig c = engine_test::inDesign();
    c.headless = true;
    c.render = false;
    return c;
}

// All three positions are set to p, so a fresh touch has not travelled. The id defaults to 0, so
// tests that leave it out keep talking about one and the same touch.
Touch touchAt(Vec2 p, int id = 0) { return Touch{id, p, p, p}; }

// A running scene and a log of every callback: "name:began+" (claimed), "name:began-" (declined),
// "name:moved", "name:ended", "name:cancelled".
class TouchFixture : public ::testing::Test {
protected:
    // Listeners are served only while their node is in the running scene, so the scene has to run
    // before any test body begins.
    void SetUp() override { director.runWithScene(scene); }

    /// A node in the running scene (under `parent` when given).
    Node::Ptr node(const Node::Ptr& parent = nullptr) {
        // The tree keeps its own reference to the node, which is why tests can pass node()
        // straight into addListener and drop the result.
        auto n = Node::create();
        (parent ? parent : Node::Ptr(scene))->addChild(n);
        return n;
    }
    /// A listener that logs everything and claims where `claims` says.
    TouchListenerPtr listener(const std::string& name, std::function<bool(const Touch&)> claims = nullptr,
                              bool swallow = true) {
        auto l = std::make_shared<TouchListener>();
        l->swallow = swallow;
        l->onBegan = [this, name, claims](const Touch& t) {
            // Without a predicate the listener claims every touch. The entry is logged while the
            // dispatcher is asking, so the order of ":began" entries is the order of asking,
            // declines included.
            const bool yes = claims ? claims(t) : true;
            log.push_back(name + (yes ? ":began+" : ":began-"));
            return yes;
        };
        l->onMoved = [this, name](const Touch&) { log.push_back(name + ":moved"); };
        l->onEnded = [this, name](const Touch&) { log.push_back(name + ":ended"); };
        l->onCancelled = [this, name](const Touch&) { log.push_back(name + ":cancelled"); };
        return l;
    }
    // Rect is written as x, y, width, height: {100, 100, 100, 50} holds (120, 120) but not (300,
    // 500). It is captured by value, so the predicate can outlive the call.
    static std::function<bool(const Touch&)> inside(Rect r) {
        return [r](const Touch& t) { return r.containsPoint(t.location); };
    }
    static std::function<bool(const Touch&)> never() {
        return [](const Touch&) { return false; };
    }
    // Plays one whole touch through a single Touch object. For p = (120, 120) it begins there,
    // moves with previous (120, 120) and location (121, 121), and ends with those same values.
    void tap(Vec2 p, int id = 0) {
        Touch t = touchAt(p, id);
        d.touchBegan(t);
        // Must come before location is overwritten, or previous would hold the new position.
        t.previous = t.location;
        t.location = p + Vec2{1.f, 1.f};
        d.touchMoved(t);
        d.touchEnded(t);
    }

    Director director{headlessConfig()};
    std::shared_ptr<Scene> scene = Scene::create();
    // Bound to the director's own dispatcher, so it has to be declared after director: members are
    // initialised in declaration order.
    TouchDispatcher& d = director.touchDispatcher();
    std::vector<std::string> log;
};

using Log = std::vector<std::string>;

// --- the stacked screen: map, a dialog over it that swallows everything, its buttons ----------

struct StackCase {
    // Becomes part of the generated test name, so it must be unique in its table and made of
    // letters, digits or underscores only. The same goes for the labels of the other case structs.
    std::string label;
    Vec2 point;
    bool dialogRemoved;
    Log expected;
};

class StackedHandlers : public TouchFixture, public ::testing::WithParamInterface<StackCase> {};

TEST_P(StackedHandlers, EachTouchGoesToTheFrontmostClaimerOnly) {
    const StackCase& c = GetParam();
    auto map = node();
    auto dialog = node();
    auto ok = node(dialog);
    auto close = node(dialog);
    // Lower numbers are asked first, so the map at 0 stands behind the dialog at -10, which stands
    // behind its buttons at -11.
    d.addListener(listener("map"), map, 0);
    // No predicate and swallow left on: the dialog claims whatever its buttons decline, so the map
    // hears nothing while the dialog is up.
    d.addListener(listener("dialog"), dialog, -10);
    d.addListener(listener("ok", inside({100, 100, 100, 50})), ok, -11);
    d.addListener(listener("close", inside({500, 900, 60, 60})), close, -11);
    // The buttons are children of the dialog and leave the scene with it. Their nodes stay alive
    // through the locals here, yet (120, 120) then goes to the map without even a "close:began-"
    // in the log.
    if (c.dialogRemoved) dialog->removeFromParent();
    tap(c.point);
    EXPECT_EQ(log, c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, StackedHandlers,
    ::testing::Values(
        // Buttons share a priority: the later registered ("close") is asked first.
        StackCase{"onOk", {120, 120}, false, {"close:began-", "ok:began+", "ok:moved", "ok:ended"}},
        StackCase{"onClose", {520, 920}, false, {"close:began+", "close:moved", "close:ended"}},
        StackCase{"elsewhere",
                  {300, 500},
                  false,
                  {"close:began-", "ok:began-", "dialog:began+", "dialog:moved", "dialog:ended"}},
        StackCase{"dialogGoneOnOk", {120, 120}, true, {"map:began+", "map:moved", "map:ended"}},
        StackCase{"dialogGoneElsewhere", {300, 500}, true, {"map:began+", "map:moved", "map:ended"}}),
    [](const auto& tp) { return tp.param.label; });

// --- a handler that closes its own dialog while the touch begins ----------------------------

struct CloseCase {
    std::string label;
    // Decides which ending is expected: a listener whose node is alive but off the scene is told
    // "cancelled", while one whose node is destroyed hears nothing more.
    bool keepNodes;  // the test still holds the removed nodes (else they are destroyed)
    Log expected;
};

class RemovesOwnAncestor : public TouchFixture, public ::testing::WithParamInterface<CloseCase> {};

TEST_P(RemovesOwnAncestor, TouchGoesNowhereFurtherAndNothingMoreReachesIt) {
    auto map = node();
    auto dialog = node();
    auto button = node(dialog);
    d.addListener(listener("map"), map, 0);
    d.addListener(listener("dialog"), dialog, -10);
    // Weak, so that the callback does not keep the dialog alive; with a strong reference the
    // nodesDestroyed case could not destroy anything.
    std::weak_ptr<Node> weakDialog = dialog;
    auto closer = listener("button");
    // A copy of the logging callback, taken before onBegan is replaced, so the wrapper can still
    // log and claim through it.
    auto claim = closer->onBegan;
    closer->onBegan = [claim, weakDialog](const Touch& t) {
        // The removal happens before the claim is returned, so the dispatcher receives a "yes"
        // from a listener whose node has already left the scene, or no longer exists. The closure
        // itself survives this because the test still holds closer.
        if (auto dlg = weakDialog.lock()) dlg->removeFromParent();
        return claim(t);
    };
    d.addListener(closer, button, -11);
    // Leaves the tree with the last strong references, so removeFromParent in the callback
    // destroys the dialog and the button on the spot. It has to follow addListener, which needs
    // both nodes.
    if (!GetParam().keepNodes) {
        dialog.reset();
        button.reset();
    }

    tap({10, 10});
    EXPECT_EQ(log, GetParam().expected);

    // The screen goes on: the next touch reaches the map.
    log.clear();
    tap({10, 10});
    EXPECT_EQ(log, (Log{"map:began+", "map:moved", "map:ended"}));
    if (!GetParam().keepNodes) {
        // Only the map is left, since the entries of the dialog and the button went with their
        // nodes. With the nodes kept this is not checked.
        EXPECT_EQ(d.listenerCount(), 1u);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, RemovesOwnAncestor,
                         ::testing::Values(CloseCase{"nodesKept", true, {"button:began+", "button:cancelled"}},
                                           CloseCase{"nodesDestroyed", false, {"button:began+"}}),
                         [](const auto& tp) { return tp.param.label; });

// --- order of asking ----------------------------------------------------------------------------

struct OrderCase {
    std::string label;
    std::vector<std::pair<std::string, int>> registered;  // in registration order
    // Applied by name once everything is registered, to show that setPriority is not the same as
    // registering again.
    std::vector<std::pair<std::string, int>> reprioritised;
    Log expected;
};

class AskingOrder : public TouchFixture, public ::testing::WithParamInterface<OrderCase> {};

TEST_P(AskingOrder, LowerPriorityFirstThenLaterRegisteredFirst) {
    // Keeps each listener at the same index as its row in registered, which the name lookup below
    // relies on, and keeps the raw pointers given to setPriority valid.
    std::vector<TouchListenerPtr> keep;
    for (const auto& [name, prio] : GetParam().registered) {
        // Every listener declines, so nothing is swallowed and a single began walks the whole
        // line.
        keep.push_back(listener(name, never()));
        d.addListener(keep.back(), node(), prio);
    }
    for (const auto& [name, prio] : GetParam().reprioritised)
        for (size_t i = 0; i < keep.size(); ++i)
            if (GetParam().registered[i].first == name) d.setPriority(keep[i].get(), prio);
    d.touchBegan(touchAt({1, 1}));
    Log expected;
    for (const auto& n : GetParam().expected)
        expected.push_back(n + ":began-");
    EXPECT_EQ(log, expected);
}

// In "reprioritised", a moves from 5 to -1 and joins b and d. Among these the later registered
// goes first, giving d, b, a, and then c at 5. Had a counted as newly registered, it would have
// come before d.
INSTANTIATE_TEST_SUITE_P(
    Table, AskingOrder,
    ::testing::Values(
        OrderCase{"allEqual", {{"a", 0}, {"b", 0}, {"c", 0}}, {}, {"c", "b", "a"}},
        OrderCase{"mixed", {{"a", 5}, {"b", -1}, {"c", 5}, {"d", -1}}, {}, {"d", "b", "c", "a"}},
        OrderCase{"negativeAndLarge", {{"a", 1000}, {"b", -1000}, {"c", 0}}, {}, {"b", "c", "a"}},
        // A new priority keeps the registration order among equals.
        OrderCase{"reprioritised", {{"a", 5}, {"b", -1}, {"c", 5}, {"d", -1}}, {{"a", -1}}, {"d", "b", "a", "c"}},
        OrderCase{"reprioritisedToFront", {{"a", 0}, {"b", 0}, {"c", 0}}, {{"a", -5}}, {"a", "c", "b"}}),
    [](const auto& tp) { return tp.param.label; });

// --- claims and swallowing --------------------------------------------------------------------

TEST_F(TouchFixture, NonSwallowingClaimersAllGetMovedAndEndedInClaimOrder) {
    // a and b claim without swallowing, so the search goes on past them. c declines and therefore
    // gets no moved or ended, and e is never asked because d in front of it claims and swallows.
    d.addListener(listener("a", nullptr, false), node(), 0);
    d.addListener(listener("b", nullptr, false), node(), 1);
    d.addListener(listener("c", never()), node(), 2);
    d.addListener(listener("d"), node(), 3);  // swallows: the search stops here
    d.addListener(listener("e"), node(), 4);
    tap({5, 5});
    EXPECT_EQ(log, (Log{"a:began+", "b:began+", "c:began-", "d:began+", "a:moved", "b:moved", "d:moved", "a:ended",
                        "b:ended", "d:ended"}));
}

TEST_F(TouchFixture, ClaimsAreKeptPerTouchId) {
    // Both have priority 0, so right is asked first. Touch 1 at x = 100 is declined by right and
    // claimed by left; touch 2 at x = 500 is claimed by right at once, and left is not asked.
    d.addListener(listener("left", inside({0, 0, 320, 1136})), node(), 0);
    d.addListener(listener("right", inside({320, 0, 320, 1136})), node(), 0);
    d.touchBegan(touchAt({100, 100}, 1));
    d.touchBegan(touchAt({500, 100}, 2));
    d.touchMoved(touchAt({510, 100}, 2));
    // Ending touch 1 must leave the claim on touch 2 in place, which the later "right:cancelled"
    // shows.
    d.touchEnded(touchAt({110, 100}, 1));
    d.touchMoved(touchAt({110, 100}, 1));  // over: nobody hears it
    d.touchCancelled(touchAt({510, 100}, 2));
    EXPECT_EQ(log,
              (Log{"right:began-", "left:began+", "right:began+", "right:moved", "left:ended", "right:cancelled"}));
}

TEST_F(TouchFixture, MovedAndEndedWithoutAClaimGoNowhere) {
    d.addListener(listener("never", never()), node(), 0);
    tap({1, 1});
    // Id 7 never began, unlike the tap above, which began but was declined. Both must end in
    // silence.
    d.touchMoved(touchAt({1, 1}, 7));
    d.touchEnded(touchAt({1, 1}, 7));
    EXPECT_EQ(log, (Log{"never:began-"}));
}

TEST_F(TouchFixture, BeganAgainOnAStillClaimedIdCancelsTheOldClaimFirst) {
    d.addListener(listener("a"), node(), 0);
    d.touchBegan(touchAt({1, 1}));
    // Same id 0 with no end in between. The old claim is closed with a cancelled before anybody is
    // asked again, so the listener sees a balanced sequence for each claim.
    d.touchBegan(touchAt({2, 2}));  // the end of the first was lost
    d.touchEnded(touchAt({2, 2}));
    EXPECT_EQ(log, (Log{"a:began+", "a:cancelled", "a:began+", "a:ended"}));
}

TEST_F(TouchFixture, CancelAllEndsEveryClaimWithItsLastLocation) {
    std::vector<Vec2> cancelledAt;
    auto l = listener("a", nullptr, false);
    // Replaces the logging callback, so cancellations show up in cancelledAt and not in log.
    l->onCancelled = [&](const Touch& t) { cancelledAt.push_back(t.location); };
    d.addListener(l, node(), 0);
    d.touchBegan(touchAt({1, 1}, 1));
    d.touchBegan(touchAt({2, 2}, 2));
    Touch moved = touchAt({3, 3}, 1);
    d.touchMoved(moved);
    // Touch 1 has moved, so it is cancelled at (3, 3) and not at (1, 1) where it began; touch 2
    // never moved and is cancelled at (2, 2). The two ends that follow find no claim, hence no
    // "a:ended".
    d.cancelAll();
    d.touchEnded(touchAt({3, 3}, 1));
    d.touchEnded(touchAt({2, 2}, 2));
    EXPECT_EQ(cancelledAt, (std::vector<Vec2>{{3, 3}, {2, 2}}));
    EXPECT_EQ(log, (Log{"a:began+", "a:began+", "a:moved"}));
}

// --- nodes that are not (or no longer) in the running scene -----------------------------------

TEST_F(TouchFixture, ListenerOfANodeOffTheSceneIsSkippedAndServedAgainWhenBack) {
    auto off = Node::create();  // never added
    auto parked = node();
    // At -5 this would be asked first and would swallow every touch, so its absence from the log
    // shows that it is passed over.
    d.addListener(listener("off"), off, -5);
    d.addListener(listener("parked"), parked, -1);
    d.addListener(listener("base"), node(), 0);
    // The registration outlives this departure: once the node is added back, parked claims at -1
    // ahead of base without a new addListener.
    parked->removeFromParent(false);
    tap({1, 1});
    scene->addChild(parked);
    tap({1, 1});
    EXPECT_EQ(log, (Log{"base:began+", "base:moved", "base:ended", "parked:began+", "parked:moved", "parked:ended"}));
}

TEST_F(TouchFixture, ListenerGoesAwayWithItsNode) {
    auto n = node();
    auto l = listener("gone");
    // Watches the listener's lifetime without extending it. After l.reset() the registration is
    // what keeps it alive.
    std::weak_ptr<TouchListener> weakListener = l;
    d.addListener(l, n, 0);
    l.reset();
    EXPECT_EQ(d.listenerCount(), 1u);
    n->removeFromParent();
    n.reset();
    // The count leaves out the entry as soon as the node is destroyed, before any dispatch.
    // Release of the listener is checked only after the tap.
    EXPECT_EQ(d.listenerCount(), 0u);
    tap({1, 1});  // drops the entry
    EXPECT_TRUE(log.empty());
    EXPECT_TRUE(weakListener.expired());
}

struct LeaveCase {
    std::string label;
    // Takes the node pointer by reference so that a case can also drop the test's own reference,
    // without which the node would not be destroyed.
    std::function<void(TouchDispatcher&, Node::Ptr&, TouchListener*)> between;  // after began
    Log expected;
};

class ClaimerLeaves : public TouchFixture, public ::testing::WithParamInterface<LeaveCase> {};

TEST_P(ClaimerLeaves, BeforeTheEndItIsCancelledOrForgotten) {
    auto n = node();
    auto l = listener("c");
    d.addListener(l, n, 0);
    Touch t = touchAt({1, 1});
    d.touchBegan(t);
    // l stays held by the test, so the raw pointer is valid in every case, even after the listener
    // is removed. Only the node that merely left the scene leads to a cancelled; the other three
    // are forgotten silently.
    GetParam().between(d, n, l.get());
    d.touchEnded(t);
    d.touchEnded(t);  // a second end finds no claim
    EXPECT_EQ(log, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ClaimerLeaves,
    ::testing::Values(LeaveCase{"nodeLeftTheScene",
                                [](TouchDispatcher&, Node::Ptr& n, TouchListener*) { n->removeFromParent(false); },
                                {"c:began+", "c:cancelled"}},
                      LeaveCase{"nodeDestroyed",
                                [](TouchDispatcher&, Node::Ptr& n, TouchListener*) {
                                    // Both steps are needed, in this order: first the tree lets go
                                    // of the node, then the reset drops the last reference.
                                    n->removeFromParent();
                                    n.reset();
                                },
                                {"c:began+"}},
                      LeaveCase{"listenerRemoved",
                                [](TouchDispatcher& d, Node::Ptr&, TouchListener* l) { d.removeListener(l); },
                                {"c:began+"}},
                      LeaveCase{
                          "listenersOfNodeRemoved",
                          [](TouchDispatcher& d, Node::Ptr& n, TouchListener*) { d.removeListenersForNode(n.get()); },
                          {"c:began+"}}),
    [](const auto& tp) { return tp.param.label; });

TEST_F(TouchFixture, ClaimerThatLeftBeforeAMoveIsCancelledOnceThenHearsNothing) {
    auto n = node();
    d.addListener(listener("c", nullptr, false), n, 0);
    d.addListener(listener("stay", nullptr, false), node(), 1);
    Touch t = touchAt({1, 1});
    d.touchBegan(t);
    // c has claimed but is now off the scene. It gets its single cancelled ahead of "stay:moved",
    // and the other claimer carries on undisturbed.
    n->removeFromParent(false);
    d.touchMoved(t);
    d.touchMoved(t);
    d.touchEnded(t);
    EXPECT_EQ(log, (Log{"c:began+", "stay:began+", "c:cancelled", "stay:moved", "stay:moved", "stay:ended"}));
}

// --- changes made during a dispatch -------------------------------------------------------------

struct AddCase {
    std::string label;
    std::string phase;  // the callback of "host" that registers "late"
};

class AddedDuringDispatch : public TouchFixture, public ::testing::WithParamInterface<AddCase> {};

TEST_P(AddedDuringDispatch, DoesNotGetTheCurrentTouchButTheNextOne) {
    // Neither host nor late swallows, so in the second tap both can claim and both show up in the
    // log.
    auto host = listener("host", nullptr, false);
    auto lateNode = node();
    auto late = listener("late", nullptr, false);
    auto addLate = [&] {
        // The host's callbacks run again in the second tap. By then the count is 2, so late is not
        // registered twice. Its priority of -100 puts it ahead of host, yet the first tap must
        // still pass it by.
        if (d.listenerCount() == 1) d.addListener(late, lateNode, -100);
    };
    const std::string phase = GetParam().phase;
    // The logging callbacks are copied before being replaced, so each wrapper can make its change
    // first and then log as usual.
    auto began = host->onBegan;
    auto moved = host->onMoved;
    auto ended = host->onEnded;
    host->onBegan = [=](const Touch& t) {
        if (phase == "began") addLate();
        return began(t);
    };
    host->onMoved = [=](const Touch& t) {
        if (phase == "moved") addLate();
        moved(t);
    };
    host->onEnded = [=](const Touch& t) {
        if (phase == "ended") addLate();
        ended(t);
    };
    d.addListener(host, node(), 0);
    tap({1, 1});
    EXPECT_EQ(log, (Log{"host:began+", "host:moved", "host:ended"}));
    EXPECT_EQ(d.listenerCount(), 2u);
    log.clear();
    tap({1, 1});
    EXPECT_EQ(log, (Log{"late:began+", "host:began+", "late:moved", "host:moved", "late:ended", "host:ended"}));
}

INSTANTIATE_TEST_SUITE_P(Table, AddedDuringDispatch,
                         ::testing::Values(AddCase{"inBegan", "began"}, AddCase{"inMoved", "moved"},
                                           AddCase{"inEnded", "ended"}),
                         [](const auto& tp) { return tp.param.label; });

TEST_F(TouchFixture, ListenerAddedDuringBeganIsNotAskedLaterInThatSameDispatch) {
    // Registered at the back of the line: a dispatcher that adds at once would ask it now.
    auto late = listener("late", never());
    auto lateNode = node();
    auto first = listener("first", never());
    auto ask = first->onBegan;
    first->onBegan = [&, ask](const Touch& t) {
        // first declines, so the search continues past it, and priority 100 lies in the part of
        // the line still to be asked. Only holding the add back keeps "late:began-" out of the
        // log.
        d.addListener(late, lateNode, 100);
        return ask(t);
    };
    d.addListener(first, node(), 0);
    d.touchBegan(touchAt({1, 1}));
    EXPECT_EQ(log, (Log{"first:began-"}));
}

struct RemoveCase {
    std::string label;
    std::string phase;   // when "a" acts
    std::string action;  // "removeB", "removeBNode", "removeSelf", "bToFront"
    Log expected;
};

class ChangedDuringDispatch : public TouchFixture, public ::testing::WithParamInterface<RemoveCase> {};

TEST_P(ChangedDuringDispatch, RemovalsHoldAtOncePriorityChangesAfterTheDispatch) {
    // a (priority 0) and b (priority 1) both claim without swallowing.
    auto a = listener("a", nullptr, false);
    auto b = listener("b", nullptr, false);
    auto bNode = node();
    // A copy, because act captures it by value and is itself copied into a's callbacks.
    const RemoveCase c = GetParam();
    // Raw pointers: a's callbacks hold `act`, and a listener must not own itself.
    auto act = [this, c, ap = a.get(), bp = b.get(), bn = bNode.get()] {
        if (c.action == "removeB") d.removeListener(bp);
        if (c.action == "removeBNode") d.removeListenersForNode(bn);
        if (c.action == "removeSelf") d.removeListener(ap);
        if (c.action == "bToFront") d.setPriority(bp, -1);
    };
    auto began = a->onBegan;
    auto moved = a->onMoved;
    a->onBegan = [=](const Touch& t) {
        if (c.phase == "began") act();
        return began(t);
    };
    a->onMoved = [=](const Touch& t) {
        if (c.phase == "moved") act();
        moved(t);
    };
    d.addListener(a, node(), 0);
    d.addListener(b, bNode, 1);
    tap({1, 1});
    // Separates the two taps in the log: before it the effect on the touch in progress, after it
    // the effect on the next one.
    log.push_back("|");
    tap({1, 1});
    EXPECT_EQ(log, c.expected);
}

// In "removeOtherClaimerInMoved" b has claimed, but a's moved runs first and removes it, so b
// hears no moved, ended or cancelled. In "reprioritiseInBegan" b goes from 1 to -1 while a is
// being asked: the first tap keeps a before b throughout, and the second asks b first.
INSTANTIATE_TEST_SUITE_P(
    Table, ChangedDuringDispatch,
    ::testing::Values(RemoveCase{"removeLaterOneInBegan",
                                 "began",
                                 "removeB",
                                 {"a:began+", "a:moved", "a:ended", "|", "a:began+", "a:moved", "a:ended"}},
                      RemoveCase{"removeLaterNodeInBegan",
                                 "began",
                                 "removeBNode",
                                 {"a:began+", "a:moved", "a:ended", "|", "a:began+", "a:moved", "a:ended"}},
                      RemoveCase{"removeOtherClaimerInMoved",
                                 "moved",
                                 "removeB",
                                 {"a:began+", "b:began+", "a:moved", "a:ended", "|", "a:began+", "a:moved", "a:ended"}},
                      // Removed while its own onBegan runs: the claim it returns is not kept.
                      RemoveCase{"removeSelfInBegan",
                                 "began",
                                 "removeSelf",
                                 {"a:began+", "b:began+", "b:moved", "b:ended", "|", "b:began+", "b:moved", "b:ended"}},
                      RemoveCase{"reprioritiseInBegan",
                                 "began",
                                 "bToFront",
                                 {"a:began+", "b:began+", "a:moved", "b:moved", "a:ended", "b:ended", "|", "b:began+",
                                  "a:began+", "b:moved", "a:moved", "b:ended", "a:ended"}}),
    [](const auto& tp) { return tp.param.label; });

// --- callbacks that throw -----------------------------------------------------------------------

TEST_F(TouchFixture, ThrowInBeganPropagatesAndThePendingChangesStillApply) {
    auto victim = listener("victim");
    auto lateNode = node();
    auto late = listener("late", nullptr, false);
    auto thrower = std::make_shared<TouchListener>();
    // The return type has to be spelled out: a body that only throws would be deduced as void,
    // which does not fit a callback returning bool.
    thrower->onBegan = [&](const Touch&) -> bool {
        d.removeListener(victim.get());
        d.addListener(late, lateNode, 5);
        throw std::runtime_error("boom");
    };
    // Priority 10 places victim behind the thrower, so it has not been asked when the exception
    // leaves touchBegan.
    d.addListener(victim, node(), 10);
    auto throwerNode = node();
    d.addListener(thrower, throwerNode, 0);
    EXPECT_THROW(d.touchBegan(touchAt({1, 1})), std::runtime_error);
    EXPECT_EQ(d.listenerCount(), 2u);  // thrower and late; victim gone

    // Not stuck "inside a dispatch": an add now takes effect at once.
    d.removeListener(thrower.get());
    auto now = listener("now", never());
    // At -1 this is asked before late at 5, and it declines, so the log shows both that the new
    // listener is in force and that late survived the throw.
    d.addListener(now, node(), -1);
    tap({1, 1});
    EXPECT_EQ(log, (Log{"now:began-", "late:began+", "late:moved", "late:ended"}));
}

TEST_F(TouchFixture, ThrowInEndedStillClearsTheClaim) {
    auto l = listener("a", nullptr, false);
    auto other = listener("b", nullptr, false);
    // a claims first and so ends first. Its exception leaves touchEnded before b's turn, which is
    // why the log has no "b:ended", and b's claim must be gone as well.
    l->onEnded = [](const Touch&) { throw std::runtime_error("boom"); };
    d.addListener(l, node(), 0);
    d.addListener(other, node(), 1);
    Touch t = touchAt({1, 1});
    d.touchBegan(t);
    EXPECT_THROW(d.touchEnded(t), std::runtime_error);
    d.touchMoved(t);  // the touch is over for everyone
    EXPECT_EQ(log, (Log{"a:began+", "b:began+"}));
}

// --- bad registrations and teardown -----------------------------------------------------------

TEST_F(TouchFixture, BadRegistrationsAreLoggedAndIgnored) {
    std::vector<std::string> warnings;
    // Counts warnings only. Three are expected: for the null listener, the null node and the
    // repeated registration. The two removals with null add none.
    setLogSink([&](LogLevel level, const std::string& text) {
        if (level == LogLevel::Warning) warnings.push_back(text);
    });
    auto l = listener("a");
    d.addListener(nullptr, node(), 0);
    d.addListener(l, nullptr, 0);
    d.addListener(l, node(), 0);
    d.addListener(l, node(), -5);  // twice: the first registration stays
    d.removeListener(nullptr);
    d.removeListenersForNode(nullptr);
    // The sink refers to the local warnings vector, so it has to be taken off before the test
    // returns.
    setLogSink(nullptr);
    EXPECT_EQ(warnings.size(), 3u);
    EXPECT_EQ(d.listenerCount(), 1u);
}

// Listener captures may hold the last reference to something whose destructor calls back in.
struct RemovesOnDestroy {
    TouchDispatcher& d;
    const TouchListener* other;
    ~RemovesOnDestroy() { d.removeListener(other); }
};

TEST_F(TouchFixture, CaptureDestructorsMayCallBackIn) {
    auto other = listener("other");
    d.addListener(other, node(), 5);
    auto guard = std::make_shared<RemovesOnDestroy>(RemovesOnDestroy{d, other.get()});
    auto holder = std::make_shared<TouchListener>();
    // Once guard.reset() has run, this closure owns the guard, so destroying the listener also
    // runs the guard's destructor.
    holder->onBegan = [guard](const Touch&) { return false; };
    guard.reset();
    d.addListener(holder, node(), 0);
    // Keeps the address for removeListener after the test has given up its own reference.
    const TouchListener* raw = holder.get();
    holder.reset();
    d.removeListener(raw);  // the dispatcher held the last reference: the guard runs in here
    EXPECT_EQ(d.listenerCount(), 0u);
    tap({1, 1});
    EXPECT_TRUE(log.empty());

    // The same while the dispatcher itself is destroyed.
    auto inner = std::make_unique<TouchDispatcher>();
    auto innerOther = listener("x");
    inner->addListener(innerOther, node(), 0);
    auto g2 = std::make_shared<RemovesOnDestroy>(RemovesOnDestroy{*inner, innerOther.get()});
    auto h2 = std::make_shared<TouchListener>();
    h2->onBegan = [g2](const Touch&) { return false; };
    g2.reset();
    inner->addListener(h2, node(), 1);
    h2.reset();
    // h2 lives only through this dispatcher, so its guard calls removeListener on a dispatcher
    // that is in the middle of its own destruction. The test passes if that returns normally.
    inner.reset();
}

// --- the mouse wheel -----------------------------------------------------------------------------

TEST_F(TouchFixture, AWheelTurnGoesToTheFirstWheelListenerAndStopsAtAModalOne) {
    std::vector<std::string> wheels;
    auto wheeler = [&](const std::string& name, bool takes) {
        auto l = listener(name);
        l->onWheel = [&wheels, name, takes](Vec2, float notches) {
            // The cast drops the decimals that to_string would print for a float, so 2.f is logged
            // as "2" and -1.f as "-1".
            wheels.push_back(name + ":" + std::to_string(static_cast<int>(notches)));
            return takes;
        };
        return l;
    };
    auto board = node(), buttons = node(), dialog = node();
    d.addListener(wheeler("board", true), board, 0);
    d.addListener(listener("button"), buttons, -1);  // no wheel: passes it on
    // At -2 it is asked first and returns false, so the turn passes button, which has no onWheel,
    // and reaches board, whose true becomes the result of wheel().
    d.addListener(wheeler("declines", false), buttons, -2);
    EXPECT_TRUE(d.wheel({1, 1}, 2.f));
    EXPECT_EQ(wheels, (std::vector<std::string>{"declines:2", "board:2"}));
    EXPECT_TRUE(log.empty()) << "no touch callback sees a wheel turn";

    wheels.clear();
    auto modal = listener("dialog");
    // This listener has no onWheel of its own. At -10 it is met first and ends the search, so
    // wheel() returns false: the turn was stopped, but nobody took it.
    modal->stopsWheel = true;
    d.addListener(modal, dialog, -10);
    EXPECT_FALSE(d.wheel({1, 1}, -1.f));
    EXPECT_TRUE(wheels.empty()) << "nothing under the dialog scrolls";

    // modal and its node are still held by the test, so it is leaving the scene that lifts the
    // block, not destruction.
    dialog->removeFromParent();
    EXPECT_TRUE(d.wheel({1, 1}, -1.f));
    EXPECT_EQ(wheels, (std::vector<std::string>{"declines:-1", "board:-1"}));
}

}  // namespace
}  // namespace engine
