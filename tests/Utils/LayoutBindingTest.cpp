// Layout binding: outlets become fields of the declared kind, button and timeline callbacks reach
// the right owner (the loading owner, or the document controller registered last), methods are
// checked when the layout loads and looked up when the call fires, auto-play starts by itself,
// and bad input (wrong kinds, missing methods, missing files) is logged and survived.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "BindingTestSupport.h"
#include "LayoutBinding.h"
#include "engine/Label.h"
#include "engine/LayoutRunner.h"
#include "engine/PushButton.h"
#include "engine/Sprite.h"

namespace {

using binding_test::layoutFile;

// An owner that writes every call it gets as "<id>:<method>" into a shared list.
class Recorder : public LayoutOwner {
public:
    // The list is borrowed, not owned: it must outlive each call a Recorder can still receive.
    // Recorders share one list, so the order of calls across owners is kept.
    Recorder(std::string id, std::vector<std::string>* calls) : m_id(std::move(id)), m_calls(calls) {}

    // These start null and are filled by name when a layout loads. lb_wrong and lb_fromSprite are
    // expected to stay null, because the layout puts a sprite where a label is asked for.
    engine::Label::Ptr lb_title, lb_wrong, lb_fromSprite, lb_doc;
    engine::Sprite::Ptr sp_mystery;
    engine::Node::Ptr baseLayer, mover, docBase, innerRoot, innerNode;
    engine::PushButton::Ptr tBtn_ok, btn_late, btn_close, btn_quiet;

    // Comparing the sender with the bound field shows that the callback gets the very node the
    // outlet holds, not just some button.
    void onOk(engine::PushButton* sender, engine::ControlEvent event) {
        record(std::string("onOk from ") + (sender == tBtn_ok.get() ? "tBtn_ok" : "another node") + " on " +
               engine::controlEventName(event));
    }
    void onDocClose() { record("onDocClose"); }
    void onDocPing() { record("onDocPing"); }
    void onOwnerPing() { record("onOwnerPing"); }
    void onIntroEnd() { record("onIntroEnd"); }
    void record(const std::string& what) { m_calls->push_back(m_id + ":" + what); }

    // The table is built once, on the first call, and shared by all Recorders. It holds member
    // pointers, so nothing in it belongs to one object. The strings are matched against the names
    // in the layout files; renaming a member leaves them unchanged.
    const LayoutOwnerInfo& layoutOwnerInfo() const override {
        static const LayoutOwnerInfo info = LayoutOwnerInfo::make<Recorder>({
            {"lb_title", &Recorder::lb_title},
            {"lb_wrong", &Recorder::lb_wrong},
            {"lb_fromSprite", &Recorder::lb_fromSprite},
            {"lb_doc", &Recorder::lb_doc},
            {"sp_mystery", &Recorder::sp_mystery},
            {"baseLayer", &Recorder::baseLayer},
            {"mover", &Recorder::mover},
            {"docBase", &Recorder::docBase},
            {"innerRoot", &Recorder::innerRoot},
            {"innerNode", &Recorder::innerNode},
            {"tBtn_ok", &Recorder::tBtn_ok},
            {"btn_late", &Recorder::btn_late},
            {"btn_close", &Recorder::btn_close},
            {"btn_quiet", &Recorder::btn_quiet},
            {"onOk", &Recorder::onOk},
            {"onDocClose", &Recorder::onDocClose},
            {"onDocPing", &Recorder::onDocPing},
            {"onOwnerPing", &Recorder::onOwnerPing},
            {"onIntroEnd", &Recorder::onIntroEnd},
        });
        return info;
    }

private:
    std::string m_id;
    std::vector<std::string>* m_calls;
};

// Declared ahead because Env points to the fixture, while the fixture's parameter type, Case,
// takes an Env in its action.
class LayoutBindingTest;

// What a case works on: the owners that loaded the layout in turn ("first", "second"), their
// roots (on the running scene) and runners, and the list of calls and notes it produced.
struct Env {
    LayoutBindingTest* test = nullptr;
    std::string layout;
    // The strong references that keep the owners alive; resetting an element destroys that owner.
    // Index k means the same copy in owners, roots and runners, which are filled together.
    std::vector<std::shared_ptr<Recorder>> owners;
    std::vector<engine::Node::Ptr> roots;
    // Held apart from the owners, so a sequence can still be played after its owner is gone.
    std::vector<std::shared_ptr<engine::LayoutRunner>> runners;
    std::vector<std::string> calls;

    Recorder& owner(size_t k) { return *owners.at(k); }
    // Notes go into the list the Recorders write to, so a case can check what happened before and
    // after a callback.
    void note(const std::string& s) { calls.push_back(s); }
    /// Plays a sequence on copy k's runner to its end.
    void run(size_t k, const std::string& sequence);
    /// Presses the button that copy k's owner holds in a field.
    void press(size_t k, const engine::PushButton::Ptr Recorder::*field) {
        (owners.at(k).get()->*field)->sendEvent(engine::ControlEvent::TouchUpInside);
    }
    /// The kind of node a field holds, or "null".
    static std::string kindOf(const engine::Node::Ptr& n) {
        // Null has to be handled first: a null pointer fails each cast below and would be reported
        // as "Node".
        if (!n) return "null";
        if (dynamic_cast<engine::Label*>(n.get())) return "Label";
        if (dynamic_cast<engine::PushButton*>(n.get())) return "Button";
        if (dynamic_cast<engine::Sprite*>(n.get())) return "Sprite";
        return "Node";
    }
};

// One row of the table. The expected list must match exactly, so an extra call fails the case,
// while the logged parts just have to turn up somewhere among the captured lines.
struct Case {
    const char* name;
    const char* layout;
    int copies;  // owners that load the layout one after the other before `act`
    std::function<void(Env&)> act;
    std::vector<std::string> expected;  // calls and notes, in order
    std::vector<std::string> logged;    // parts of log lines that must appear
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in Case's namespace. Without
// it, a failure would print the struct's raw bytes instead of the case name.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

// The fixture's step and log are protected, and the case lambdas work through Env from outside the
// class, so the public methods here pass them on.
class LayoutBindingTest : public binding_test::SceneTest, public ::testing::WithParamInterface<Case> {
public:
    void stepFor(double seconds) { step(seconds); }
    // Counts lines, not occurrences: each line adds 0 or 1, even if it holds the part twice.
    size_t logLinesWith(const std::string& part) const {
        size_t n = 0;
        for (const auto& t : log.texts())
            n += t.find(part) != std::string::npos;
        return n;
    }
};

// Defined down here because it needs the complete fixture class. A failed ASSERT leaves this
// function but not the case, which goes on with its next step.
void Env::run(size_t k, const std::string& sequence) {
    ASSERT_TRUE(runners.at(k)->runSequence(sequence));
    // The extra 0.05 s carries the clock past the end of the sequence, so that callbacks placed on
    // its last moment fire too.
    test->stepFor(runners.at(k)->sequenceDuration(sequence) + 0.05);
}

// The same text is written out again in NocallFunctionTest at the end; a change of the logged line
// has to be made in both.
const std::string kNoCall = "没有实现回调函数，调用空函数";

// With two copies, "first" loads and then "second" loads the same layout and takes over the
// controller entry "BindRoutes". Playing "ping" on copy 0 therefore gives "second:onDocPing",
// looked up in the registry when it fires, but "first:onOwnerPing", which stays with the owner
// that loaded that copy.
const std::vector<Case> kCases = {
    // --- who a callback reaches ---
    {"TypeOneFromFirstCopyReachesSecondOwnerTypeTwoTheFirst",
     "bind_routes",
     2,
     [](Env& e) { e.run(0, "ping"); },
     {"second:onDocPing", "first:onOwnerPing"},
     {}},
    {"SecondCopyReachesSecondOwnerBothWays",
     "bind_routes",
     2,
     [](Env& e) { e.run(1, "ping"); },
     {"second:onDocPing", "second:onOwnerPing"},
     {}},
    {"DocumentButtonOfFirstCopyReachesSecondOwner",
     "bind_routes",
     2,
     [](Env& e) { e.press(0, &Recorder::btn_close); },
     {"second:onDocClose"},
     {}},
    {"OwnerButtonReachesItsOwnOwnerWithSenderAndEvent",
     "bind_routes",
     2,
     [](Env& e) { e.press(0, &Recorder::tBtn_ok); },
     {"first:onOk from tBtn_ok on touchUpInside"},
     {}},
    // --- methods are checked at load time and looked up when the call fires ---
    {"MethodAddedAfterLoadIsNotReached",
     "bind_routes",
     1,
     [](Env& e) {
         // The button's callback was checked while the layout loaded, when onLate did not exist
         // yet, so the press that follows does not reach this method.
         e.owner(0).defineMethod("onLate", [&e](const LayoutCall&) { e.note("first:onLate"); });
         e.press(0, &Recorder::btn_late);
         // Shows that the method really exists by now, so the silent press is not explained by a
         // failed definition.
         e.note(e.owner(0).hasMethod("onLate") ? "onLate defined now" : "onLate missing");
     },
     {"onLate defined now"},
     {"no method for callback \"onLate\""}},
    {"MethodReplacedAfterLoadIsTheOneCalled",
     "bind_routes",
     1,
     [](Env& e) {
         // The name onOk was already there at load time, so the button is bound; the press then
         // looks the name up again and finds this method in front of the table's entry.
         e.owner(0).defineMethod("onOk", [&e](const LayoutCall& c) {
             e.note(std::string("first:new onOk, sender ") + (c.sender ? "given" : "missing"));
         });
         e.press(0, &Recorder::tBtn_ok);
     },
     {"first:new onOk, sender given"},
     {}},
    {"CallbackWithoutEventBindsNothing", "bind_routes", 1, [](Env& e) { e.press(0, &Recorder::btn_quiet); }, {}, {}},
    {"MissingTimelineMethodsRunNocallFunctionEachTime",
     "bind_routes",
     1,
     [](Env& e) {
         e.run(0, "missing");
         e.run(0, "missing");
         // Two runs, each firing one document and one owner callback without a method, give 2 x 2
         // = 4 lines. A warning logged just once per name would give 2.
         e.note("nocall lines: " + std::to_string(e.test->logLinesWith(kNoCall)));
     },
     {"nocall lines: 4"},
     {"noSuchDocCallback", "noSuchOwnerCallback"}},
    {"CallsOfAGoneOwnerDoNothing",
     "bind_routes",
     1,
     [](Env& e) {
         // This was the last strong reference. The registry and the callbacks do not keep the
         // owner alive.
         e.owners[0].reset();
         // The nodes outlive their owner.
         auto ok = std::dynamic_pointer_cast<engine::PushButton>(e.roots[0]->getChildren().front());
         // The button is reached through the root, since the field that held it went with the
         // owner. This relies on the button being the root's first child.
         ok->sendEvent(engine::ControlEvent::TouchUpInside);
         // The runner plays on without an owner: the document callback logs that no controller is
         // registered, and the owner callback is dropped. Neither adds to the list.
         e.run(0, "ping");
     },
     {},
     {"no owner is registered as document controller \"BindRoutes\""}},
    {"LoadWithoutOwnerClearsItsControllerEntry",
     "bind_routes",
     1,
     [](Env& e) {
         // A load with a null owner still touches the registry: it removes the entry that the
         // first load made. The document callback of the older copy then reaches nobody, while its
         // owner callback still arrives.
         auto root = loadLayout(layoutFile(e.layout), nullptr);
         e.note(root ? "loaded without owner" : "no root");
         e.note(layoutControllers().contains("BindRoutes") ? "entry kept" : "entry cleared");
         e.run(0, "ping");
     },
     {"loaded without owner", "entry cleared", "first:onOwnerPing"},
     {}},
    {"EmptyControllerNameBindsNoDocumentButtonButTypeOneGoesThroughTheEmptyEntry",
     "bind_nameless",
     1,
     [](Env& e) {
         e.note("doc outlet " + Env::kindOf(e.owner(0).btn_close));
         // This press is expected to add nothing, although the outlet itself was bound; the
         // timeline callback played next does arrive.
         e.press(0, &Recorder::btn_close);
         e.run(0, "ping");
     },
     {"doc outlet Button", "first:onDocPing"},
     {}},
    // --- outlets ---
    {"AtSignOutletBecomesFieldOfThatKind",
     "bind_kinds",
     1,
     [](Env& e) {
         // In the outlet name "lb_title@Label", the part before the at sign picks the field and
         // the part after it names the kind of node.
         e.note("lb_title " + Env::kindOf(e.owner(0).lb_title) + " \"" + e.owner(0).lb_title->getString() + "\"");
         e.note("lb_doc " + Env::kindOf(e.owner(0).lb_doc));
     },
     {"lb_title Label \"Title\"", "lb_doc Label"},
     {"outletName of owner: lb_title@Label", "owner:lb_title", "outletName of doc root: lb_doc@Label"}},
    {"OutletWithoutAtSignIsFieldUnderItsWholeName",
     "bind_kinds",
     1,
     [](Env& e) {
         e.note("baseLayer " + Env::kindOf(e.owner(0).baseLayer));
         e.note("docBase " + Env::kindOf(e.owner(0).docBase));
     },
     {"baseLayer Node", "docBase Node"},
     {"owner:baseLayer"}},
    {"UndeclaredOutletsAreKeptByFieldName",
     "bind_kinds",
     1,
     [](Env& e) {
         // Neither name is in Recorder's table, so there is no member to read and the node is
         // fetched by string. The first keeps "@at" as part of its field name.
         e.note("sp_two@at " + Env::kindOf(e.owner(0).outlet("sp_two@at")));
         e.note("tBtn_undeclared " + Env::kindOf(e.owner(0).outlet("tBtn_undeclared")));
     },
     {"sp_two@at Sprite", "tBtn_undeclared Button"},
     {}},
    {"NodeOfWrongKindLeavesFieldNull",
     "bind_kinds",
     1,
     [](Env& e) {
         // Two separate checks: lb_wrong fails because the node is not of the kind the layout
         // names, lb_fromSprite because the node does not fit the C++ type of the member.
         e.note("lb_wrong " + Env::kindOf(e.owner(0).lb_wrong));
         e.note("lb_fromSprite " + Env::kindOf(e.owner(0).lb_fromSprite));
     },
     {"lb_wrong null", "lb_fromSprite null"},
     {"the layout's node is engine::Sprite, not a Label; field \"lb_wrong\" left null",
      "Recorder holds engine::Label; the layout's node is engine::Sprite; left null"}},
    {"UnknownKindIsBoundByTheFieldsKind",
     "bind_kinds",
     1,
     [](Env& e) { e.note("sp_mystery " + Env::kindOf(e.owner(0).sp_mystery)); },
     {"sp_mystery Sprite"},
     {"unknown node kind \"Gizmo\""}},
    {"SecondLoadBySameOwnerRebindsOutlets",
     "bind_routes",
     1,
     [](Env& e) {
         // Keeping the old label alive also makes the comparison below sound: a new label cannot
         // be given the same address.
         const auto before = e.owner(0).lb_title;
         auto again = loadLayout(layoutFile(e.layout), e.owners[0]);
         e.note(e.owner(0).lb_title != before && e.owner(0).lb_title->getParent() == again.get() ? "rebound" : "kept");
     },
     {"rebound"},
     {}},
    // --- runners and auto-play ---
    {"AutoPlayStartsWithoutAnyOwnerCall",
     "bind_autoplay",
     1,
     [](Env& e) {
         // Read before the clock moves, so the sequence must have been started by the load itself.
         e.note("running " + e.runners[0]->runningSequenceName());
         e.test->stepFor(1.1);
         // The cast drops the fraction, so the note reads "100" and not the six decimals
         // std::to_string gives for a float.
         e.note("mover x " + std::to_string(static_cast<int>(e.owner(0).mover->getPositionX())));
     },
     {"running intro", "first:onIntroEnd", "mover x 100"},
     {}},
    {"NoAutoPlayStaysStill",
     "bind_still",
     1,
     [](Env& e) {
         e.note(e.runners[0]->isRunning() ? "running" : "still");
         // The same 1.1 s as in the auto-play case, long enough for the mover to have left x 10 if
         // something had started it.
         e.test->stepFor(1.1);
         e.note("mover x " + std::to_string(static_cast<int>(e.owner(0).mover->getPositionX())));
     },
     {"still", "mover x 10"},
     {}},
    {"NestedLayoutsRegisterEachControllerAndLeaveTheLastRunner",
     "bind_nested",
     1,
     [](Env& e) {
         // One load registers the same owner under both controller names, the outer layout's and
         // the nested one's.
         e.note(layoutControllers().find("BindOuter") == e.owners[0] ? "outer registered" : "outer missing");
         e.note(layoutControllers().find("BindInner") == e.owners[0] ? "inner registered" : "inner missing");
         // The runner was copied from the owner after the whole load. It is the nested layout's,
         // so the outer one is no longer reachable through mAnimationManager.
         e.note(e.runners[0]->runningSequenceName() == "spin" ? "holds inner runner" : "holds another runner");
         e.note("innerNode " + Env::kindOf(e.owner(0).innerNode));
     },
     {"outer registered", "inner registered", "holds inner runner", "innerNode Node"},
     {}},
    // --- failures ---
    {"NoContextLoadsNothing",
     "bind_routes",
     0,
     [](Env& e) {
         // With zero copies the test body loads nothing and Env's vectors are empty, so the case
         // makes its own owner. The null context must stop the load before an outlet, a runner or
         // a registry entry is set.
         auto owner = std::make_shared<Recorder>("lone", &e.calls);
         e.note(loadLayout(layoutFile(e.layout), nullptr, owner) ? "root" : "no root");
         e.note(owner->lb_title || owner->mAnimationManager ? "bound" : "unbound");
         e.note(layoutControllers().contains("BindRoutes") ? "registered" : "unregistered");
     },
     {"no root", "unbound", "unregistered"},
     {}},
    {"MissingFileGivesNoRoot",
     "bind_routes",
     0,
     [](Env& e) {
         auto owner = std::make_shared<Recorder>("lone", &e.calls);
         e.note(loadLayout(layoutFile("no_such_layout"), owner) ? "root" : "no root");
     },
     {"no root"},
     {"no_such_layout"}},
};

TEST_P(LayoutBindingTest, Case) {
    const Case& c = GetParam();
    Env e;
    e.test = this;
    e.layout = c.layout;
    // There are two names, so a case may ask for at most two copies.
    const char* ids[] = {"first", "second"};
    for (int k = 0; k < c.copies; ++k) {
        auto owner = std::make_shared<Recorder>(ids[k], &e.calls);
        // Each copy gets a fresh context, so nothing carries over from one load to the next except
        // the global registry.
        LayoutBindingContext context;
        auto root = loadLayout(layoutFile(c.layout), &context, owner);
        ASSERT_NE(root, nullptr) << c.layout;
        scene->addChild(root);
        e.owners.push_back(owner);
        e.roots.push_back(root);
        // Must come after the load, which is what sets mAnimationManager.
        e.runners.push_back(owner->mAnimationManager);
    }
    c.act(e);
    EXPECT_EQ(e.calls, c.expected);
    for (const auto& part : c.logged)
        EXPECT_GE(logLinesWith(part), 1u) << "no log line with: " << part;
}

// The case name becomes part of the test name, so it must be unique and made of letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Edges, LayoutBindingTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& tp) { return std::string(tp.param.name); });

// --- owner tables --------------------------------------------------------------------------------

class Base : public LayoutOwner {
public:
    engine::Node::Ptr baseLayer;
    std::vector<std::string> calls;
    // Virtual, so the base's table entry reaches a subclass's override through the member pointer.
    // onHelp is not, and a subclass can change it just by listing the name again.
    virtual void onClose() { calls.push_back("Base::onClose"); }
    void onHelp() { calls.push_back("Base::onHelp"); }
    const LayoutOwnerInfo& layoutOwnerInfo() const override {
        static const LayoutOwnerInfo info = LayoutOwnerInfo::make<Base>({
            {"baseLayer", &Base::baseLayer},
            {"onClose", &Base::onClose},
            {"onHelp", &Base::onHelp},
        });
        return info;
    }
};

class Derived : public Base {
public:
    engine::Label::Ptr lb_title;
    void onClose() override { calls.push_back("Derived::onClose"); }
    void onOther(const LayoutCall&) { calls.push_back("Derived::onOther"); }
    const LayoutOwnerInfo& layoutOwnerInfo() const override {
        // The base call is qualified on purpose: an unqualified one would dispatch back to this
        // function while its static is still being built.
        static const LayoutOwnerInfo info = LayoutOwnerInfo::make<Derived>(
            Base::layoutOwnerInfo(),
            {
                {"lb_title", &Derived::lb_title},
                {"onHelp", &Derived::onOther},  // a subclass's entry replaces the base's of the same name
            });
        return info;
    }
};

TEST(LayoutOwnerInfoTest, SubclassTableAddsToAndOverridesItsBase) {
    auto d = std::make_shared<Derived>();
    EXPECT_TRUE(d->callMethod("onClose"));  // the base's entry, dispatched virtually
    EXPECT_TRUE(d->callMethod("onHelp"));
    EXPECT_FALSE(d->callMethod("onNothing"));
    EXPECT_EQ(d->calls, (std::vector<std::string>{"Derived::onClose", "Derived::onOther"}));
    EXPECT_NE(d->layoutOwnerInfo().findField("baseLayer"), nullptr);
    EXPECT_NE(d->layoutOwnerInfo().findField("lb_title"), nullptr);
    // Looks for a part of the name, so a namespace in front of it does no harm.
    EXPECT_NE(d->layoutOwnerInfo().className().find("Derived"), std::string::npos);
}

TEST(LayoutOwnerInfoTest, NameListedTwiceIsLoggedAndLaterEntryWins) {
    // Capturing has to begin before the table is made, because the duplicate is reported while it
    // is being built.
    utils_test::LogCapture log;
    auto twice = LayoutOwnerInfo::make<Base>({{"onClose", &Base::onClose}, {"onClose", &Base::onHelp}});
    EXPECT_TRUE(log.contains("lists \"onClose\" twice"));
    auto b = std::make_shared<Base>();
    twice.findMethod("onClose")->invoke(*b, {});
    EXPECT_EQ(b->calls, std::vector<std::string>{"Base::onHelp"});
}

TEST(LayoutOwnerInfoTest, ObjectMethodsShadowTheTableAndCanBeTakenAway) {
    auto b = std::make_shared<Base>();
    // Capturing b by reference avoids a cycle; a copied shared_ptr would make the object own
    // itself through its own method.
    b->defineMethod("onClose", [&](const LayoutCall&) { b->calls.push_back("own onClose"); });
    b->callMethod("onClose");
    // Takes away the object's own method and leaves the class table alone, so the next call falls
    // back to Base::onClose.
    b->removeMethod("onClose");
    b->callMethod("onClose");
    EXPECT_EQ(b->calls, (std::vector<std::string>{"own onClose", "Base::onClose"}));
    // Methods count as fields here, and the table's entry is enough after the object's own one was
    // removed.
    EXPECT_TRUE(b->hasField("onClose"));
    EXPECT_FALSE(b->hasField("baseLayer"));  // a declared field holding nothing is no field yet
}

// --- registry ------------------------------------------------------------------------------------

TEST(LayoutControllersTest, HoldsOwnersWeaklyAndLaterSetsWin) {
    auto& registry = layoutControllers();
    // The registry is shared by the whole process, so the test empties it before and after, to
    // neither see nor leave entries of other tests.
    registry.clear();
    auto a = std::make_shared<Base>();
    auto b = std::make_shared<Base>();
    registry.set("Panel", a);
    registry.set("Panel", b);
    EXPECT_EQ(registry.find("Panel"), b);
    // Drops the last strong reference to b. The lookup then gives null and does not fall back to
    // a, which was replaced.
    b.reset();
    EXPECT_EQ(registry.find("Panel"), nullptr);
    registry.set("Panel", a);
    // Setting null removes the entry altogether, even though a is still alive.
    registry.set("Panel", nullptr);
    EXPECT_FALSE(registry.contains("Panel"));
    registry.clear();
}

TEST(NocallFunctionTest, LogsItsLine) {
    utils_test::LogCapture log;
    nocallFunction();
    // Compares the whole list, so a second line would fail the test as well.
    EXPECT_EQ(log.texts(), std::vector<std::string>{"没有实现回调函数，调用空函数"});
}

}  // namespace
