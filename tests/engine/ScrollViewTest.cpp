// The scroll view: drags, flings, bounces, animated offsets, its notifications, clipping, and how
// taps on buttons inside it stay taps while drags never count as taps.
#include "TestDesign.h"
#include "engine/ScrollView.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "RenderTestSupport.h"
#include "WidgetTestSupport.h"
#include "engine/Director.h"
#include "engine/LayerColor.h"
#include "engine/PushButton.h"
#include "engine/Scheduler.h"
#include "engine/TouchDispatcher.h"

using namespace engine;

namespace {

constexpr float kDt = 1.f / 60.f;

DirectorConfig logicOnly() {
    DirectorConfig c = engine_test::inDesign();
    c.headless = true;
    c.render = false;
    return c;
}

// A 640 × 400 window at (0, 100) onto a 640 × 2000 board: offsets run from -1600 (top shown) to 0
// (bottom shown). A button sits on the board at (320, 200): at (320, 300) on screen at offset 0.
class ScrollFixture : public ::testing::Test {
protected:
    void SetUp() override {
        director.runWithScene(scene);
        widgettest::addFrame("test_scroll_button.png", "test://scroll-button", Rect(0, 0, 100, 50));
        view = ScrollView::create({640, 400});
        view->setPosition(0, 100);
        view->setContainerSize({640, 2000});
        view->setScrollingHandler([this](ScrollView* sv) {
            EXPECT_EQ(sv, view.get());
            ++scrolling;
            log.push_back("scrolling");
        });
        view->setStoppedHandler([this](ScrollView* sv) {
            EXPECT_EQ(sv, view.get());
            ++stopped;
            log.push_back("stopped");
        });
        button = addButton({320, 200});
        scene->addChild(view);
    }

    PushButton::Ptr addButton(Vec2 onBoard) {
        auto b = PushButton::createWithFrames("test_scroll_button.png");
        b->setPosition(onBoard);
        b->addHandler(ControlEvent::AllEvents, [this](PushButton*, ControlEvent e) {
            const std::string name = controlEventName(e);
            buttonEvents.push_back(name);
            log.push_back(name);
        });
        view->getContainer()->addChild(b);
        return b;
    }

    TouchDispatcher& touch() { return director.touchDispatcher(); }
    void down(Vec2 p) {
        start = prev = p;
        touch().touchBegan(Touch{0, p, p, p});
    }
    void move(Vec2 p) {
        touch().touchMoved(Touch{0, p, prev, start});
        prev = p;
    }
    void up() { touch().touchEnded(Touch{0, prev, prev, start}); }
    void step(int frames = 1) {
        for (int i = 0; i < frames; ++i) director.stepFrame(kDt);
    }
    /// The finger moves by `delta` once per frame, `frames` times.
    void drag(Vec2 delta, int frames) {
        for (int i = 0; i < frames; ++i) {
            move(prev + delta);
            step();
        }
    }
    float offsetY() const { return view->getContentOffset().y; }
    /// Steps until nothing moves by itself any more (or a long time passed); the frames stepped.
    int settle(int limit = 2000) {
        int n = 0;
        while (view->isAnimating() && n < limit) {
            step();
            ++n;
        }
        return n;
    }

    Director director{logicOnly()};
    std::shared_ptr<Scene> scene = Scene::create();
    ScrollView::Ptr view;
    PushButton::Ptr button;
    std::vector<std::string> buttonEvents;
    std::vector<std::string> log;
    int scrolling = 0;
    int stopped = 0;
    Vec2 start, prev;
};

using Events = std::vector<std::string>;

// --- taps and drags ---------------------------------------------------------------------------

TEST_F(ScrollFixture, CleanTapOnAButtonFiresTouchUpInsideAndScrollsNothing) {
    down({320, 300});
    step();
    up();
    step(10);
    EXPECT_EQ(buttonEvents, (Events{"touchDown", "touchUpInside"}));
    EXPECT_EQ(scrolling, 0);
    EXPECT_EQ(stopped, 0);
    EXPECT_EQ(offsetY(), 0.f);
    EXPECT_FALSE(button->isSwallowingTouches());  // inside a scroll view it leaves the touch to the view too
}

TEST_F(ScrollFixture, AWobbleWithinTheThresholdIsStillATap) {
    down({320, 300});
    drag({3, -3}, 2);  // about 8.5 units from the start
    up();
    EXPECT_EQ(buttonEvents, (Events{"touchDown", "dragInside", "dragInside", "touchUpInside"}));
    EXPECT_EQ(offsetY(), 0.f);
    EXPECT_EQ(scrolling, 0);
}

TEST_F(ScrollFixture, SlowDragCancelsTheButtonMovesTheContentAndStopsOnce) {
    down({320, 300});
    drag({0, -1}, 60);  // a second, one unit a frame, towards the top of the board
    EXPECT_FALSE(button->isTracking());
    EXPECT_NEAR(offsetY(), -50.f, 1.f);  // 60 moved, the first 10 decided it was a drag
    up();
    step(200);
    // The button follows the finger until the touch turns into a drag, then lets go.
    ASSERT_GE(buttonEvents.size(), 2u);
    EXPECT_EQ(buttonEvents.front(), "touchDown");
    EXPECT_EQ(buttonEvents.back(), "touchCancel");
    EXPECT_EQ(std::count(buttonEvents.begin(), buttonEvents.end(), "touchUpInside"), 0);
    // It is asked before the view, so it also sees the move that makes the drag.
    EXPECT_EQ(std::count(buttonEvents.begin(), buttonEvents.end(), "dragInside"), 11);
    EXPECT_GT(scrolling, 40);
    EXPECT_EQ(stopped, 1);
    EXPECT_FALSE(view->isAnimating());
    EXPECT_GE(offsetY(), view->minContainerOffset().y);
    EXPECT_LE(offsetY(), 0.f);
}

TEST_F(ScrollFixture, DragThatRestsBeforeLiftingStopsAtTheLift) {
    down({320, 450});
    drag({0, -20}, 5);
    step(12);  // the finger rests 0.2 s
    const float held = offsetY();
    EXPECT_EQ(stopped, 0);
    up();
    EXPECT_EQ(stopped, 1);
    step(60);
    EXPECT_EQ(offsetY(), held);
    EXPECT_EQ(stopped, 1);
}

TEST_F(ScrollFixture, FlingDeceleratesToAStopAndSaysStoppedOnce) {
    down({320, 450});
    drag({0, -30}, 6);
    const float atLift = offsetY();
    const int scrollingAtLift = scrolling;
    up();
    std::vector<float> seen;
    for (int i = 0; i < 600 && view->isAnimating(); ++i) {
        step();
        seen.push_back(offsetY());
    }
    ASSERT_GT(seen.size(), 20u);
    EXPECT_FALSE(view->isAnimating());
    EXPECT_LT(seen.front(), atLift);  // it went on after the finger left
    for (size_t i = 1; i < seen.size(); ++i) EXPECT_LE(seen[i], seen[i - 1]);
    // Slowing down: the last frames move far less than the first.
    EXPECT_LT(std::fabs(seen.back() - seen[seen.size() - 2]), std::fabs(seen[1] - seen[0]) * 0.2f);
    EXPECT_LT(atLift - seen.back(), 1600.f);
    EXPECT_GT(scrolling, scrollingAtLift + 20);
    EXPECT_EQ(stopped, 1);
    step(120);
    EXPECT_EQ(stopped, 1);
    EXPECT_LT(director.scheduler().secondsUntilNextDue(), 0.0);  // at rest it asks for no frames
}

TEST_F(ScrollFixture, ATapWhileTheContentGlidesCatchesItAndStoppedComesAfterTheButtonsTap) {
    view->setContentOffset({0, -800});
    down({320, 450});
    drag({0, -30}, 6);
    up();
    step(5);
    ASSERT_TRUE(view->isAnimating());
    // A button that stands under (320, 300) at this moment; a touch there catches the content.
    buttonEvents.clear();
    addButton({320, 300 - 100 - offsetY()});
    log.clear();
    stopped = 0;
    down({320, 300});
    const float caught = offsetY();
    step(30);
    EXPECT_FALSE(view->isAnimating());
    EXPECT_EQ(offsetY(), caught);
    EXPECT_EQ(stopped, 0);  // held, not yet at rest
    up();
    // The game tells a tap during a scroll by "stopped" coming after the button's tap.
    EXPECT_EQ(log, (Events{"touchDown", "touchUpInside", "stopped"}));
}

TEST_F(ScrollFixture, TouchesOutsideTheWindowReachNeitherTheViewNorButtonsScrolledAway) {
    // A button at 450 on the board stands at 550 on screen: above the window (100..500).
    auto hidden = addButton({320, 450});
    buttonEvents.clear();
    int below = 0;
    auto l = std::make_shared<TouchListener>();
    l->onBegan = [&](const Touch&) {
        ++below;
        return true;
    };
    touch().addListener(l, scene, 100);
    down({320, 550});
    drag({0, -30}, 3);
    up();
    EXPECT_TRUE(buttonEvents.empty());
    EXPECT_EQ(offsetY(), 0.f);
    EXPECT_EQ(below, 1);
    EXPECT_FALSE(hidden->isTracking());
}

TEST_F(ScrollFixture, ASwallowingDialogAboveTakesEveryTouch) {
    auto dialog = Node::create();
    scene->addChild(dialog);
    auto l = std::make_shared<TouchListener>();
    l->onBegan = [](const Touch&) { return true; };
    touch().addListener(l, dialog, -10);
    down({320, 300});
    drag({0, -30}, 5);
    up();
    EXPECT_TRUE(buttonEvents.empty());
    EXPECT_EQ(offsetY(), 0.f);
    EXPECT_EQ(scrolling, 0);
}

TEST_F(ScrollFixture, HiddenOrUntouchableViewDoesNotScroll) {
    view->setTouchEnabled(false);
    down({320, 450});
    drag({0, -30}, 5);
    up();
    EXPECT_EQ(offsetY(), 0.f);
    view->setTouchEnabled(true);
    view->setVisible(false);
    down({320, 450});
    drag({0, -30}, 5);
    up();
    EXPECT_EQ(offsetY(), 0.f);
}

// --- ends -------------------------------------------------------------------------------------

TEST_F(ScrollFixture, OffsetsSetByCodeAreClampedToTheEnds) {
    struct Case {
        Vec2 asked, got;
    };
    const Case cases[] = {{{0, 500}, {0, 0}},      {{0, -5000}, {0, -1600}}, {{0, -700}, {0, -700}},
                          {{200, -10}, {0, -10}},  {{0, -1600}, {0, -1600}}, {{0, 0}, {0, 0}}};
    for (const auto& c : cases) {
        view->setContentOffset(c.asked);
        EXPECT_EQ(view->getContentOffset(), c.got) << c.asked.y;
    }
    EXPECT_EQ(view->minContainerOffset().y, -1600.f);
    EXPECT_EQ(view->maxContainerOffset().y, 0.f);
}

TEST_F(ScrollFixture, AContainerShorterThanTheWindowSitsAtTheTop) {
    view->setContainerSize({640, 300});
    EXPECT_EQ(view->minContainerOffset().y, 100.f);
    EXPECT_EQ(view->maxContainerOffset().y, 100.f);
    EXPECT_EQ(offsetY(), 100.f);
}

TEST_F(ScrollFixture, DragPastAnEndFollowsAtHalfSpeedAndBouncesBackExactly) {
    down({320, 300});
    drag({0, 11}, 1);  // past the threshold: a drag from here on
    drag({0, 10}, 20);
    EXPECT_NEAR(offsetY(), 100.f, 1.f);  // 200 beyond the end, held back to half
    step(12);                            // rest before lifting: no fling
    up();
    const int frames = settle();
    EXPECT_LT(frames, 30);
    EXPECT_EQ(offsetY(), 0.f);
    EXPECT_EQ(stopped, 1);
    EXPECT_EQ(buttonEvents, (Events{"touchDown", "dragInside", "touchCancel"}));
}

TEST_F(ScrollFixture, FlingIntoAnEndOvershootsALittleAndComesBackExactly) {
    view->setContentOffset({0, -100});
    stopped = 0;
    down({320, 450});
    drag({0, 60}, 6);
    up();
    float most = offsetY();
    for (int i = 0; i < 600 && view->isAnimating(); ++i) {
        step();
        most = std::max(most, offsetY());
    }
    EXPECT_GT(most, 0.f);
    EXPECT_LE(most, 400.f * 0.3f + 150.f);  // bounded: the finger's own pull plus a little
    EXPECT_EQ(offsetY(), 0.f);
    EXPECT_EQ(stopped, 1);
}

TEST_F(ScrollFixture, WithoutBouncingTheContentNeverLeavesTheRange) {
    view->setBounceable(false);
    down({320, 450});
    for (int i = 0; i < 30; ++i) {
        drag({0, 15}, 1);
        EXPECT_LE(offsetY(), 0.f);
    }
    up();
    for (int i = 0; i < 300 && view->isAnimating(); ++i) {
        step();
        EXPECT_LE(offsetY(), 0.f);
    }
    EXPECT_EQ(offsetY(), 0.f);
    EXPECT_EQ(stopped, 0);  // it never moved: pinned at its end from the start
}

// --- offsets set by code ------------------------------------------------------------------------

TEST_F(ScrollFixture, AnimatedOffsetEasesOutAndEndsExactlyOnTarget) {
    view->setContentOffsetInDuration({0, -1000}, 0.5f);
    std::vector<float> seen;
    for (int i = 0; i < 100 && view->isAnimating(); ++i) {
        step();
        seen.push_back(offsetY());
        if (view->isAnimating()) {
            EXPECT_EQ(stopped, 0);
        }
    }
    EXPECT_NEAR(seen.size(), 30u, 1u);
    EXPECT_EQ(seen.back(), -1000.f);
    for (size_t i = 1; i < seen.size(); ++i) EXPECT_LE(seen[i], seen[i - 1]);
    EXPECT_GT(seen[0] - seen[1], seen[seen.size() - 2] - seen.back());  // fast first, slow last
    EXPECT_EQ(scrolling, static_cast<int>(seen.size()));
    EXPECT_EQ(stopped, 1);
}

TEST_F(ScrollFixture, AnimatedFlagUsesTheStandardDurationAndClampsItsTarget) {
    view->setContentOffset({0, -9000}, true);
    const int frames = settle();
    EXPECT_NEAR(frames, static_cast<int>(ScrollView::kAnimatedDuration * 60.f), 1);
    EXPECT_EQ(offsetY(), -1600.f);
    EXPECT_EQ(stopped, 1);
}

TEST_F(ScrollFixture, DirectSetSaysScrollingThenStoppedAndASameOffsetSaysNothing) {
    view->setContentOffset({0, -300});
    EXPECT_EQ(log, (Events{"scrolling", "stopped"}));
    view->setContentOffset({0, -300});
    EXPECT_EQ(log.size(), 2u);
    EXPECT_FALSE(view->isScrolling());
}

TEST_F(ScrollFixture, CentringAButtonAsTheMapDoes) {
    // The map puts the current button at half the window: offset (0, -y + h / 2).
    for (float y : {200.f, 1000.f, 1900.f}) {
        view->setContentOffset({0, -y + 400.f / 2});
        const float expected = std::clamp(-y + 200.f, -1600.f, 0.f);
        EXPECT_EQ(offsetY(), expected);
    }
}

// --- drawing ----------------------------------------------------------------------------------

TEST_F(ScrollFixture, DrawingIsClippedToTheWindow) {
    widgettest::RecordingRenderer r;
    r.beginFrame({});
    scene->visit(r, Affine::identity(), DrawState{});
    ASSERT_EQ(r.clips.size(), 1u);
    EXPECT_EQ(r.clips[0], Rect(0, 100, 640, 400));
    EXPECT_EQ(r.clipDepth, 0);

    auto renderer = Renderer::createHeadless(640, 1136, engine_test::kDesignSize);
    ASSERT_TRUE(renderer);
    const std::vector<uint8_t> white(100 * 50 * 4, 255);
    renderer->cacheTexture("test://scroll-button", renderer->createTexture(100, 50, white.data()));
    view->getContainer()->addChild(LayerColor::create({250, 200, 20, 255}, 640, 2000), -1);
    const Image img = rendertest::drawFrame(*renderer, *scene);
    EXPECT_PRED2(rendertest::same, img.atDesign(20, 480, engine_test::kDesignSize), (Color4B{250, 200, 20, 255}));
    EXPECT_PRED2(rendertest::same, img.atDesign(20, 120, engine_test::kDesignSize), (Color4B{250, 200, 20, 255}));
    EXPECT_PRED2(rendertest::same, img.atDesign(20, 520, engine_test::kDesignSize), (Color4B{0, 0, 0, 255}));
    EXPECT_PRED2(rendertest::same, img.atDesign(20, 80, engine_test::kDesignSize), (Color4B{0, 0, 0, 255}));
}

TEST_F(ScrollFixture, LeavingTheSceneMidDragSettlesWhenBack) {
    down({320, 450});
    drag({0, 25}, 4);  // past the bottom end
    ASSERT_GT(offsetY(), 0.f);
    view->removeFromParent(false);
    up();  // nobody hears it
    scene->addChild(view);
    settle();
    EXPECT_EQ(offsetY(), 0.f);
    EXPECT_EQ(stopped, 1);
}

}  // namespace

// --- the mouse wheel ----------------------------------------------------------------------------

namespace {

TEST_F(ScrollFixture, EachWheelNotchMovesTheContentAStepUpTheBoardWithAnEase) {
    touch().wheel({320, 300}, 1.f);  // turned up: what lies higher on the board comes into view
    EXPECT_TRUE(view->isAnimating());
    step(2);
    EXPECT_LT(offsetY(), 0.f);
    EXPECT_GT(offsetY(), -ScrollView::kWheelStep);
    settle();
    EXPECT_EQ(offsetY(), -ScrollView::kWheelStep);
    EXPECT_GT(scrolling, 1);
    EXPECT_EQ(stopped, 1);
    touch().wheel({320, 300}, -1.f);
    settle();
    EXPECT_EQ(offsetY(), 0.f);
    EXPECT_EQ(buttonEvents, Events{}) << "a wheel turn over a button is no tap";
}

TEST_F(ScrollFixture, NotchesInQuickSuccessionAddUpAndTheMoveStaysInRange) {
    touch().wheel({320, 300}, 2.f);
    step();
    touch().wheel({320, 300}, 3.f);
    settle();
    EXPECT_EQ(offsetY(), -5.f * ScrollView::kWheelStep);
    touch().wheel({320, 300}, 100.f);
    settle();
    EXPECT_EQ(offsetY(), view->minContainerOffset().y) << "no further than the top";
    const int stops = stopped;
    EXPECT_TRUE(touch().wheel({320, 300}, 1.f)) << "taken at an end too";
    step(30);
    EXPECT_EQ(stopped, stops) << "nothing moved";
    touch().wheel({320, 300}, -100.f);
    settle();
    EXPECT_EQ(offsetY(), 0.f);
}

TEST_F(ScrollFixture, TheWheelOutsideTheWindowOrUnderAFingerOrAModalLayerMovesNothing) {
    EXPECT_FALSE(touch().wheel({320, 50}, 1.f)) << "below the window";
    step(30);
    EXPECT_EQ(offsetY(), 0.f);
    down({320, 450});
    EXPECT_FALSE(touch().wheel({320, 300}, 1.f)) << "the finger holds the content";
    up();
    step(30);
    EXPECT_EQ(offsetY(), 0.f);
    // A layer over everything that stops wheel turns, as a modal dialog does.
    auto cover = Layer::create();
    auto listener = std::make_shared<TouchListener>();
    listener->onBegan = [](const Touch&) { return true; };
    listener->stopsWheel = true;
    scene->addChild(cover);
    touch().addListener(listener, cover, -10);
    EXPECT_FALSE(touch().wheel({320, 300}, 1.f));
    step(30);
    EXPECT_EQ(offsetY(), 0.f);
    view->setTouchEnabled(false);
    cover->removeFromParent();
    EXPECT_FALSE(touch().wheel({320, 300}, 1.f)) << "a view that takes no touches takes no wheel";
}

}  // namespace
