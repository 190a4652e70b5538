// The layout loader: what a load reports (order and content, nested files included), auto-play
// before the caller gets the root, node properties and kinds, the registry for other kinds, the
// parse cache, and broken files failing with one error that names the file and the JSON path.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "TestDesign.h"
#include "engine/Assets.h"
#include "engine/BitmapFontLabel.h"
#include "engine/DigitLabel.h"
#include "engine/Director.h"
#include "engine/Label.h"
#include "engine/LayerColor.h"
#include "engine/Layout.h"
#include "engine/LayoutRunner.h"
#include "engine/Log.h"
#include "engine/Renderer.h"
#include "engine/Sprite.h"
#include "engine/SpriteFrameCache.h"

namespace engine {
namespace {

// The fixture's director runs without a window or drawing, so the tests can step time themselves.
// The picture read-ahead test needs a renderer and therefore builds its own director from the
// plain inDesign() settings.
DirectorConfig logicOnly() {
    DirectorConfig c = engine_test::inDesign();
    c.headless = true;
    c.render = false;
    return c;
}

// Collects log lines by level while alive.
struct Logs {
    // The sink captures this object's address, so a Logs must stay where it was built while it is
    // listening. Create it before the load under test, or the lines of that load are missed.
    Logs() {
        setLogSink([this](LogLevel level, const std::string& text) {
            (level == LogLevel::Error ? errors : level == LogLevel::Warning ? warnings : infos).push_back(text);
        });
    }
    // Unhooks the sink before the vectors go away; a later log line would otherwise be written
    // into destroyed memory. It resets to nullptr rather than to an earlier sink, so two Logs
    // alive at once would not nest.
    ~Logs() { setLogSink(nullptr); }
    // Counts matching lines, not matches: a line that holds the part twice still counts once.
    int warningsContaining(const std::string& part) const {
        int n = 0;
        for (const auto& w : warnings)
            if (w.find(part) != std::string::npos) ++n;
        return n;
    }
    // Levels other than Error and Warning end up in infos.
    std::vector<std::string> errors, warnings, infos;
};

// Gives each test an empty parse cache, the test data as first asset root and a running, empty
// scene. gtest builds a new fixture object per test, but the cache and the roots are global to the
// process, so constructor and destructor both reset them.
class LayoutTest : public ::testing::Test {
protected:
    LayoutTest() {
        // The test data comes first in the list, followed by the cooked and then the source
        // assets. Tests that need other roots replace the whole list, and the destructor puts it
        // back to empty.
        assets::setSearchRoots({PLOVENDA_TEST_DATA, assets::cookedDir(), assets::sourceDir()});
        // Without this, a layout parsed by an earlier test would still be cached, and checks such
        // as cachedFileCount() would depend on the order in which tests run.
        LayoutLoader::clearCache();
        director.runWithScene(scene);
    }
    // This body runs before the members are destroyed, so the director and scene are still alive
    // while the cache and the roots are reset.
    ~LayoutTest() override {
        LayoutLoader::clearCache();
        assets::setSearchRoots({});
    }

    // Members are built in declaration order, so the director exists before the scene is created,
    // and both exist when the constructor body calls runWithScene(). Destruction goes the other
    // way round: the fixture lets go of its scene first, then the director ends.
    Director director{logicOnly()};
    std::shared_ptr<Scene> scene = Scene::create();
};

// Keeps order and duplicates, since the tests compare both. The part after "@" belongs to the name
// as reported and is not added here, which is why "baseLayer" can appear without one.
std::vector<std::string> namesOf(const std::vector<LayoutOutletEntry>& v) {
    std::vector<std::string> out;
    for (const auto& e : v)
        out.push_back(e.name);
    return out;
}

// Joins name and event with a slash, so one string comparison covers both fields: onOkClick on
// touchUpInside reads "onOkClick/touchUpInside".
std::vector<std::string> namesOf(const std::vector<LayoutCallbackEntry>& v) {
    std::vector<std::string> out;
    for (const auto& e : v)
        out.push_back(e.name + "/" + e.event);
    return out;
}

// --- what a load reports -----------------------------------------------------------------------

TEST_F(LayoutTest, ReportsOwnerAndDocumentListsInFileOrderWithNestedFilesInPlace) {
    auto r = LayoutLoader::load("win_panel");
    ASSERT_TRUE(r.ok()) << r.error;

    // Each nested badge's owner outlet sits where the badge is nested, after the nesting node's own.
    EXPECT_EQ(namesOf(r.ownerOutlets),
              (std::vector<std::string>{"sp_panel@Sprite", "baseLayer", "lb_title@Label", "node_starLeft@Node",
                                        "sp_icon@Sprite", "sp_icon@Sprite", "lb_score@DigitLabel", "btn_ok@Sprite",
                                        "tBtn_retry@Sprite"}));
    // The badges' onStarTap callbacks are absent here because they belong to the badge's document
    // and are reported in its own runner entry, checked further down.
    EXPECT_EQ(namesOf(r.ownerCallbacks),
              (std::vector<std::string>{"onOkClick/touchUpInside", "onRetryClick/touchUpInside"}));

    // One entry per file instance: the panel plus two badges, though both badges come from the
    // same file. It is an ASSERT because the code below indexes entries 0 to 2 and would read past
    // the end of a shorter list.
    ASSERT_EQ(r.runners.size(), 3u);
    // A reference into r.runners, so r has to stay alive and its list unchanged while root is in
    // use.
    const auto& root = r.runners[0];
    EXPECT_EQ(root.node, r.root);
    EXPECT_EQ(root.documentController, "WinPanel");
    // 0 is a real sequence id here, not "none"; a layout without auto-play reports -1.
    EXPECT_EQ(root.autoPlaySequenceId, 0);
    // The number before the colon picks the receiver: 1 is the document, 2 is the owner. The list
    // reports both kinds, with the prefix kept.
    EXPECT_EQ(root.timelineCallbacks, (std::vector<std::string>{"1:enterDone", "2:leaveAnimCallback"}));
    EXPECT_EQ(namesOf(root.documentOutlets), (std::vector<std::string>{"closeButton@Sprite"}));
    EXPECT_EQ(namesOf(root.documentCallbacks), (std::vector<std::string>{"onCloseClick/touchUpInside"}));

    // Starts at 1 to skip the panel's own entry. Both badges must report the same content, and the
    // trace tells which of them failed.
    for (size_t i = 1; i < 3; ++i) {
        SCOPED_TRACE(i);
        const auto& badge = r.runners[i];
        EXPECT_EQ(badge.documentController, "StarBadge");
        EXPECT_EQ(badge.autoPlaySequenceId, 0);
        EXPECT_EQ(badge.timelineCallbacks, (std::vector<std::string>{"1:badgeTick", "2:starPopped"}));
        EXPECT_EQ(namesOf(badge.documentOutlets), (std::vector<std::string>{"sp_star@Sprite"}));
        EXPECT_EQ(namesOf(badge.documentCallbacks), (std::vector<std::string>{"onStarTap/touchUpInside"}));
        // Every instance needs its own runner. If two copies shared one, the same node ids would
        // clash and the badges could not play independently.
        EXPECT_NE(badge.runner, root.runner);
    }
    EXPECT_NE(r.runners[1].runner, r.runners[2].runner);

    // The entries point at this copy's nodes.
    EXPECT_EQ(r.runners[1].node, r.ownerOutlets[3].node);  // node_starLeft is the first badge's root
    // Node ids are looked up per runner. The panel's runner finds "starLeft" because that id is
    // given where the badge is nested, while "star" inside the badge is found through the badge's
    // runner.
    EXPECT_EQ(r.runners[1].node, root.runner->node("starLeft"));
    EXPECT_EQ(r.runners[2].node, root.runner->node("starRight"));
    // Owner outlets 4 and 5 are both called sp_icon, one from each badge. Position in the list
    // tells them apart: entry 4 follows node_starLeft, so its parent must be the first badge's
    // root.
    EXPECT_EQ(r.ownerOutlets[4].node->getParent(), r.runners[1].node.get());
    EXPECT_EQ(r.runners[1].documentOutlets[0].node, r.runners[1].runner->node("star"));
    EXPECT_EQ(r.ownerCallbacks[0].node, r.ownerOutlets[7].node);  // onOkClick is on btn_ok
    // Entries hold base node pointers, so the cast checks that the right class was built. The
    // ASSERT after it stops the test before a null pointer is used.
    auto title = std::dynamic_pointer_cast<Label>(r.ownerOutlets[2].node);
    ASSERT_TRUE(title);
    EXPECT_EQ(title->getString(), "Well done!");
    auto score = std::dynamic_pointer_cast<DigitLabel>(r.ownerOutlets[6].node);
    ASSERT_TRUE(score);
    EXPECT_EQ(score->getString(), "2048");
}

TEST_F(LayoutTest, AutoPlayHasStartedWhenTheCallerGetsTheRoot) {
    auto r = LayoutLoader::load("win_panel");
    ASSERT_TRUE(r.ok()) << r.error;
    // No frame has run: the first keys are already applied, for the root and each nested file.
    EXPECT_EQ(r.rootRunner()->runningSequenceName(), "enter");
    // The file itself gives shade an opacity of 160, as the next test shows. Reading 0 here proves
    // that the first key of "enter" was applied during the load and not on a later frame.
    EXPECT_EQ(r.rootRunner()->node("shade")->getOpacity(), 0);
    EXPECT_FALSE(r.rootRunner()->node("title")->isVisible());
    EXPECT_FLOAT_EQ(r.rootRunner()->node("content")->getScaleX(), 0.2f);
    EXPECT_EQ(r.runners[1].runner->runningSequenceName(), "spin");
    EXPECT_EQ(r.runners[2].runner->runningSequenceName(), "spin");
    // Owner code binding now still gets the end callback of the auto-play run.
    int done = 0;
    // Set after load() has returned, with "enter" already running. This works because the action
    // is looked for when the callback's time comes, not when the sequence starts.
    r.rootRunner()->setCallbackAction("1:enterDone", [&] { ++done; });
    // The root has to be in the running scene before time is stepped, since the director moves the
    // animation on through the scene.
    scene->addChild(r.root);
    director.stepSeconds(1.0);
    // Exactly 1, so the callback neither got lost through the late binding nor fired twice.
    EXPECT_EQ(done, 1);
}

TEST_F(LayoutTest, ALayoutWithoutAutoPlayStaysStillAndTheOptionHoldsAutoPlayBack) {
    auto flash = LayoutLoader::load("flash");
    ASSERT_TRUE(flash.ok()) << flash.error;
    EXPECT_EQ(flash.runners[0].autoPlaySequenceId, -1);
    // Not running is checked separately from the id above: one is what the load reports, the other
    // what the runner really does.
    EXPECT_FALSE(flash.rootRunner()->isRunning());

    LayoutLoadOptions noAutoPlay;
    noAutoPlay.autoPlay = false;
    auto panel = LayoutLoader::load("win_panel", noAutoPlay);
    ASSERT_TRUE(panel.ok()) << panel.error;
    // Goes through the nested badges as well, because the option has to reach the files nested in
    // the one that was loaded.
    for (const auto& e : panel.runners)
        EXPECT_FALSE(e.runner->isRunning());
    EXPECT_EQ(panel.rootRunner()->node("shade")->getOpacity(), 160);  // as the file sets it
}

TEST_F(LayoutTest, ANestingNodesOwnFieldsApplyOverTheNestedRoot) {
    // Auto-play is off so that the checks see the values set by the files, not those of a
    // sequence's first keys.
    auto r = LayoutLoader::load("win_panel", LayoutLoadOptions{false});
    ASSERT_TRUE(r.ok()) << r.error;
    auto right = r.rootRunner()->node("starRight");
    ASSERT_TRUE(right);
    EXPECT_EQ(right->getPosition(), (Vec2{110.f, 40.f}));
    EXPECT_FLOAT_EQ(right->getRotation(), 12.f);
    // The children come from the nested file, while position and rotation above come from the node
    // that nests it, so both files contribute to one node.
    EXPECT_EQ(right->getChildrenCount(), 3u);  // the nested file's own nodes
    // The nesting node and the nested file's root are the same object. There is no wrapper node
    // between them, so moving "starRight" moves the badge's own root.
    EXPECT_EQ(r.runners[2].runner->root(), right);
}

TEST_F(LayoutTest, NamesResolveUnderLayoutsAndPathsAsGiven) {
    EXPECT_NE(LayoutLoader::resolve("flash"), "");
    // A bare name gets the layouts/ folder and the .json ending, whereas a path is used as given.
    // Both must end in the same resolved string.
    EXPECT_EQ(LayoutLoader::resolve("flash"),
              LayoutLoader::resolve(std::string(PLOVENDA_TEST_DATA) + "/layouts/flash.json"));
    // An empty string is the sign for "not found"; resolve() itself reports no error text.
    EXPECT_EQ(LayoutLoader::resolve("no_such_layout"), "");
    auto byPath = LayoutLoader::load(std::string(PLOVENDA_TEST_DATA) + "/layouts/flash.json");
    EXPECT_TRUE(byPath.ok()) << byPath.error;
}

// --- nodes -------------------------------------------------------------------------------------

TEST_F(LayoutTest, CommonFieldsSetEveryNodeProperty) {
    // The second argument is just the name that messages use for this text; no file called
    // props.json is needed.
    auto r = LayoutLoader::loadFromString(R"({"root": {"kind": "node", "children": [{
        "kind": "node", "id": "n", "name": "box", "tag": 42, "z": -3, "position": [12.5, -4], "anchor": [0.5, 1],
        "size": [100, 50], "scale": [2, 3], "rotation": 45, "opacity": 128, "color": [10, 20, 30], "visible": false,
        "cascadeOpacity": false, "cascadeColor": false}, {"kind": "node", "id": "m", "scale": 1.5, "scaleY": 4}]}})",
                                          "props.json");
    ASSERT_TRUE(r.ok()) << r.error;
    // node() searches by "id". The separate "name" field becomes getName(), which is why this node
    // is found as "n" but is called "box".
    auto n = r.rootRunner()->node("n");
    EXPECT_EQ(n->getName(), "box");
    EXPECT_EQ(n->getTag(), 42);
    EXPECT_EQ(n->getLocalZOrder(), -3);
    EXPECT_EQ(n->getPosition(), (Vec2{12.5f, -4.f}));
    EXPECT_EQ(n->getAnchorPoint(), (Vec2{0.5f, 1.f}));
    EXPECT_EQ(n->getContentSize(), (Size{100.f, 50.f}));
    EXPECT_FLOAT_EQ(n->getScaleX(), 2.f);
    EXPECT_FLOAT_EQ(n->getScaleY(), 3.f);
    EXPECT_FLOAT_EQ(n->getRotation(), 45.f);
    EXPECT_EQ(n->getOpacity(), 128);
    EXPECT_EQ(n->getColor(), (Color3B{10, 20, 30}));
    EXPECT_FALSE(n->isVisible());
    EXPECT_FALSE(n->isCascadeOpacityEnabled());
    EXPECT_FALSE(n->isCascadeColorEnabled());
    // z orders the children: the z -3 node comes first.
    EXPECT_EQ(r.root->getChildren().front(), n);
    auto m = r.rootRunner()->node("m");
    // A single number scales both axes, and then "scaleY" replaces one of them: scale 1.5 gives
    // (1.5, 1.5), and scaleY 4 turns it into (1.5, 4). The fields must be applied in that order,
    // or the 4 would be lost.
    EXPECT_FLOAT_EQ(m->getScaleX(), 1.5f);
    EXPECT_FLOAT_EQ(m->getScaleY(), 4.f);
}

TEST_F(LayoutTest, EveryEngineKindBuildsItsNode) {
    // In the raw string the \n of the label text stays a backslash and an n, so it is the JSON
    // parser that turns it into a line break. That is what the getString() check further down
    // relies on.
    auto r = LayoutLoader::loadFromString(R"({"root": {"kind": "scene", "children": [
        {"kind": "layer", "id": "layer"},
        {"kind": "colorLayer", "id": "shade", "color": [0, 0, 80], "opacity": 100, "size": [200, 100]},
        {"kind": "sprite", "id": "framed", "frame": "star_full.png", "flipX": true},
        {"kind": "sprite", "id": "image", "image": "images/xinxin.png"},
        {"kind": "label", "id": "label", "text": "Hi\nthere", "fontSize": 30, "align": "left",
         "outline": {"color": [0, 0, 0], "thickness": 3}, "shadow": {"offset": [1, -1]}},
        {"kind": "digitLabel", "id": "digits", "text": "305", "strip": "fonts/test_digits.png", "itemSize": [20, 28]},
        {"kind": "bitmapLabel", "id": "bitmap", "text": "AB", "font": "fonts/test_font.fnt", "align": "right"}]}})",
                                          "kinds.json");
    ASSERT_TRUE(r.ok()) << r.error;
    auto& run = *r.rootRunner();
    EXPECT_TRUE(std::dynamic_pointer_cast<Scene>(r.root));
    // The file gives this layer no size, so it takes the full design size. The colour layer below
    // names its own size and keeps it.
    EXPECT_EQ(run.node("layer")->getContentSize(), engine_test::kDesignSize);
    auto shade = std::dynamic_pointer_cast<LayerColor>(run.node("shade"));
    ASSERT_TRUE(shade);
    // The three colour values and the separate "opacity" field end up in one colour: [0, 0, 80]
    // with opacity 100 reads back as (0, 0, 80, 100).
    EXPECT_EQ(shade->getColor4B(), (Color4B{0, 0, 80, 100}));
    EXPECT_EQ(shade->getContentSize(), (Size{200.f, 100.f}));
    auto framed = std::dynamic_pointer_cast<Sprite>(run.node("framed"));
    ASSERT_TRUE(framed);
    EXPECT_TRUE(framed->isFrameDisplayed("star_full.png"));
    EXPECT_TRUE(framed->isFlippedX());
    auto image = std::dynamic_pointer_cast<Sprite>(run.node("image"));
    ASSERT_TRUE(image && image->getSpriteFrame());
    // A sprite whose picture is missing still has a frame, marked as placeholder. A non-null frame
    // alone would therefore not prove that the image was found.
    EXPECT_FALSE(image->getSpriteFrame()->placeholder);
    auto label = std::dynamic_pointer_cast<Label>(run.node("label"));
    ASSERT_TRUE(label);
    EXPECT_EQ(label->getString(), "Hi\nthere");
    EXPECT_FLOAT_EQ(label->getFontSize(), 30.f);
    EXPECT_EQ(label->getHorizontalAlignment(), TextAlignment::Left);
    auto digits = std::dynamic_pointer_cast<DigitLabel>(run.node("digits"));
    ASSERT_TRUE(digits);
    // The size follows from the text and the size of one digit: "305" has three digits of 20 by
    // 28, so 3 x 20 = 60 wide and 28 high.
    EXPECT_EQ(digits->getContentSize(), (Size{60.f, 28.f}));
    auto bitmap = std::dynamic_pointer_cast<BitmapFontLabel>(run.node("bitmap"));
    ASSERT_TRUE(bitmap);
    EXPECT_EQ(bitmap->getString(), "AB");
    EXPECT_EQ(bitmap->getAlignment(), TextAlignment::Right);
}

TEST_F(LayoutTest, AMissingSpriteFrameLoadsWithThePlaceholderAndALogLine) {
    Logs logs;
    auto r = LayoutLoader::loadFromString(R"({"root": {"kind": "sprite", "id": "s", "frame": "no_such_frame.png"}})",
                                          "frames.json");
    // A missing picture is not a broken layout: the load succeeds, so a game with incomplete art
    // still shows its screens.
    ASSERT_TRUE(r.ok()) << r.error;
    auto s = std::dynamic_pointer_cast<Sprite>(r.root);
    ASSERT_TRUE(s && s->getSpriteFrame());
    EXPECT_TRUE(s->getSpriteFrame()->placeholder);
    const auto lines = logs.errors.size() + logs.warnings.size();
    EXPECT_GE(lines, 1u);
    // The line says which layout asks for the frame, and where.
    const bool named = std::any_of(logs.errors.begin(), logs.errors.end(), [](const std::string& e) {
        return e.find("frames.json: /root/frame: no sprite frame \"no_such_frame.png\"") != std::string::npos;
    });
    EXPECT_TRUE(named);
}

TEST_F(LayoutTest, UnknownKeysWarnOncePerFileAndStillLoad) {
    Logs logs;
    for (int i = 0; i < 3; ++i) {
        auto r = LayoutLoader::load("extra_keys");
        ASSERT_TRUE(r.ok()) << r.error;
    }
    // The loop loads the file three times, so a warning given on every load would be counted three
    // times here.
    EXPECT_EQ(logs.warningsContaining("extra_keys.json: /root/colour: unknown key ignored"), 1);
    EXPECT_EQ(logs.warningsContaining("extra_keys.json: /sequences/0/loop: unknown key ignored"), 1);
    // Two unknown keys, one warning each, and nothing else. Warning on every load would give 3 x 2
    // = 6.
    EXPECT_EQ(logs.warnings.size(), 2u);
    EXPECT_TRUE(logs.errors.empty());
}

TEST_F(LayoutTest, EachFileIsParsedOnceAndEveryLoadBuildsFreshNodes) {
    auto a = LayoutLoader::load("win_panel");
    auto b = LayoutLoader::load("win_panel");
    ASSERT_TRUE(a.ok() && b.ok());
    // The badge is nested twice but counts once, as the cache holds files and not instances. The
    // exact number depends on the fixture having emptied the cache.
    EXPECT_EQ(LayoutLoader::cachedFileCount(), 2u);  // win_panel and the star_badge it nests
    EXPECT_NE(a.root, b.root);
    EXPECT_NE(a.rootRunner(), b.rootRunner());
    // Compares addresses, not content: both runners refer to the same timeline object. Nothing may
    // change it through one runner, as every other copy would change too.
    EXPECT_EQ(&a.rootRunner()->timeline(), &b.rootRunner()->timeline());  // shared, read-only
    // Moves a node in the first copy to show that the second keeps the position from the file;
    // shared nodes would fail here.
    a.rootRunner()->node("panel")->setPosition(1.f, 1.f);
    EXPECT_EQ(b.rootRunner()->node("panel")->getPosition(), (Vec2{320.f, 600.f}));
}

// A name is resolved once: later loads touch no file, until the asset roots change.
TEST_F(LayoutTest, ALayoutLoadedOnceIsBuiltAgainWithoutTheFileUntilTheRootsChange) {
    namespace fs = std::filesystem;
    // The process id keeps test processes that run at the same time from sharing, and deleting,
    // one another's folder.
    const fs::path dir = fs::temp_directory_path() / ("layout_names_" + std::to_string(::getpid()));
    fs::create_directories(dir / "layouts");
    // The stream is a temporary, so it is closed at the end of this statement and the text is on
    // disk before the load reads it.
    std::ofstream(dir / "layouts" / "gone_soon.json") << R"({"root": {"kind": "node", "name": "kept"}})";
    assets::setSearchRoots({dir});
    ASSERT_TRUE(LayoutLoader::load("gone_soon").ok());
    // With the file gone, the second load can succeed only from what the first one left in memory,
    // both the resolved name and the parsed content.
    fs::remove_all(dir);
    auto again = LayoutLoader::load("gone_soon");
    ASSERT_TRUE(again.ok()) << again.error;
    EXPECT_EQ(again.root->getName(), "kept");
    assets::setSearchRoots({dir});  // the same roots, asked again: names are looked up afresh
    EXPECT_FALSE(LayoutLoader::load("gone_soon").ok());
}

// --- the kind registry -------------------------------------------------------------------------

// A kind as another engineer would add it from its own file.
class TestBox : public Node {
public:
    // Written by the kind's read step and again by its frame setter, so this one field shows which
    // of the two ran last.
    std::string look;
    int lid = 0;
};

TEST_F(LayoutTest, KindsRegisteredElsewhereLoadReadTheirFieldsAndTakeFrameTracks) {
    LayoutKind kind;
    // The three functions have separate jobs: create makes the node and may already read fields,
    // read fills in the finished node, and setFrame applies the values of "frame" tracks. A kind
    // that cannot take frames has such a track rejected, as the "has no frames to animate" case
    // below shows.
    kind.create = [](LayoutProps& p) -> Node::Ptr {
        auto box = std::make_shared<TestBox>();
        box->lid = p.integer("lid", 0);
        return box;
    };
    // The static_cast relies on the node having been made by this same kind's create function;
    // nothing checks it at run time.
    kind.read = [](Node& n, LayoutProps& p) { static_cast<TestBox&>(n).look = p.string("look", "plain"); };
    kind.setFrame = [](Node& n, const std::string& f) { static_cast<TestBox&>(n).look = f; };
    ASSERT_TRUE(registerLayoutKind("testBox", kind));
    // The built-in name "layout" is refused, and the false result is the sign of it. The
    // registration of a fresh name just above returns true.
    EXPECT_FALSE(registerLayoutKind("layout", kind));
    ASSERT_NE(findLayoutKind("testBox"), nullptr);
    const auto names = layoutKindNames();
    for (const char* k :
         {"node", "layer", "scene", "colorLayer", "sprite", "label", "digitLabel", "bitmapLabel", "layout", "testBox"})
        EXPECT_NE(std::find(names.begin(), names.end(), k), names.end()) << k;

    auto r = LayoutLoader::loadFromString(R"({"root": {"kind": "testBox", "id": "b", "lid": 7, "look": "shiny"},
        "sequences": [{"name": "s", "duration": 1, "tracks": [
          {"node": "b", "property": "frame", "keys": [{"t": 0, "value": "open"}, {"t": 0.5, "value": "shut"}]}]}]})",
                                          "box.json", LayoutLoadOptions{false});
    // Loading alone must accept the "frame" track, which depends on setFrame being present in the
    // registered kind.
    ASSERT_TRUE(r.ok()) << r.error;
    auto box = std::dynamic_pointer_cast<TestBox>(r.root);
    ASSERT_TRUE(box);
    EXPECT_EQ(box->lid, 7);
    EXPECT_EQ(box->look, "shiny");
    // Starting a sequence applies its key at time 0 at once, so look goes from "shiny" to "open"
    // before any update.
    r.rootRunner()->runSequence("s");
    EXPECT_EQ(box->look, "open");
    // Lands exactly on the second key. A key counts from its own time onwards, so 0.5 already
    // gives "shut"; 0.5 has an exact float value, so rounding plays no part.
    r.rootRunner()->update(0.5f);
    EXPECT_EQ(box->look, "shut");
}

// --- broken layouts ----------------------------------------------------------------------------

struct BrokenCase {
    const char* text;
    const char* error;  // the whole message, or its start when it ends with "..."
};

TEST_F(LayoutTest, ABrokenLayoutFailsWithOneErrorNamingTheFileAndPath) {
    // Array positions in the paths count from 0, so /root/children/1/children/0/scale is the
    // second child's first child. The cases also separate near neighbours: tag 1.5 is not whole,
    // while tag 1e12 is whole but too large. Limits can depend on the file: in a sequence with
    // duration 1, a key at 2 is told "from 0 to 1".
    const BrokenCase cases[] = {
        {R"({"root": )", "t.json: /: invalid JSON: ..."},
        {R"([1, 2])", "t.json: /: expected an object"},
        {R"({})", "t.json: /root: missing"},
        {R"({"root": {"kind": "blob"}})", R"(t.json: /root/kind: unknown node kind "blob")"},
        {R"({"root": {"kind": 3}})", "t.json: /root/kind: expected string"},
        {R"({"root": {"kind": "node", "children": [{"id": "x"}]}})", "t.json: /root/children/0/kind: missing"},
        {R"({"root": {"kind": "node", "children": {}}})", "t.json: /root/children: expected an array"},
        {R"({"root": {"kind": "node", "children": [{"kind": "node"}, {"kind": "node", "children": [{"kind": "sprite", "scale": "big"}]}]}})",
         "t.json: /root/children/1/children/0/scale: expected a number or [x, y]"},
        {R"({"root": {"kind": "node", "position": [1]}})", "t.json: /root/position: expected [x, y]"},
        {R"({"root": {"kind": "node", "rotation": "left"}})", "t.json: /root/rotation: expected number"},
        {R"({"root": {"kind": "node", "opacity": 300}})", "t.json: /root/opacity: expected a number from 0 to 255"},
        {R"({"root": {"kind": "node", "tag": 1.5}})", "t.json: /root/tag: expected whole number"},
        {R"({"root": {"kind": "node", "tag": 1e12}})", "t.json: /root/tag: number out of range"},
        {R"({"root": {"kind": "node", "visible": "yes"}})", "t.json: /root/visible: expected true or false"},
        {R"({"root": {"kind": "node", "color": [1, 2]}})", "t.json: /root/color: expected [r, g, b], each 0..255"},
        {R"({"root": {"kind": "node", "size": [-1, 2]}})", "t.json: /root/size: expected sizes from 0 to 1e9"},
        {R"({"root": {"kind": "node", "children": [{"kind": "node", "id": "a"}, {"kind": "node", "id": "a"}]}})",
         R"(t.json: /root/children/1/id: id "a" used twice)"},
        {R"({"root": {"kind": "sprite", "frame": "a.png", "image": "b.png"}})",
         R"(t.json: /root/image: a sprite takes "frame" or "image", not both)"},
        {R"({"root": {"kind": "digitLabel", "itemSize": [10, 10]}})", "t.json: /root/strip: missing"},
        {R"({"root": {"kind": "digitLabel", "strip": "fonts/test_digits.png"}})", "t.json: /root/itemSize: missing"},
        {R"({"root": {"kind": "label", "align": "middle"}})",
         R"(t.json: /root/align: expected "left", "center" or "right")"},
        {R"({"root": {"kind": "bitmapLabel", "font": ""}})", "t.json: /root/font: expected a non-empty string"},
        {R"({"root": {"kind": "node", "outlet": ""}})", "t.json: /root/outlet: expected a non-empty string"},
        {R"({"root": {"kind": "node", "outlet": "x", "outletTarget": "boss"}})",
         R"(t.json: /root/outletTarget: expected "owner" or "document")"},
        {R"({"root": {"kind": "node", "callbacks": [{"event": "touchUpInside"}]}})",
         "t.json: /root/callbacks/0/name: missing"},
        {R"({"root": {"kind": "layout"}})", "t.json: /root/file: missing"},
        {R"({"root": {"kind": "node", "children": [{"kind": "layout", "file": "no_such_layout"}]}})",
         R"(t.json: /root/children/0/file: no layout "no_such_layout" (looked next to this file and in layouts/))"},
        {R"({"root": {"kind": "node"}, "documentController": 5})", "t.json: /documentController: expected string"},
        {R"({"root": {"kind": "node"}, "sequences": {}})", "t.json: /sequences: expected an array"},
        {R"({"root": {"kind": "node"}, "sequences": [{"name": "s"}]})", "t.json: /sequences/0/duration: missing"},
        {R"({"root": {"kind": "node"}, "sequences": [{"name": "s", "duration": -1}]})",
         "t.json: /sequences/0/duration: expected a number from 0 to 1e+06"},
        {R"({"root": {"kind": "node"}, "sequences": [{"name": "s", "duration": 1}, {"name": "s", "duration": 1}]})",
         R"(t.json: /sequences/1/name: sequence name "s" used twice)"},
        {R"({"root": {"kind": "node"}, "sequences": [{"name": "a", "id": 2, "duration": 1}, {"name": "b", "id": 2, "duration": 1}]})",
         "t.json: /sequences/1/id: sequence id 2 used twice"},
        {R"({"root": {"kind": "node"}, "sequences": [{"name": "s", "duration": 1, "next": "nope"}]})",
         R"(t.json: /sequences/0/next: no sequence named "nope")"},
        {R"({"root": {"kind": "node"}, "autoPlay": 5})", "t.json: /autoPlay: no sequence with id 5 (-1 for none)"},
        {R"({"root": {"kind": "node"}, "sequences": [{"name": "s", "duration": 1, "tracks": [{"node": "ghost", "property": "position", "keys": []}]}]})",
         R"(t.json: /sequences/0/tracks/0/node: no node with id "ghost")"},
        {R"({"root": {"kind": "node", "id": "n"}, "sequences": [{"name": "s", "duration": 1, "tracks": [{"node": "n", "property": "skew", "keys": []}]}]})",
         R"(t.json: /sequences/0/tracks/0/property: unknown property "skew")"},
        {R"({"root": {"kind": "node", "id": "n"}, "sequences": [{"name": "s", "duration": 1, "tracks": [{"node": "n", "property": "frame", "keys": [{"t": 0, "value": "a.png"}]}]}]})",
         R"(t.json: /sequences/0/tracks/0/property: node "n" has no frames to animate)"},
        {R"({"root": {"kind": "node", "id": "n"}, "sequences": [{"name": "s", "duration": 1, "tracks": [{"node": "n", "property": "opacity", "keys": []}]}]})",
         "t.json: /sequences/0/tracks/0/keys: expected a non-empty array"},
        {R"({"root": {"kind": "node", "id": "n"}, "sequences": [{"name": "s", "duration": 1, "tracks": [{"node": "n", "property": "opacity", "keys": [{"t": 0.5, "value": 1}, {"t": 0.2, "value": 2}]}]}]})",
         "t.json: /sequences/0/tracks/0/keys/1/t: keys must be in time order"},
        {R"({"root": {"kind": "node", "id": "n"}, "sequences": [{"name": "s", "duration": 1, "tracks": [{"node": "n", "property": "opacity", "keys": [{"t": 2, "value": 1}]}]}]})",
         "t.json: /sequences/0/tracks/0/keys/0/t: expected a number from 0 to 1"},
        {R"({"root": {"kind": "node", "id": "n"}, "sequences": [{"name": "s", "duration": 1, "tracks": [{"node": "n", "property": "position", "keys": [{"t": 0, "value": 4}]}]}]})",
         "t.json: /sequences/0/tracks/0/keys/0/value: expected [x, y]"},
        {R"({"root": {"kind": "node", "id": "n"}, "sequences": [{"name": "s", "duration": 1, "tracks": [{"node": "n", "property": "rotation", "keys": [{"t": 0}]}]}]})",
         "t.json: /sequences/0/tracks/0/keys/0/value: missing"},
        {R"({"root": {"kind": "node", "id": "n"}, "sequences": [{"name": "s", "duration": 1, "tracks": [{"node": "n", "property": "rotation", "keys": [{"t": 0, "value": 1, "ease": "wobble"}]}]}]})",
         R"(t.json: /sequences/0/tracks/0/keys/0/ease: unknown easing "wobble")"},
        {R"({"root": {"kind": "node", "id": "n"}, "sequences": [{"name": "s", "duration": 1, "tracks": [{"node": "n", "property": "visible", "keys": [{"t": 0, "value": true, "ease": "linear"}]}]}]})",
         "t.json: /sequences/0/tracks/0/keys/0/ease: frame and visibility keys switch at their time; they take no "
         "easing"},
        {R"({"root": {"kind": "node", "id": "n"}, "sequences": [{"name": "s", "duration": 1, "tracks": [
            {"node": "n", "property": "opacity", "keys": [{"t": 0, "value": 1}]}, {"node": "n", "property": "opacity", "keys": [{"t": 0, "value": 1}]}]}]})",
         R"(t.json: /sequences/0/tracks/1/property: a second "opacity" track for node "n")"},
        {R"({"root": {"kind": "node"}, "sequences": [{"name": "s", "duration": 1, "callbacks": [{"t": 0.5, "value": "3:foo"}]}]})",
         R"(t.json: /sequences/0/callbacks/0/value: expected "1:method" (document) or "2:method" (owner))"},
        {R"({"root": {"kind": "node"}, "sequences": [{"name": "s", "duration": 1, "callbacks": [{"t": 1.5, "value": "2:foo"}]}]})",
         "t.json: /sequences/0/callbacks/0/t: expected a number from 0 to 1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Made anew for each case, so the count of errors below covers one load.
        Logs logs;
        auto r = LayoutLoader::loadFromString(c.text, "t.json");
        EXPECT_FALSE(r.ok());
        // A failed load gives back nothing half-built: no root, and empty outlet, callback and
        // runner lists.
        EXPECT_EQ(r.root, nullptr);
        EXPECT_TRUE(r.ownerOutlets.empty() && r.ownerCallbacks.empty() && r.runners.empty());
        std::string expected = c.error;
        // A trailing "..." means that the rest is the parser's own wording. The marker is cut off,
        // leaving "t.json: /: invalid JSON: " as the start to match. The length test comes first
        // so that size() - 3 cannot wrap around, and so that a bare "..." is not turned into an
        // empty start that matches everything.
        if (expected.size() > 3 && expected.compare(expected.size() - 3, 3, "...") == 0) {
            expected.resize(expected.size() - 3);
            EXPECT_EQ(r.error.substr(0, expected.size()), expected) << r.error;
        } else {
            EXPECT_EQ(r.error, expected);
        }
        // The ASSERT protects errors[0] on the next line. If it fails, it leaves the whole test,
        // so the cases after this one do not run.
        ASSERT_EQ(logs.errors.size(), 1u);
        EXPECT_EQ(logs.errors[0], r.error);
    }
}

TEST_F(LayoutTest, BrokenNestedFilesNameTheInnerFileAndWhereItIsNested) {
    // These cases need real files, because they are about one file nesting another. The message
    // begins with the file where the problem lies and then adds the place that nests it. For the
    // cycle that is cycle_b, whose second child leads back to cycle_a. In nested_missing the bad
    // reference stands in the loaded file itself, so there is no "nested at" part.
    const std::pair<const char*, const char*> cases[] = {
        {"cycle_a",
         "cycle_b.json: /root/children/1/file: nested layouts form a cycle: cycle_a.json -> cycle_b.json -> "
         "cycle_a.json (in the layout nested at cycle_a.json: /root/children/0)"},
        {"nested_broken",
         "broken_inner.json: /root/children/0/scale: expected a number or [x, y] (in the layout nested at "
         "nested_broken.json: /root/children/0)"},
        {"nested_missing",
         R"(nested_missing.json: /root/children/1/file: no layout "no_such_layout" (looked next to this file and in layouts/))"},
        {"no_such_layout", "no_such_layout.json: /: no such layout (looked in layouts/ of the asset roots)"},
    };
    for (const auto& [name, error] : cases) {
        SCOPED_TRACE(name);
        Logs logs;
        auto r = LayoutLoader::load(name);
        EXPECT_FALSE(r.ok());
        EXPECT_EQ(r.error, error);
        // One line in total, although the failure passes from the inner file up through the outer
        // one; logging it at both levels would give two.
        EXPECT_EQ(logs.errors.size(), 1u);
        EXPECT_TRUE(r.runners.empty());
    }
}

TEST_F(LayoutTest, DeepOrHugeInputFailsCleanly) {
    // Builds 200 nodes inside one another with a plain one at the centre. Every opening piece
    // leaves an array and an object open, and the second loop closes them with "]}", so the JSON
    // is valid and the depth is what fails.
    std::string deep;
    for (int i = 0; i < 200; ++i)
        deep += R"({"kind": "node", "children": [)";
    deep += R"({"kind": "node"})";
    for (int i = 0; i < 200; ++i)
        deep += "]}";
    auto r = LayoutLoader::loadFromString(R"({"root": )" + deep + "}", "deep.json");
    EXPECT_FALSE(r.ok());
    // Checks just the beginning of the path and a part of the message, so the exact depth limit
    // can change without breaking this test.
    EXPECT_NE(r.error.find("deep.json: /root/children/0"), std::string::npos);
    EXPECT_NE(r.error.find("nodes nested too deep"), std::string::npos);

    // 1e300 is valid JSON and fits a double, but lies far above the largest float, about 3.4e38,
    // and positions are stored as floats. It has to be rejected before the conversion.
    auto big = LayoutLoader::loadFromString(R"({"root": {"kind": "node", "position": [1e300, 0]}})", "big.json");
    EXPECT_EQ(big.error, "big.json: /root/position: number out of range");
}

}  // namespace
// The first screen's pictures are read ahead before its layout is built for the screen: the
// picture of every sprite in it is asked for; nothing joins the scene; no layout, nothing asked.
TEST_F(LayoutTest, ReadingALayoutsPicturesAheadAsksForEverySpritesPicture) {
    // A second director with drawing left on, since the read-ahead state is kept by the renderer.
    // It is local, so it ends before the fixture's own director does.
    Director drawing{engine_test::inDesign()};
    ASSERT_TRUE(drawing.renderer());
    std::vector<std::string> pictures;
    for (const char* frame : {"panel_wood.png", "btn_green.png", "btn_close.png"}) {
        const SpriteFramePtr f = SpriteFrameCache::instance().getFrame(frame);
        // The cache can answer with a placeholder instead of null, so both are ruled out;
        // otherwise the path collected below would not be that of the real picture.
        ASSERT_TRUE(f && !f->placeholder) << frame;
        pictures.push_back(f->imagePath);
    }
    // The missing layout has to come first. After win_panel has been read ahead, its pictures
    // would be marked anyway and the check that nothing was asked for would fail.
    LayoutLoader::readAheadPictures("no_such_layout");
    for (const std::string& p : pictures)
        EXPECT_FALSE(drawing.renderer()->isReadingAhead(p)) << p;
    LayoutLoader::readAheadPictures("win_panel");
    for (const std::string& p : pictures)
        EXPECT_TRUE(drawing.renderer()->isReadingAhead(p)) << p;
    // The scene stays empty, so asking for the pictures does not put the layout on the screen.
    EXPECT_EQ(scene->getChildrenCount(), 0u);
    EXPECT_TRUE(drawing.renderer()->loadTexture(pictures.front())) << "then taken as any picture read ahead";
    // Taking the texture ends its read-ahead state, so a picture counts as being read ahead only
    // until it is used.
    EXPECT_FALSE(drawing.renderer()->isReadingAhead(pictures.front()));
}

}  // namespace engine
