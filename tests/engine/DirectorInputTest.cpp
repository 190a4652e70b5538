// The windowed director's input: SDL mouse and finger events become touches in design
// coordinates through the letter-box, whatever the window's size. Runs on SDL's offscreen video
// driver, with events pushed into SDL's queue as a desktop would deliver them.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "TestDesign.h"
#include "engine/Director.h"
#include "engine/LayerColor.h"
#include "engine/Node.h"
#include "engine/TouchDispatcher.h"
#include "OffscreenWindow.h"

namespace engine {
namespace {

constexpr float kDt = 1.f / 60.f;

struct Seen {
    std::string kind;  // "began", "moved", "ended", "cancelled"
    int id;
    Vec2 at;
};

class DirectorInput : public ::testing::Test {
protected:
    void SetUp() override {
        SKIP_WINDOW_TEST_UNDER_ASAN();
        test_support::useOffscreenWindow();
        DirectorConfig c = engine_test::inDesign();
        c.headless = false;
        c.allowHiddenWindow = true;
        director = std::make_unique<Director>(c);
        scene = Scene::create();
        director->runWithScene(scene);
        auto listener = std::make_shared<TouchListener>();
        listener->onBegan = [this](const Touch& t) {
            seen.push_back({"began", t.id, t.location});
            return true;
        };
        listener->onMoved = [this](const Touch& t) { seen.push_back({"moved", t.id, t.location}); };
        listener->onEnded = [this](const Touch& t) { seen.push_back({"ended", t.id, t.location}); };
        listener->onCancelled = [this](const Touch& t) { seen.push_back({"cancelled", t.id, t.location}); };
        director->touchDispatcher().addListener(listener, scene, 0);
        window = newestWindow();
        ASSERT_NE(window, nullptr);
    }
    void TearDown() override {
        scene.reset();
        director.reset();
        test_support::leaveOffscreenWindow();
    }

    // The director keeps its window to itself; the one it made is the newest one SDL knows.
    static SDL_Window* newestWindow() {
        SDL_Window* found = nullptr;
        for (Uint32 id = 1; id < 256; ++id)
            if (SDL_Window* w = SDL_GetWindowFromID(id)) found = w;
        return found;
    }

    // Resizes the window and lets a frame go by, so the drawing picks up the new size.
    void resize(int w, int h) {
        SDL_SetWindowSize(window, w, h);
        director->requestRedraw();
        director->stepFrame(kDt);
    }

    void mouse(Uint32 type, int x, int y) {
        SDL_Event e{};
        e.type = type;
        if (type == SDL_MOUSEMOTION) {
            e.motion.windowID = SDL_GetWindowID(window);
            e.motion.which = 0;
            e.motion.state = SDL_BUTTON_LMASK;
            e.motion.x = x;
            e.motion.y = y;
        } else {
            e.button.windowID = SDL_GetWindowID(window);
            e.button.which = 0;
            e.button.button = SDL_BUTTON_LEFT;
            e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
            e.button.clicks = 1;
            e.button.x = x;
            e.button.y = y;
        }
        ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
    }

    void finger(Uint32 type, SDL_FingerID id, float nx, float ny) {
        SDL_Event e{};
        e.type = type;
        e.tfinger.touchId = 1;
        e.tfinger.fingerId = id;
        e.tfinger.x = nx;
        e.tfinger.y = ny;
        e.tfinger.pressure = 1.f;
        e.tfinger.windowID = SDL_GetWindowID(window);
        ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
    }

    void expectSeen(const std::vector<Seen>& expected, const std::string& what) {
        ASSERT_EQ(seen.size(), expected.size()) << what;
        for (size_t i = 0; i < expected.size(); ++i) {
            EXPECT_EQ(seen[i].kind, expected[i].kind) << what << " #" << i;
            EXPECT_EQ(seen[i].id, expected[i].id) << what << " #" << i;
            EXPECT_NEAR(seen[i].at.x, expected[i].at.x, 0.51f) << what << " #" << i;
            EXPECT_NEAR(seen[i].at.y, expected[i].at.y, 0.51f) << what << " #" << i;
        }
    }

    std::unique_ptr<Director> director;
    std::shared_ptr<Scene> scene;
    SDL_Window* window = nullptr;
    std::vector<Seen> seen;
};

// Window pixels (y down) map to design coordinates (y up) through the centred, scaled design area.
TEST_F(DirectorInput, MouseTouchesGoThroughTheLetterBoxAtAnyWindowSize) {
    struct Case {
        int w, h;
        Vec2 design;  // where the click is aimed, in design coordinates
    };
    const Case cases[] = {
        {640, 1136, {100.f, 200.f}},  // the design size: no bars
        {800, 1136, {100.f, 200.f}},  // wider: 80-pixel bars left and right
        {640, 1336, {600.f, 1100.f}},  // taller: 100-pixel bars top and bottom
        {320, 568, {320.f, 568.f}},   // half size
        {960, 568, {10.f, 1130.f}},   // half size, 160-pixel bars left and right
    };
    for (const auto& c : cases) {
        resize(c.w, c.h);
        int w = 0, h = 0;
        SDL_GetWindowSize(window, &w, &h);
        ASSERT_EQ(w, c.w);
        ASSERT_EQ(h, c.h);
        const float s = std::min(static_cast<float>(c.w) / engine_test::kDesignSize.width, static_cast<float>(c.h) / engine_test::kDesignSize.height);
        const float offX = (static_cast<float>(c.w) - engine_test::kDesignSize.width * s) / 2.f;
        const float offY = (static_cast<float>(c.h) - engine_test::kDesignSize.height * s) / 2.f;
        auto toWindow = [&](Vec2 d) {
            return SDL_Point{static_cast<int>(offX + d.x * s + 0.5f), static_cast<int>(offY + (engine_test::kDesignSize.height - d.y) * s + 0.5f)};
        };
        const SDL_Point down = toWindow(c.design);
        const SDL_Point moved = toWindow(c.design + Vec2{-10.f, -20.f});
        seen.clear();
        mouse(SDL_MOUSEBUTTONDOWN, down.x, down.y);
        mouse(SDL_MOUSEMOTION, moved.x, moved.y);
        mouse(SDL_MOUSEBUTTONUP, moved.x, moved.y);
        director->stepFrame(kDt);
        const std::string what = std::to_string(c.w) + "x" + std::to_string(c.h);
        expectSeen({{"began", 0, c.design},
                    {"moved", 0, c.design + Vec2{-10.f, -20.f}},
                    {"ended", 0, c.design + Vec2{-10.f, -20.f}}},
                   what);
    }
}

// Finger positions come normalised to the window; the first finger is touch 1 and the others wait.
TEST_F(DirectorInput, TheFirstFingerIsTouchOneAndOtherFingersAreIgnoredWhileItIsDown) {
    resize(800, 1136);  // 80-pixel bars left and right
    finger(SDL_FINGERDOWN, 7, (80.f + 320.f) / 800.f, 568.f / 1136.f);
    finger(SDL_FINGERDOWN, 8, 0.9f, 0.1f);  // a second finger: ignored
    finger(SDL_FINGERMOTION, 8, 0.8f, 0.2f);
    finger(SDL_FINGERMOTION, 7, (80.f + 330.f) / 800.f, 536.f / 1136.f);
    finger(SDL_FINGERUP, 8, 0.8f, 0.2f);
    finger(SDL_FINGERUP, 7, (80.f + 330.f) / 800.f, 536.f / 1136.f);
    // A mouse event SDL makes up from a finger is not a second touch.
    SDL_Event synth{};
    synth.type = SDL_MOUSEBUTTONDOWN;
    synth.button.which = SDL_TOUCH_MOUSEID;
    synth.button.button = SDL_BUTTON_LEFT;
    synth.button.x = 400;
    synth.button.y = 568;
    ASSERT_EQ(SDL_PushEvent(&synth), 1);
    director->stepFrame(kDt);
    expectSeen({{"began", 1, {320.f, 568.f}}, {"moved", 1, {330.f, 600.f}}, {"ended", 1, {330.f, 600.f}}}, "fingers");

    // While the mouse is down, a finger is ignored, and the other way round.
    seen.clear();
    mouse(SDL_MOUSEBUTTONDOWN, 80 + 100, 1136 - 100);
    finger(SDL_FINGERDOWN, 9, 0.5f, 0.5f);
    finger(SDL_FINGERUP, 9, 0.5f, 0.5f);
    mouse(SDL_MOUSEBUTTONUP, 80 + 100, 1136 - 100);
    director->stepFrame(kDt);
    expectSeen({{"began", 0, {100.f, 100.f}}, {"ended", 0, {100.f, 100.f}}}, "mouse first");
}

TEST_F(DirectorInput, LosingFocusCancelsTheTouchAndItsLaterEventsAreDropped) {
    resize(640, 1136);
    mouse(SDL_MOUSEBUTTONDOWN, 100, 100);
    director->stepFrame(kDt);
    SDL_Event focus{};
    focus.type = SDL_WINDOWEVENT;
    focus.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    focus.window.windowID = SDL_GetWindowID(window);
    ASSERT_EQ(SDL_PushEvent(&focus), 1);
    mouse(SDL_MOUSEMOTION, 120, 100);
    mouse(SDL_MOUSEBUTTONUP, 120, 100);
    director->stepFrame(kDt);
    expectSeen({{"began", 0, {100.f, 1036.f}}, {"cancelled", 0, {100.f, 1036.f}}}, "focus lost");
}

// A click that arrives in the same batch of events as a resize is mapped with the new letter-box.
TEST_F(DirectorInput, AClickRightAfterAResizeUsesTheNewLetterBox) {
    resize(640, 1136);
    SDL_SetWindowSize(window, 800, 1136);
    mouse(SDL_MOUSEBUTTONDOWN, 80 + 100, 1136 - 200);
    director->stepFrame(kDt);
    expectSeen({{"began", 0, {100.f, 200.f}}}, "same batch as the resize");
}

// A resized window is drawn whole at its new size, with black bars where the design area does not
// reach, whatever was on the surface before; a still window after that draws nothing more.
TEST_F(DirectorInput, AResizedWindowIsDrawnWholeAtItsNewSizeWithBlackBars) {
    const Color4B green{30, 160, 60, 255};
    scene->addChild(LayerColor::create(green));
    resize(640, 1136);
    director->stepFrame(kDt);
    const uint64_t drawn = director->stats().framesDrawn;
    SDL_SetWindowSize(window, 800, 1136);  // 80-pixel bars left and right
    for (int i = 0; i < 3; ++i)
        director->stepFrame(kDt);
    EXPECT_GE(director->stats().framesDrawn, drawn + 1) << "the resize alone brings a frame";
    SDL_Surface* surface = SDL_GetWindowSurface(window);
    ASSERT_TRUE(surface);
    ASSERT_EQ(surface->w, 800);
    auto at = [surface](int x, int y) {
        Uint8 r = 0, g = 0, b = 0;
        const auto* row = static_cast<const uint8_t*>(surface->pixels) + static_cast<ptrdiff_t>(y) * surface->pitch;
        SDL_GetRGB(*reinterpret_cast<const Uint32*>(row + x * surface->format->BytesPerPixel), surface->format, &r, &g,
                   &b);
        return Color4B{r, g, b, 255};
    };
    for (int y : {0, 568, 1135}) {
        EXPECT_EQ(at(0, y), (Color4B{0, 0, 0, 255})) << "left bar at row " << y;
        EXPECT_EQ(at(79, y), (Color4B{0, 0, 0, 255})) << "left bar at row " << y;
        EXPECT_EQ(at(80, y), green) << "design area at row " << y;
        EXPECT_EQ(at(719, y), green) << "design area at row " << y;
        EXPECT_EQ(at(720, y), (Color4B{0, 0, 0, 255})) << "right bar at row " << y;
    }
    const uint64_t afterResize = director->stats().framesDrawn;
    for (int i = 0; i < 3; ++i)
        director->stepFrame(kDt);
    EXPECT_EQ(director->stats().framesDrawn, afterResize) << "nothing changed since";
}

}  // namespace
}  // namespace engine
