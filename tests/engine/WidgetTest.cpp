// Nine-slice sprites, push buttons, progress timers and the count-up action: their geometry,
// their touch rules and what lands on screen.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "RenderTestSupport.h"
#include "TestDesign.h"
#include "WidgetTestSupport.h"
#include "engine/BitmapFontLabel.h"
#include "engine/DigitLabel.h"
#include "engine/Director.h"
#include "engine/Layout.h"
#include "engine/LayoutRunner.h"
#include "engine/ScrollView.h"
#include "engine/NumberPulseLabel.h"
#include "engine/ProgressTimer.h"
#include "engine/PushButton.h"
#include "engine/Scale9Sprite.h"
#include "engine/Sprite.h"
#include "engine/SpriteFrameCache.h"
#include "engine/TouchDispatcher.h"

using namespace engine;
using widgettest::RecordingRenderer;

namespace {

// Tolerance for grid positions in pixels and for texture coordinates alike.
constexpr float kEps = 1e-4f;

// --- nine-slice ------------------------------------------------------------------------------

TEST(Scale9Sprite, CornersKeepTheirSizeAndTheCentreStretches) {
    // The grid's points come row by row from the bottom left, with pos and uv in step; idx holds
    // three entries per triangle.
    std::vector<Vec2> pos, uv;
    std::vector<int> idx;
    // A 30 × 30 frame with 10-pixel borders, drawn at 100 × 60, from texture coordinates 0..1.
    Scale9Sprite::buildGrid({100, 60}, {30, 30}, Rect(10, 10, 10, 10), 0.f, 0.f, 1.f, 1.f, pos, uv, idx);
    // Nine cells share a 4 × 4 grid of points, which gives 16. Each cell is two triangles of three
    // indices: 9 × 6 = 54.
    ASSERT_EQ(pos.size(), 16u);
    ASSERT_EQ(idx.size(), 54u);
    // The outer columns and rows stay 10 wide, so the middle takes the rest: 100 - 20 = 80 across
    // and 60 - 20 = 40 up.
    const float xs[4] = {0, 10, 90, 100}, ys[4] = {0, 10, 50, 60};
    // The borders are 10 of 30 pixels, hence the thirds. These do not depend on the drawn size;
    // only the positions stretch.
    const float us[4] = {0, 1.f / 3, 2.f / 3, 1}, vs[4] = {1, 2.f / 3, 1.f / 3, 0};  // v runs top-down
    for (int row = 0; row < 4; ++row)
        for (int col = 0; col < 4; ++col) {
            // Row 1, column 1 gives 5, the first inner corner.
            const size_t i = static_cast<size_t>(row * 4 + col);
            EXPECT_NEAR(pos[i].x, xs[col], kEps) << i;
            EXPECT_NEAR(pos[i].y, ys[row], kEps) << i;
            EXPECT_NEAR(uv[i].x, us[col], kEps) << i;
            EXPECT_NEAR(uv[i].y, vs[row], kEps) << i;
        }
    // An index outside 0..15 would refer to a point that does not exist.
    for (int i : idx) EXPECT_TRUE(i >= 0 && i < 16);
}

// The inset rectangle describes the stretching middle, not the borders. With x 5 and width 10 in a
// 30-pixel frame, 30 - 15 = 15 is left for the right border. Both borders together need 20 but get
// 10, so each is halved.
TEST(Scale9Sprite, ContentSmallerThanTheBordersSqueezesThemInProportion) {
    std::vector<Vec2> pos, uv;
    std::vector<int> idx;
    Scale9Sprite::buildGrid({10, 40}, {30, 30}, Rect(5, 10, 10, 10), 0.f, 0.f, 1.f, 1.f, pos, uv, idx);
    // Left 5 and right 15 px squeezed into 10: 2.5 and 7.5; the height fits, so rows keep 10.
    EXPECT_NEAR(pos[1].x, 2.5f, kEps);
    // The second and third columns meet, so the middle has no width; it must not turn negative and
    // fold the grid over.
    EXPECT_NEAR(pos[2].x, 2.5f, kEps);
    EXPECT_NEAR(pos[3].x, 10.f, kEps);
    EXPECT_NEAR(pos[4].y, 10.f, kEps);
    // Point 8 begins the third row: 40 - 10 = 30. Each axis is squeezed on its own, so the tight
    // width leaves the heights alone.
    EXPECT_NEAR(pos[8].y, 30.f, kEps);
}

TEST(Scale9Sprite, DrawsNineQuadsInOneCallCutFromItsFrameWithTintAndOpacity) {
    RecordingRenderer r;
    // The atlas measures 200 × 100, the numbers by which the expected texture coordinates below
    // are divided.
    r.imageSizes["test://nine-atlas"] = {200, 100};
    auto frame = widgettest::addFrame("test_nine_in_atlas.png", "test://nine-atlas", Rect(40, 20, 30, 30));
    auto s = Scale9Sprite::createWithSpriteFrame(frame, Rect(10, 10, 10, 10));
    // Until a preferred size is set, the sprite is as large as its frame.
    EXPECT_EQ(s->getContentSize(), (Size{30, 30}));
    s->setPreferredSize({120, 90});
    // With the anchor in the lower left corner, the position is where vertex 0 lands. Vertex 15
    // then lies at 5 + 120 and 7 + 90.
    s->setAnchorPoint({0, 0});
    s->setPosition(5, 7);
    s->setColor({255, 128, 0});
    s->setOpacity(128);
    auto root = Node::create();
    root->addChild(s);
    r.beginFrame({});
    // The root is visited with the identity transform, so recorded positions can be compared
    // directly with the sprite's own position and size.
    root->visit(r, Affine::identity(), DrawState{});
    ASSERT_EQ(r.calls.size(), 1u);
    const auto& c = r.calls[0];
    ASSERT_EQ(c.vertices.size(), 16u);
    EXPECT_EQ(c.indices.size(), 54u);
    // Corners in world space, texture coordinates inside the frame's part of the atlas.
    EXPECT_EQ(c.vertices[0].pos, (Vec2{5, 7}));
    EXPECT_EQ(c.vertices[15].pos, (Vec2{125, 97}));
    EXPECT_NEAR(c.vertices[0].uv.x, 40.f / 200, kEps);
    // Vertex 0 is at the bottom of the sprite but v grows downwards in the atlas, so it takes the
    // frame's lower edge: 20 + 30 = 50 of 100.
    EXPECT_NEAR(c.vertices[0].uv.y, 50.f / 100, kEps);
    EXPECT_NEAR(c.vertices[15].uv.x, 70.f / 200, kEps);
    EXPECT_NEAR(c.vertices[15].uv.y, 20.f / 100, kEps);
    EXPECT_NEAR(c.vertices[5].uv.x, 50.f / 200, kEps);  // the first inner corner: 10 px in
    // Opacity goes into alpha alone. Red stays 255 although alpha is 128, so the colours are
    // handed over without being multiplied by alpha.
    for (const auto& v : c.vertices) {
        EXPECT_EQ(v.color.r, 255);
        EXPECT_EQ(v.color.g, 128);
        EXPECT_EQ(v.color.b, 0);
        EXPECT_EQ(v.color.a, 128);
    }
}

// For a 60 × 30 frame the thirds are 20 and 10 pixels, which puts the default middle at (20, 10)
// with size 20 × 10.
TEST(Scale9Sprite, EmptyInsetsMeanTheMiddleThirdsAndOddInsetsAreClampedIntoTheFrame) {
    auto frame = widgettest::addFrame("test_nine_thirds.png", "test://nine-thirds", Rect(0, 0, 60, 30));
    auto s = Scale9Sprite::createWithSpriteFrame(frame);
    EXPECT_EQ(s->effectiveCapInsets(), Rect(20, 10, 20, 10));
    // The middle would reach 50 + 40 = 90 in a frame 60 wide, so its width is cut to 10. The
    // vertical part fits and stays as given.
    s->setCapInsets(Rect(50, 5, 40, 10));  // sticks out on the right
    EXPECT_EQ(s->effectiveCapInsets(), Rect(50, 5, 10, 10));
}

// --- buttons ---------------------------------------------------------------------------------

DirectorConfig logicOnly() {
    // Starts from the shared design settings, then turns off the window and drawing, because the
    // button tests only need touches to be handed out.
    DirectorConfig c = engine_test::inDesign();
    c.headless = true;
    c.render = false;
    return c;
}

// Runs a scene with one button and writes down the name of each event it fires. The helpers act as
// a single finger: they build the touches, remember where the finger was, and give them straight
// to the dispatcher.
class ButtonFixture : public ::testing::Test {
protected:
    void SetUp() override {
        director.runWithScene(scene);
        // The frames have to be registered before the button is made, because it asks for them by
        // name. Both are halves of the same picture, one above the other.
        widgettest::addFrame("test_button_bg.png", "test://button", Rect(0, 0, 100, 50));
        widgettest::addFrame("test_button_off.png", "test://button", Rect(0, 50, 100, 50));
        button = PushButton::createWithFrames("test_button_bg.png", "test_button_off.png");
        button->setPosition(200, 300);  // 150..250 × 275..325
        scene->addChild(button);
        buttonRaw = button.get();
        // One handler takes all the events, so the list shows their order as well as their number.
        // It also checks that the sender is the button itself.
        button->addHandler(ControlEvent::AllEvents, [this](PushButton* sender, ControlEvent e) {
            EXPECT_EQ(sender, buttonRaw);
            events.push_back(controlEventName(e));
        });
    }

    TouchDispatcher& touch() { return director.touchDispatcher(); }
    // Start and previous place are both set to the new point, so nothing from an earlier touch
    // leaks into this one.
    void down(Vec2 p, int id = 0) {
        start = prev = p;
        touch().touchBegan(Touch{id, p, p, p});
    }
    void move(Vec2 p, int id = 0) {
        // The touch is sent before prev is updated; the other way round, it would report a move of
        // zero length.
        touch().touchMoved(Touch{id, p, prev, start});
        prev = p;
    }
    void up(Vec2 p, int id = 0) { touch().touchEnded(Touch{id, p, prev, start}); }
    void tap(Vec2 p) {
        down(p);
        up(p);
    }
    /// A listener below everything that claims every touch and counts them.
    void addCatchAll(int priority = 100) {
        // Lower priorities are served first, so at 100 this listener gets only what the button has
        // let pass.
        auto l = std::make_shared<TouchListener>();
        l->onBegan = [this](const Touch&) {
            ++caught;
            return true;
        };
        catchAll = l;
        touch().addListener(l, scene, priority);
    }

    // Members are built in this order and destroyed in reverse, so the director exists before the
    // scene and outlives the fixture's references to scene and button.
    Director director{logicOnly()};
    std::shared_ptr<Scene> scene = Scene::create();
    PushButton::Ptr button;
    PushButton* buttonRaw = nullptr;  // the sender handlers must see, also once `button` is let go
    std::vector<std::string> events;
    TouchListenerPtr catchAll;
    int caught = 0;
    // There is one pair for all ids, so the helpers can follow only one finger at a time.
    Vec2 start, prev;
};

// One row of the table: the path of a finger and the event names it must cause, in order.
struct TouchPath {
    const char* name;
    std::vector<Vec2> points;  // down at the first, moves through the middle ones, up at the last
    bool cancel;               // the dispatcher cancels instead of the finger lifting
    std::vector<std::string> expected;
};

// Runs the button fixture once for each path in the table below.
class ButtonEvents : public ButtonFixture, public ::testing::WithParamInterface<TouchPath> {};

TEST_P(ButtonEvents, FollowTheTouch) {
    const TouchPath& c = GetParam();
    down(c.points.front());
    // Leaves out the first and last points, which are the down and the lift. A path of two points
    // makes no move at all. Writing i + 1 on the left avoids subtracting from an unsigned size.
    for (size_t i = 1; i + 1 < c.points.size(); ++i) move(c.points[i]);
    if (c.cancel)
        touch().touchCancelled(Touch{0, c.points.back(), prev, start});
    else
        up(c.points.back());
    EXPECT_EQ(events, c.expected);
    // However the touch ended, the button must not stay pressed or go on following it.
    EXPECT_FALSE(button->isHighlighted());
    EXPECT_FALSE(button->isTracking());
}

// Crossing the rim gives two events in one move: dragExit then dragOutside on the way out,
// dragEnter then dragInside on the way back. The right edge is at 250, so a lift at 251 counts as
// outside even though no move came before it and no dragExit was sent. A touch that began
// elsewhere and slides onto the button fires nothing.
INSTANTIATE_TEST_SUITE_P(
    Table, ButtonEvents,
    ::testing::Values(
        TouchPath{"tap", {{200, 300}, {200, 300}}, false, {"touchDown", "touchUpInside"}},
        TouchPath{"moveInside", {{200, 300}, {240, 320}, {240, 320}}, false, {"touchDown", "dragInside", "touchUpInside"}},
        TouchPath{"leaveAndLiftOutside",
                  {{200, 300}, {400, 300}, {400, 300}},
                  false,
                  {"touchDown", "dragExit", "dragOutside", "touchUpOutside"}},
        TouchPath{"leaveComeBackLiftInside",
                  {{200, 300}, {400, 300}, {210, 290}, {210, 290}},
                  false,
                  {"touchDown", "dragExit", "dragOutside", "dragEnter", "dragInside", "touchUpInside"}},
        TouchPath{"liftJustOutsideTheRim", {{200, 300}, {251, 300}}, false, {"touchDown", "touchUpOutside"}},
        TouchPath{"beganOutside", {{400, 300}, {200, 300}, {200, 300}}, false, {}},
        TouchPath{"cancelled", {{200, 300}, {200, 300}}, true, {"touchDown", "touchCancel"}}),
    [](const auto& tp) { return std::string(tp.param.name); });

TEST_F(ButtonFixture, PressedButtonDarkensItsBackgroundAndRestoresItsOwnTint) {
    auto bg = button->getBackgroundForState(PushButton::State::Normal);
    // Deliberately not white: a button that restored plain white after a press, instead of the
    // tint it found, would fail below.
    bg->setColor({200, 255, 100});
    down({200, 300});
    EXPECT_TRUE(button->isHighlighted());
    EXPECT_EQ(button->getState(), PushButton::State::Highlighted);
    EXPECT_LT(bg->getColor().g, 255);
    EXPECT_LT(bg->getColor().r, 200);
    move({400, 300});  // dragged off: no longer pressed
    EXPECT_EQ(bg->getColor(), (Color3B{200, 255, 100}));
    // Coming back inside the same touch presses the button again, so the tint has to be saved and
    // restored more than once per touch.
    move({200, 300});
    EXPECT_LT(bg->getColor().g, 255);
    up({200, 300});
    EXPECT_EQ(bg->getColor(), (Color3B{200, 255, 100}));
}

// A disabled button must not swallow the touch. The catch-all listener underneath shows this by
// counting the tap that the button turned down.
TEST_F(ButtonFixture, DisabledButtonShowsItsDisabledLookAndLetsTheTouchPass) {
    addCatchAll();
    button->setEnabled(false);
    EXPECT_EQ(button->getState(), PushButton::State::Disabled);
    // Each state has its own background node, and switching states shows one and hides the other.
    EXPECT_FALSE(button->getBackgroundForState(PushButton::State::Normal)->isVisible());
    EXPECT_TRUE(button->getBackgroundForState(PushButton::State::Disabled)->isVisible());
    tap({200, 300});
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(caught, 1);

    button->setEnabled(true);
    EXPECT_TRUE(button->getBackgroundForState(PushButton::State::Normal)->isVisible());
    tap({200, 300});
    EXPECT_EQ(events, (std::vector<std::string>{"touchDown", "touchUpInside"}));
    EXPECT_EQ(caught, 1);  // the enabled button swallows
}

// Once disabled, the button drops the rest of the touch. Not even touchCancel is sent, so a
// handler that starts something on touchDown cannot count on a closing event.
TEST_F(ButtonFixture, DisablingMidTouchEndsItQuietly) {
    down({200, 300});
    button->setEnabled(false);
    move({210, 300});
    up({210, 300});
    EXPECT_EQ(events, (std::vector<std::string>{"touchDown"}));
}

TEST_F(ButtonFixture, InvisibleButtonOrAncestorTakesNoTouch) {
    addCatchAll();
    // Two plain nodes at the origin are placed above the button. They leave its place in the world
    // unchanged but give it a parent and a grandparent to hide.
    auto grand = Node::create();
    auto parent = Node::create();
    scene->addChild(grand);
    grand->addChild(parent);
    // The fixture's pointer keeps the button alive while it has no parent.
    button->removeFromParent(false);
    parent->addChild(button);
    // The cast gives the list a single element type; without it, the button's pointer type would
    // differ from the other two and the loop would not compile.
    for (Node* hidden : {static_cast<Node*>(button.get()), parent.get(), grand.get()}) {
        hidden->setVisible(false);
        tap({200, 300});
        // Shown again before the next round, so that exactly one of the three is hidden during
        // each tap.
        hidden->setVisible(true);
    }
    EXPECT_TRUE(events.empty());
    // One tap for each hidden node went past the button to the listener below.
    EXPECT_EQ(caught, 3);
    tap({200, 300});
    // With everything visible again, the same tap gives touchDown and touchUpInside.
    EXPECT_EQ(events.size(), 2u);
}

// A button priority and whether the button still fires beneath a dialog that claims touches at
// -10.
struct PriorityCase {
    const char* name;
    int buttonPriority;
    bool buttonFires;
};

class ButtonOverDialog : public ButtonFixture, public ::testing::WithParamInterface<PriorityCase> {};

TEST_P(ButtonOverDialog, OnlyAButtonServedBeforeTheDialogsBlanketClaimWorks) {
    // A dialog's layer claims every touch on the screen at -10 and swallows it.
    int dialogTouches = 0;
    auto dialog = Node::create();
    scene->addChild(dialog);
    auto l = std::make_shared<TouchListener>();
    // Returning true claims the touch, so listeners with a higher priority number never see it.
    l->onBegan = [&](const Touch&) {
        ++dialogTouches;
        return true;
    };
    touch().addListener(l, dialog, -10);
    button->setTouchPriority(GetParam().buttonPriority);  // set while running: applies at once
    tap({200, 300});
    // Exactly one of the two gets the tap: either the button with both its events, or the dialog
    // with its one touch.
    if (GetParam().buttonFires) {
        EXPECT_EQ(events, (std::vector<std::string>{"touchDown", "touchUpInside"}));
        EXPECT_EQ(dialogTouches, 0);
    } else {
        EXPECT_TRUE(events.empty());
        EXPECT_EQ(dialogTouches, 1);
    }
    tap({500, 900});  // off the button: always the dialog's
    // The dialog has this tap for certain, plus the earlier one if the button did not fire.
    EXPECT_EQ(dialogTouches, GetParam().buttonFires ? 1 : 2);
}

// The values -11 and -9 lie one step to each side of the dialog's -10 and fix the direction: the
// smaller number is served first. A button left at the default priority loses to the dialog.
INSTANTIATE_TEST_SUITE_P(Table, ButtonOverDialog,
                         ::testing::Values(PriorityCase{"oneStepBelow", -11, true},
                                           PriorityCase{"wellBelow", -21, true},
                                           PriorityCase{"defaultUnderTheDialog", PushButton::kDefaultTouchPriority, false},
                                           PriorityCase{"above", -9, false}),
                         [](const auto& tp) { return std::string(tp.param.name); });

TEST_F(ButtonFixture, PriorityGivenBeforeEnteringIsUsedWhenItEnters) {
    auto b = PushButton::createWithFrames("test_button_bg.png");
    b->setPosition(200, 600);
    // The button has not entered the scene yet, so the value must be stored and used later, when
    // it does.
    b->setTouchPriority(-11);
    int fired = 0;
    b->addHandler(ControlEvent::TouchUpInside, [&](PushButton*, ControlEvent) { ++fired; });
    auto dialog = Node::create();
    scene->addChild(dialog);
    auto l = std::make_shared<TouchListener>();
    l->onBegan = [](const Touch&) { return true; };
    touch().addListener(l, dialog, -10);
    // The button enters after the dialog's listener was added, so coming first cannot explain its
    // success. Were the stored priority ignored, the dialog would swallow the tap.
    scene->addChild(b);
    tap({200, 600});
    EXPECT_EQ(fired, 1);
}

// A point in the world and whether the button should report it as a hit.
struct HitCase {
    Vec2 world;
    bool inside;
};

TEST_F(ButtonFixture, HitTestIsInTheButtonsOwnRectangleThroughEveryTransform) {
    // Parent at (100, 100), scaled 2 and turned a quarter clockwise; the 100 × 50 button at
    // (50, 0) in it: in the world a 100 wide (x) by 200 tall (y) box centred at (100, 0).
    auto parent = Node::create();
    parent->setPosition(100, 100);
    parent->setScale(2.f);
    parent->setRotation(90.f);
    scene->addChild(parent);
    auto b = PushButton::createWithFrames("test_button_bg.png");
    b->setPosition(50, 0);
    parent->addChild(b);
    // The middle of the button's own 100 × 50 rectangle, carried into the world. The cases below
    // are steps away from it.
    const Vec2 centre = b->convertToWorldSpace({50, 25});
    // Half the box is 50 across and 100 up, so 45 and 95 are inside while 55 and 105 are outside.
    // The last case, 95 across, would be a hit if the scale were used but the turn were not.
    const HitCase cases[] = {{centre, true},
                             {centre + Vec2{45, 0}, true},
                             {centre + Vec2{0, 95}, true},
                             {centre + Vec2{55, 0}, false},
                             {centre + Vec2{0, 105}, false},
                             {centre + Vec2{95, 0}, false}};
    for (const auto& c : cases) EXPECT_EQ(b->hitTest(c.world), c.inside) << c.world.x << "," << c.world.y;
}

TEST_F(ButtonFixture, SizeComesFromTheNormalBackgroundUnlessPreferred) {
    EXPECT_EQ(button->getContentSize(), (Size{100, 50}));
    // The background made from a frame name is a nine-slice sprite, which is why the button can
    // grow without stretching its borders.
    auto* nine = dynamic_cast<Scale9Sprite*>(button->getBackgroundForState(PushButton::State::Normal).get());
    ASSERT_NE(nine, nullptr);
    button->setPreferredSize({240, 90});
    EXPECT_EQ(button->getContentSize(), (Size{240, 90}));
    EXPECT_EQ(nine->getContentSize(), (Size{240, 90}));
    EXPECT_EQ(nine->getPosition(), (Vec2{120, 45}));  // centred, the sprite's anchor at its middle
    // A size of zero takes the preference back, and the button returns to the size of its normal
    // background.
    button->setPreferredSize({0, 0});
    EXPECT_EQ(button->getContentSize(), (Size{100, 50}));
}

TEST_F(ButtonFixture, TitlesPerStateWithAnyLabelKind) {
    auto digits = DigitLabel::create("", "fonts/test_digits.png", 20, 28);
    // Only the normal state gets a label here. The disabled state has none of its own, so it
    // borrows this one and puts its own text into it.
    button->setTitleLabelForState(digits, PushButton::State::Normal);
    button->setTitleForState("17", PushButton::State::Normal);
    // An empty title is a real title. It must not be taken as missing and replaced by the normal
    // one.
    button->setTitleForState("", PushButton::State::Disabled);
    EXPECT_EQ(digits->getString(), "17");
    // The middle of the 100 × 50 button.
    EXPECT_EQ(digits->getPosition(), (Vec2{50, 25}));
    button->setEnabled(false);
    EXPECT_EQ(digits->getString(), "");  // a locked button shows no number
    // The text kept for each state is separate from what the label shows now; otherwise the number
    // would be lost while the button is disabled.
    EXPECT_EQ(button->getTitleForState(PushButton::State::Normal), "17");
    button->setEnabled(true);
    EXPECT_EQ(digits->getString(), "17");

    // A bitmap-font label brings its text along as the title.
    auto font = BitmapFontLabel::create("42", "fonts/test_font.fnt");
    button->setTitleLabelForState(font, PushButton::State::Highlighted);
    EXPECT_EQ(button->getTitleForState(PushButton::State::Highlighted), "42");
    // Pressing switches to the state that has its own label, and the label it replaces has to be
    // hidden or both would be drawn.
    down({200, 300});
    EXPECT_TRUE(font->isVisible());
    EXPECT_FALSE(digits->isVisible());
    up({200, 300});
    EXPECT_TRUE(digits->isVisible());
}

// Changing the handler list, or dropping the button itself, in the middle of an event must not cut
// that event short. The second handler still runs once, and the button goes away afterwards.
TEST_F(ButtonFixture, HandlersMayRemoveTheButtonOrThemselves) {
    int later = 0;
    // Declared first and captured by reference, because the id is known only when addHandler
    // returns, after the lambda has been made.
    PushButton::HandlerId self = 0;
    self = button->addHandler(ControlEvent::TouchUpInside, [&](PushButton* b, ControlEvent) {
        b->removeHandler(self);
        b->removeFromParent();
    });
    button->addHandler(ControlEvent::TouchUpInside, [&](PushButton*, ControlEvent) { ++later; });
    // With the fixture's own pointer reset, removal from the scene lets go of the last lasting
    // owner. The weak pointer then tells whether something still holds the button once the tap is
    // over.
    std::weak_ptr<PushButton> weak = button;
    button.reset();
    tap({200, 300});
    EXPECT_EQ(later, 1);
    EXPECT_TRUE(weak.expired());
    tap({200, 300});  // gone: nothing reaches it
    EXPECT_EQ(later, 1);
}

// An event can be looked up by its name or by its number written in decimal, and both ways must
// lead back to the same value.
TEST(ControlEvents, NamesAndNumbersRoundTrip) {
    for (ControlEvent e : {ControlEvent::TouchDown, ControlEvent::DragInside, ControlEvent::DragOutside,
                           ControlEvent::DragEnter, ControlEvent::DragExit, ControlEvent::TouchUpInside,
                           ControlEvent::TouchUpOutside, ControlEvent::TouchCancel}) {
        EXPECT_EQ(controlEventFromName(controlEventName(e)), e);
        EXPECT_EQ(controlEventFromName(std::to_string(static_cast<uint32_t>(e))), e);
    }
    // Unknown or empty text gives None rather than one of the real events.
    EXPECT_EQ(controlEventFromName("tap"), ControlEvent::None);
    EXPECT_EQ(controlEventFromName(""), ControlEvent::None);
}

// --- progress timers -------------------------------------------------------------------------

class ProgressFixture : public ::testing::Test {
protected:
    // A 100 × 100 picture lets the expected positions be read as percentages.
    void SetUp() override {
        auto frame = widgettest::addFrame("test_progress.png", "test://progress", Rect(0, 0, 100, 100));
        timer = ProgressTimer::create(Sprite::createWithSpriteFrame(frame));
    }
    /// Geometry with the picture at u 0.25..0.75, v 0.5..1 of its texture.
    void build() { timer->buildGeometry(0.25f, 0.5f, 0.75f, 1.f, pos, uv, idx); }
    ProgressTimer::Ptr timer;
    // Positions and texture coordinates belong together by index; idx groups them into triangles.
    std::vector<Vec2> pos, uv;
    std::vector<int> idx;
};

// A percentage and the points its pie shape must have. At zero there are none, not even the
// centre.
struct RadialCase {
    float percent;
    std::vector<Vec2> fan;  // centre first, then the rim clockwise from 12 o'clock
};

class RadialProgress : public ProgressFixture, public ::testing::WithParamInterface<RadialCase> {};

TEST_P(RadialProgress, FanSweepsClockwiseFromTwelveWithUVsCutFromTheFrame) {
    timer->setPercentage(GetParam().percent);
    build();
    const auto& fan = GetParam().fan;
    ASSERT_EQ(pos.size(), fan.size());
    // A fan of n points has n - 2 triangles, so the five points of 50 percent give 9 indices. The
    // empty fan is handled apart because 0 - 2 would wrap round in an unsigned type.
    EXPECT_EQ(idx.size(), fan.empty() ? 0u : (fan.size() - 2) * 3);
    for (size_t i = 0; i < fan.size(); ++i) {
        EXPECT_NEAR(pos[i].x, fan[i].x, 1e-3f) << i;
        EXPECT_NEAR(pos[i].y, fan[i].y, 1e-3f) << i;
        // The expected texture coordinate follows from the position: x 100 gives u 0.75, and x 50
        // gives 0.5. For v the height is turned over, so the top at y 100 gives 0.5 and the bottom
        // gives 1.
        EXPECT_NEAR(uv[i].x, 0.25f + 0.5f * fan[i].x / 100.f, 1e-5f) << i;
        EXPECT_NEAR(uv[i].y, 0.5f + 0.5f * (1.f - fan[i].y / 100.f), 1e-5f) << i;
    }
    for (size_t t = 0; t + 2 < idx.size(); t += 3) EXPECT_EQ(idx[t], 0);  // every triangle from the centre
}

// At 12.5 percent the sweep is 45 degrees and ends right on the upper right corner, which must
// appear once and not twice. 62.5 percent does the same at the lower left. The full circle repeats
// the 12 o'clock point at its end, since otherwise the last triangle would be missing.
INSTANTIATE_TEST_SUITE_P(
    Table, RadialProgress,
    ::testing::Values(RadialCase{0.f, {}},
                      RadialCase{12.5f, {{50, 50}, {50, 100}, {100, 100}}},
                      RadialCase{25.f, {{50, 50}, {50, 100}, {100, 100}, {100, 50}}},
                      RadialCase{50.f, {{50, 50}, {50, 100}, {100, 100}, {100, 0}, {50, 0}}},
                      RadialCase{62.5f, {{50, 50}, {50, 100}, {100, 100}, {100, 0}, {0, 0}}},
                      RadialCase{100.f, {{50, 50}, {50, 100}, {100, 100}, {100, 0}, {0, 0}, {0, 100}, {50, 100}}}));

// The same quarter as in the table, mirrored: it ends in the middle of the left edge instead of
// the right one.
TEST_F(ProgressFixture, ReversedRadialSweepsCounterClockwise) {
    timer->setReverseDirection(true);
    timer->setPercentage(25.f);
    build();
    const std::vector<Vec2> fan{{50, 50}, {50, 100}, {0, 100}, {0, 50}};
    ASSERT_EQ(pos.size(), fan.size());
    for (size_t i = 0; i < fan.size(); ++i) {
        EXPECT_NEAR(pos[i].x, fan[i].x, 1e-3f);
        EXPECT_NEAR(pos[i].y, fan[i].y, 1e-3f);
    }
}

TEST_F(ProgressFixture, RadialOnAWideSpriteFollowsTheRealAngle) {
    auto frame = widgettest::addFrame("test_progress_wide.png", "test://progress", Rect(0, 0, 200, 50));
    timer->setSprite(Sprite::createWithSpriteFrame(frame));
    timer->setPercentage(25.f);  // 3 o'clock: the middle of the right edge
    build();
    // The centre, the middle of the top, the upper right corner and the end point. On a 200 × 50
    // picture the sides differ in length, so sharing out the rim by length would end somewhere
    // else.
    ASSERT_EQ(pos.size(), 4u);
    EXPECT_NEAR(pos[3].x, 200.f, 1e-3f);
    EXPECT_NEAR(pos[3].y, 25.f, 1e-3f);
}

// The midpoint is the spot the bar grows from, in parts of the content. A rate of 0 on an axis
// means that the bar always fills that axis; 1 means that it follows the percentage.
struct BarCase {
    const char* name;
    Vec2 midpoint, rate;
    float percent;
    Rect shown;  // in the 100 × 100 content
};

class BarProgress : public ProgressFixture, public ::testing::WithParamInterface<BarCase> {};

TEST_P(BarProgress, ShowsThePartOfThePictureTheMidpointAndRateGive) {
    const BarCase& c = GetParam();
    timer->setType(ProgressType::Bar);
    timer->setMidpoint(c.midpoint);
    timer->setBarChangeRate(c.rate);
    timer->setPercentage(c.percent);
    build();
    // A bar is a single rectangle: four points and two triangles.
    ASSERT_EQ(pos.size(), 4u);
    EXPECT_EQ(idx.size(), 6u);
    // Points 0 and 2 are opposite corners, lower left and upper right, so together they fix the
    // whole rectangle.
    EXPECT_NEAR(pos[0].x, c.shown.minX(), 1e-3f);
    EXPECT_NEAR(pos[0].y, c.shown.minY(), 1e-3f);
    EXPECT_NEAR(pos[2].x, c.shown.maxX(), 1e-3f);
    EXPECT_NEAR(pos[2].y, c.shown.maxY(), 1e-3f);
    // The picture is cut, not squeezed: texture coordinates follow the positions.
    EXPECT_NEAR(uv[0].x, 0.25f + 0.5f * c.shown.minX() / 100.f, 1e-5f);
    // At 40 percent from the left, the right edge is at u 0.25 + 0.5 × 0.4 = 0.45.
    EXPECT_NEAR(uv[2].x, 0.25f + 0.5f * c.shown.maxX() / 100.f, 1e-5f);
    EXPECT_NEAR(uv[0].y, 0.5f + 0.5f * (1.f - c.shown.minY() / 100.f), 1e-5f);
    EXPECT_NEAR(uv[2].y, 0.5f + 0.5f * (1.f - c.shown.maxY() / 100.f), 1e-5f);
}

// With its midpoint at 1, a bar of 40 percent covers 60 to 100. From the centre with both rates at
// 1, 50 percent halves each side, so only a quarter of the area shows.
INSTANTIATE_TEST_SUITE_P(Table, BarProgress,
                         ::testing::Values(BarCase{"fromTheLeft", {0, 0}, {1, 0}, 40.f, Rect(0, 0, 40, 100)},
                                           BarCase{"fromTheRight", {1, 0}, {1, 0}, 40.f, Rect(60, 0, 40, 100)},
                                           BarCase{"fromTheBottom", {0, 0}, {0, 1}, 30.f, Rect(0, 0, 100, 30)},
                                           BarCase{"fromTheCentre", {0.5f, 0.5f}, {1, 1}, 50.f, Rect(25, 25, 50, 50)},
                                           BarCase{"full", {0, 0}, {1, 0}, 100.f, Rect(0, 0, 100, 100)}),
                         [](const auto& tp) { return std::string(tp.param.name); });

TEST_F(ProgressFixture, DrawsOneCallFromTheSpritesTextureWithBothTints) {
    RecordingRenderer r;
    // The colour is set on the inner sprite and the opacity on the timer. The drawn vertices must
    // carry both: red with alpha 51.
    timer->getSprite()->setColor({255, 0, 0});
    timer->setOpacity(51);
    timer->setPercentage(50.f);
    auto root = Node::create();
    root->addChild(timer);
    r.beginFrame({});
    root->visit(r, Affine::identity(), DrawState{});
    ASSERT_EQ(r.calls.size(), 1u);
    // Half a circle: the centre and four rim points, joined by three triangles.
    EXPECT_EQ(r.calls[0].vertices.size(), 5u);
    EXPECT_EQ(r.calls[0].indices.size(), 9u);
    EXPECT_EQ(r.calls[0].texture, r.cachedTexture("test://progress").get());
    EXPECT_EQ(r.calls[0].vertices[0].color, (Color4B{255, 0, 0, 51}));
    // An empty timer sends no draw call at all, rather than one without triangles.
    timer->setPercentage(0.f);
    r.beginFrame({});
    root->visit(r, Affine::identity(), DrawState{});
    EXPECT_TRUE(r.calls.empty());
}

/// Steps an action by fixed frames until it is done, recording `read()` after each step.
template <class F>
std::vector<float> runAction(Action& a, Node& target, float dt, F read) {
    // The limit of 10000 steps ends the loop if an action never finishes, so the test fails
    // instead of hanging. The value is read after every step, including the one that completes the
    // action, so the last entry is the final state.
    a.startWithTarget(&target);
    std::vector<float> seen;
    for (int i = 0; i < 10000 && !a.isDone(); ++i) {
        a.step(dt);
        seen.push_back(read());
    }
    return seen;
}

TEST_F(ProgressFixture, ProgressToEndsExactlyAndClimbsFromWhereItStood) {
    timer->setPercentage(10.f);
    auto a = ProgressTo::create(1.f, 73.3f);
    auto seen = runAction(*a, *timer, 1.f / 60.f, [&] { return timer->getPercentage(); });
    // Steps of a sixtieth need about sixty rounds to fill one second, so the change cannot have
    // happened in a jump.
    ASSERT_GE(seen.size(), 60u);
    // Compared without tolerance: the last step must set the target itself, not a value that
    // interpolation brings close to it.
    EXPECT_EQ(seen.back(), 73.3f);
    EXPECT_GT(seen.front(), 10.f);
    for (size_t i = 1; i < seen.size(); ++i) EXPECT_GE(seen[i], seen[i - 1]);
}

TEST_F(ProgressFixture, ProgressFromToRunsDownExactlyToItsEnd) {
    timer->setPercentage(55.f);
    auto a = ProgressFromTo::create(0.5f, 100.f, 0.f);
    // Steps of 0.07 do not divide 0.5 evenly. Seven reach 0.49 and the eighth overshoots to 0.56,
    // yet the value must stop at exactly 0.
    auto seen = runAction(*a, *timer, 0.07f, [&] { return timer->getPercentage(); });
    EXPECT_EQ(seen.back(), 0.f);
    EXPECT_LT(seen.front(), 100.f);
    EXPECT_GT(seen.front(), 80.f);  // started from 100, not from where it stood
    for (size_t i = 1; i < seen.size(); ++i) EXPECT_LE(seen[i], seen[i - 1]);
}

TEST_F(ProgressFixture, ProgressOnAnotherNodeDoesNothing) {
    rendertest::LogCapture log;
    auto n = Node::create();
    auto a = ProgressTo::create(0.1f, 50.f);
    // A plain node has no percentage to read, so a constant is recorded. The action takes several
    // steps here, but the message may appear only once.
    runAction(*a, *n, 0.05f, [] { return 0.f; });
    EXPECT_TRUE(a->isDone());
    EXPECT_EQ(log.count("not a ProgressTimer"), 1);
}

// --- count-up ---------------------------------------------------------------------------------

TEST(NumberPulseLabel, ValueAtRoundsTowardsTheStart) {
    // Start, target and progress, with the whole number that should be shown.
    struct Case {
        int64_t start, target;
        float t;
        int64_t expected;
    };
    // The fraction is dropped from the distance covered, not from the result. From 10 down to 0 at
    // 0.55 the distance is 5.5, cut to 5, which shows 5; at 0.001 the count from 100 has not yet
    // moved. Progress below 0 or above 1 is held at the ends.
    const Case cases[] = {{0, 10, 0.f, 0},    {0, 10, 0.55f, 5}, {10, 0, 0.55f, 5},  {0, 3, 0.999f, 2},
                          {0, 10, 1.f, 10},   {7, 7, 0.5f, 7},   {-5, 5, 0.5f, 0},   {100, 0, 0.001f, 100},
                          {0, 100, 2.f, 100}, {0, 100, -1.f, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(NumberPulseLabel::valueAt(c.start, c.target, c.t), c.expected) << c.start << "→" << c.target << " @" << c.t;
}

TEST(NumberPulseLabel, ParseKeepsTheTextAroundTheNumber) {
    std::string pre, post;
    EXPECT_EQ(NumberPulseLabel::parseNumber("x12%", &pre, &post), 12);
    EXPECT_EQ(pre, "x");
    EXPECT_EQ(post, "%");
    // The two places for the surrounding text may be left out when only the number matters.
    EXPECT_EQ(NumberPulseLabel::parseNumber("-40"), -40);
    // Reading stops at the first character after the number that is not a digit, so the part after
    // the colon is left aside.
    EXPECT_EQ(NumberPulseLabel::parseNumber("12:20"), 12);
    // Text without a number gives no value, which callers can tell apart from a real 0.
    EXPECT_FALSE(NumberPulseLabel::parseNumber("none").has_value());
    EXPECT_FALSE(NumberPulseLabel::parseNumber("").has_value());
}

// A label's first text, the target and time of the count, and the text it must end with, including
// anything that stood around the number.
struct CountCase {
    const char* name;
    std::string startText;
    int64_t target;
    float duration;
    std::string endText;
};

class CountUp : public ::testing::TestWithParam<CountCase> {};

TEST_P(CountUp, ShowsWholeStepsBetweenStartAndTargetAndEndsOnTheTarget) {
    const CountCase& c = GetParam();
    auto label = DigitLabel::create(c.startText, "fonts/test_digits.png", 20, 28);
    // Empty text counts as 0, the starting point that the "fromNothing" case expects.
    const auto start = NumberPulseLabel::parseNumber(c.startText).value_or(0);
    auto a = NumberPulseLabel::create(c.duration, c.target);
    a->startWithTarget(label.get());
    std::vector<std::string> shown;
    for (int i = 0; i < 10000 && !a->isDone(); ++i) {
        a->step(1.f / 60.f);
        shown.push_back(label->getString());
    }
    // Protects the call to back below. It also requires the instant case to take one step, so even
    // a count without duration writes its target to the label.
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.back(), c.endText);
    // Sorted, so that the same limits serve counting up and counting down. When start and target
    // are equal, they allow just that one number.
    const int64_t lo = std::min(start, c.target), hi = std::max(start, c.target);
    int64_t previous = start;
    for (const auto& s : shown) {
        const auto v = NumberPulseLabel::parseNumber(s);
        ASSERT_TRUE(v.has_value()) << s;
        EXPECT_GE(*v, lo);
        EXPECT_LE(*v, hi);
        // A value may repeat from frame to frame but never turn back, whichever way the count
        // runs.
        if (c.target >= start)
            EXPECT_GE(*v, previous) << s;
        else
            EXPECT_LE(*v, previous) << s;
        previous = *v;
    }
}

// "slowUp" takes 0.005 seconds for each of its 64 numbers. "keepsTheSuffix" shows that only the
// digits are replaced.
INSTANTIATE_TEST_SUITE_P(Table, CountUp,
                         ::testing::Values(CountCase{"up", "0", 87, 0.2f, "87"},
                                           CountCase{"down", "100", 35, 0.2f, "35"},
                                           CountCase{"slowUp", "0", 64, 0.005f * 64, "64"},
                                           CountCase{"same", "45", 45, 0.2f, "45"},
                                           CountCase{"fromNothing", "", 5, 0.2f, "5"},
                                           CountCase{"keepsTheSuffix", "3;", 9, 0.1f, "9;"},
                                           CountCase{"instant", "1", 30, 0.f, "30"}),
                         [](const auto& tp) { return std::string(tp.param.name); });

TEST(NumberPulseLabel, WorksOnBitmapFontLabelsAndPulsesBackToItsScale) {
    auto label = BitmapFontLabel::create("10", "fonts/test_font.fnt");
    // Not 1, so that a pulse that ended at full size instead of the label's own scale would be
    // noticed.
    label->setScale(0.8f);
    auto a = NumberPulseLabel::create(0.3f, 20, true);
    a->startWithTarget(label.get());
    float biggest = 0.f;
    while (!a->isDone()) {
        a->step(1.f / 60.f);
        biggest = std::max(biggest, label->getScaleX());
    }
    EXPECT_EQ(label->getString(), "20");
    // The peak has to be more than an eighth above the label's own 0.8, so the pulse really shows.
    EXPECT_GT(biggest, 0.9f);
    EXPECT_FLOAT_EQ(label->getScaleX(), 0.8f);
    EXPECT_FLOAT_EQ(label->getScaleY(), 0.8f);
}

TEST(NumberPulseLabel, OnANodeThatIsNoLabelItLogsAndDoesNothing) {
    rendertest::LogCapture log;
    auto n = Node::create();
    auto a = NumberPulseLabel::create(0.1f, 5);
    a->startWithTarget(n.get());
    // One step longer than the whole duration, so the action has to finish even though it has
    // nothing to change.
    a->step(0.2f);
    EXPECT_TRUE(a->isDone());
    EXPECT_EQ(log.count("not a label"), 1);
}

// --- layouts -----------------------------------------------------------------------------------

TEST(WidgetLayoutKinds, EachWidgetKindBuildsFromALayout) {
    // Registered first, since the layout refers to both frames by name.
    widgettest::addFrame("test_kind_panel.png", "test://kind", Rect(0, 0, 30, 30));
    widgettest::addFrame("test_kind_icon.png", "test://kind", Rect(30, 0, 40, 40));
    auto r = LayoutLoader::loadFromString(R"({"root": {"kind": "node", "children": [
        {"kind": "scale9Sprite", "id": "panel", "frame": "test_kind_panel.png", "capInsets": [10, 10, 10, 10],
         "size": [200, 90]},
        {"kind": "button", "id": "btn", "normal": "test_kind_panel.png", "disabled": "test_kind_icon.png",
         "titleFont": "fonts/test_font.fnt", "title": "12", "titleScale": 0.4, "titleAnchor": [0.5, 1.11],
         "disabledTitle": "", "enabled": false, "priority": -11, "size": [120, 60]},
        {"kind": "scrollView", "id": "scroll", "size": [640, 800], "containerSize": [640, 11360], "bounce": false,
         "priority": 3},
        {"kind": "progressTimer", "id": "bar", "frame": "test_kind_icon.png", "type": "bar", "midpoint": [0, 0],
         "barChangeRate": [1, 0], "percentage": 40}
    ]}})",
                                          "widgets.json");
    // Stops here with the loader's own message if the layout was refused; the nodes read below
    // would not exist.
    ASSERT_TRUE(r.ok()) << r.error;
    // The cast checks the kind as well as the id: a node of another class would give null.
    auto* panel = dynamic_cast<Scale9Sprite*>(r.rootRunner()->node("panel").get());
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->getCapInsets(), Rect(10, 10, 10, 10));
    EXPECT_EQ(panel->getContentSize(), (Size{200, 90}));

    auto* btn = dynamic_cast<PushButton*>(r.rootRunner()->node("btn").get());
    ASSERT_NE(btn, nullptr);
    EXPECT_FALSE(btn->isEnabled());
    EXPECT_EQ(btn->getTouchPriority(), -11);
    EXPECT_EQ(btn->getContentSize(), (Size{120, 60}));
    EXPECT_EQ(btn->getTitleForState(PushButton::State::Normal), "12");
    auto* title = dynamic_cast<BitmapFontLabel*>(btn->getTitleLabelForState(PushButton::State::Normal).get());
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->getString(), "");  // disabled: the disabled title shows
    // Scale and anchor are set on the label that the button made for its title, not on the button.
    EXPECT_FLOAT_EQ(title->getScaleX(), 0.4f);
    EXPECT_EQ(title->getAnchorPoint(), (Vec2{0.5f, 1.11f}));

    auto* scroll = dynamic_cast<ScrollView*>(r.rootRunner()->node("scroll").get());
    ASSERT_NE(scroll, nullptr);
    // The view is the window on the screen and the container is the longer content behind it, so
    // the two sizes must not be mixed up.
    EXPECT_EQ(scroll->getViewSize(), (Size{640, 800}));
    EXPECT_EQ(scroll->getContainerSize(), (Size{640, 11360}));
    EXPECT_FALSE(scroll->isBounceable());
    EXPECT_EQ(scroll->getTouchPriority(), 3);

    auto* bar = dynamic_cast<ProgressTimer*>(r.rootRunner()->node("bar").get());
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->getType(), ProgressType::Bar);
    EXPECT_EQ(bar->getBarChangeRate(), (Vec2{1, 0}));
    EXPECT_FLOAT_EQ(bar->getPercentage(), 40.f);
    // The layout gives the timer no size, so it takes the 40 × 40 of its frame.
    EXPECT_EQ(bar->getContentSize(), (Size{40, 40}));
}

TEST(WidgetLayoutKinds, BadWidgetFieldsFailTheLoadNamingThePath) {
    struct Case {
        const char* node;
        const char* path;
    };
    // Each row breaks a different rule: too few numbers, text in place of an array, an unknown
    // word, a percentage above 100, and text in place of a true or false value.
    const Case cases[] = {
        {R"({"kind": "scale9Sprite", "capInsets": [1, 2, 3]})", "/root/children/0/capInsets"},
        {R"({"kind": "button", "capInsets": "wide"})", "/root/children/0/capInsets"},
        {R"({"kind": "progressTimer", "type": "pie"})", "/root/children/0/type"},
        {R"({"kind": "progressTimer", "percentage": 140})", "/root/children/0/percentage"},
        {R"({"kind": "scrollView", "bounce": "yes"})", "/root/children/0/bounce"},
    };
    for (const auto& c : cases) {
        rendertest::LogCapture log;
        // The node under test becomes the only child of the root, which is why the expected paths
        // all begin with /root/children/0.
        auto r = LayoutLoader::loadFromString(std::string(R"({"root": {"kind": "node", "children": [)") + c.node + "]}}",
                                              "bad_widget.json");
        EXPECT_FALSE(r.ok()) << c.node;
        EXPECT_NE(r.error.find(c.path), std::string::npos) << r.error;
    }
}

// --- on screen --------------------------------------------------------------------------------

TEST(WidgetScreenshot, NineSlicePanelButtonAndHalfRadialLandWhereTheyShould) {
    auto renderer = Renderer::createHeadless(640, 1136, engine_test::kDesignSize);
    ASSERT_TRUE(renderer);
    const Color4B red{200, 40, 40, 255}, green{40, 180, 60, 255}, blue{30, 60, 220, 255}, black{0, 0, 0, 255};
    // A 30 × 30 panel: a 10-pixel red rim around a green middle.
    auto panelPx = widgettest::makePixels(30, 30, [&](int x, int y) {
        // The outer 10 pixels on each side are the rim, leaving a 10 × 10 middle from 10 to 19.
        return (x < 10 || x >= 20 || y < 10 || y >= 20) ? red : green;
    });
    // The pictures are made in memory and stored under the names that the frames use, so the test
    // needs no image files.
    renderer->cacheTexture("test://shot-panel", renderer->createTexture(30, 30, panelPx.data()));
    auto bluePx = widgettest::makePixels(64, 64, [&](int, int) { return blue; });
    renderer->cacheTexture("test://shot-blue", renderer->createTexture(64, 64, bluePx.data()));
    widgettest::addFrame("test_shot_panel.png", "test://shot-panel", Rect(0, 0, 30, 30));
    auto blueFrame = widgettest::addFrame("test_shot_blue.png", "test://shot-blue", Rect(0, 0, 64, 64));

    auto root = rendertest::makeRoot();
    auto panel = Scale9Sprite::createWithFrameName("test_shot_panel.png", Rect(10, 10, 10, 10));
    // Ten times as wide but only four times as high, so a rim that stretched with the panel would
    // show clearly.
    panel->setPreferredSize({300, 120});
    panel->setPosition(320, 900);  // 170..470 × 840..960
    root->addChild(panel);
    auto button = PushButton::createWithFrames("test_shot_panel.png");
    button->setPreferredSize({200, 80});
    button->setPosition(320, 600);  // 220..420 × 560..640
    root->addChild(button);
    auto timer = ProgressTimer::create(Sprite::createWithSpriteFrame(blueFrame));
    timer->setScale(100.f / 64.f);  // 270..370 × 250..350
    timer->setPosition(320, 300);
    // Half a turn clockwise from the top covers exactly the right half.
    timer->setPercentage(50.f);
    root->addChild(timer);

    Image img = rendertest::drawFrame(*renderer, *root);
    // Takes design coordinates, so the probes can use the same numbers as the positions above.
    auto at = [&](float x, float y) { return img.atDesign(x, y, engine_test::kDesignSize); };
    struct Probe {
        const char* what;
        Vec2 p;
        Color4B expected;
    };
    // The probes stand a few pixels away from the edges they test, so blending at a border cannot
    // change the result. The point (185, 855) is 15 pixels in from the corner: green with a fixed
    // rim of 10, but red if the rim had grown with the panel. The black probes show that nothing
    // is drawn beyond the shapes.
    const Probe probes[] = {
        {"panel corner keeps its rim", {174, 844}, red},   {"panel bottom rim", {320, 844}, red},
        {"panel left rim", {174, 900}, red},               {"panel top rim", {320, 956}, red},
        {"panel middle stretched", {320, 900}, green},     {"panel middle near its rim", {185, 855}, green},
        {"right of the panel", {480, 900}, black},         {"button rim", {224, 600}, red},
        {"button middle", {320, 600}, green},              {"right of the button", {430, 600}, black},
        {"radial: right half full", {345, 300}, blue},     {"radial: upper right", {345, 340}, blue},
        {"radial: lower right", {330, 260}, blue},         {"radial: left half empty", {295, 300}, black},
        {"radial: upper left empty", {280, 340}, black},   {"radial: lower left empty", {300, 260}, black},
    };
    for (const auto& pr : probes) EXPECT_PRED2(rendertest::same, at(pr.p.x, pr.p.y), pr.expected) << pr.what;

    const auto dir = std::filesystem::temp_directory_path() / "plovenda-widget-test";
    // Does nothing if an earlier run has already made the folder.
    std::filesystem::create_directories(dir);
    EXPECT_TRUE(renderer->savePNG((dir / "widgets.png").string()));
}

}  // namespace
