// The director owns the window (or none, headless), the running scene, the scheduler, the actions
// and the touch dispatcher. A frame is: input → scheduler → actions → draw.
//
// When frames are drawn:
//  - windowed, only frames in which something may have changed (input, the window's or touches
//    a script hands to the dispatcher, a running action, a timer that fired, a resize,
//    requestRedraw); a still screen draws nothing and the loop sleeps until
//    the next event or due timer. While only decorations move (see Action::isDecoration), frames
//    come at the decoration rate, not the display's. The window opens hidden and is shown once
//    its first frame is drawn;
//  - headless, only when a picture is wanted: drawFrame, saveScreenshot (which draws the current
//    state first), or every frame with DirectorConfig::drawEveryFrame (--stats, benchmarks).
//    Stepping without drawing is what lets tests and bots run thousands of frames a second.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/Renderer.h"
#include "engine/TouchDispatcher.h"
#include "engine/Types.h"

namespace engine {

class ActionManager;
class Node;
class Scene;
class Scheduler;
class TouchDispatcher;

struct DirectorConfig {
    /// Headless with no renderer: for logic that draws nothing (tests, bots, tools).
    static DirectorConfig logicOnly() {
        DirectorConfig c;
        c.render = false;
        return c;
    }

    bool headless = true;
    /// Headless: build an offscreen renderer (off for pure-logic tests that draw nothing).
    bool render = true;
    /// The area every scene is laid out in, in design units (y up); the program's own. Layers and
    /// scenes made while this director is current take it as their content size.
    Size designSize{800.f, 600.f};
    /// Size of the window, or of the offscreen surface, in pixels; 0: the design size.
    int pixelWidth = 0;
    int pixelHeight = 0;
    /// The window's title.
    std::string title;
    /// Headless fixed step, in seconds.
    float fixedDt = 1.f / 60.f;
    /// Windowed: longest step a slow frame may take, in seconds.
    float maxDt = 1.f / 15.f;
    Color4B clearColor{0, 0, 0, 255};
    /// Headless: draw every stepped frame. Off by default: a headless frame is drawn only when
    /// something asks for a picture (drawFrame, saveScreenshot), because drawing costs far more than
    /// stepping and tests and bots step thousands of frames. Turn it on to measure drawing (--stats,
    /// benchmarks). Windowed frames are drawn whenever the screen may have changed.
    bool drawEveryFrame = false;
    /// Windowed: accept a video driver that shows nothing (SDL's offscreen driver), so tests can
    /// run the windowed loop. Off: such a driver counts as "no display".
    bool allowHiddenWindow = false;
    /// Windowed: how the window draws (Renderer.h).
    WindowDrawing windowDrawing = WindowDrawing::Automatic;
    /// Windowed: frames per second while only decorations move (15: the fewest at which a step
    /// is not clamped by maxDt).
    float decorationFps = 15.f;
};

/// Frame-time statistics kept for --stats and benchmarks.
struct FrameStats {
    uint64_t framesStepped = 0;
    uint64_t framesDrawn = 0;
    std::vector<float> frameMs;  // work time of each drawn frame
    double startupMs = -1.0;     // construction to first drawn frame
    uint64_t pixelsRedrawn = 0;  // summed over drawn frames (a renderer redrawing what changed)
};

class Director {
public:
    /// Builds the director and makes it the current one. Throws std::runtime_error when a
    /// window was asked for and none can be made.
    explicit Director(const DirectorConfig& config);
    ~Director();
    Director(const Director&) = delete;
    Director& operator=(const Director&) = delete;

    /// The director the engine's nodes use; null when none exists.
    static Director* current();

    Scheduler& scheduler();
    ActionManager& actionManager();
    TouchDispatcher& touchDispatcher();
    /// Null when built without drawing.
    Renderer* renderer();
    const DirectorConfig& config() const { return m_config; }

    /// Shows a scene: claimed touches are cancelled, the old scene (if any) exits and is cleaned
    /// up (its actions and timers stop), the new one enters.
    void runWithScene(const std::shared_ptr<Scene>& scene);
    void replaceScene(const std::shared_ptr<Scene>& scene) { runWithScene(scene); }
    Scene* getRunningScene() const;
    /// The design area (DirectorConfig::designSize).
    Size getVisibleSize() const { return m_config.designSize; }
    Size getWinSize() const { return m_config.designSize; }

    /// One frame of dt seconds: pending window input, the before-frame hook, scheduler, actions
    /// (dt × time scale), then draw — windowed when the screen may have changed, headless only with
    /// drawEveryFrame — then the after-frame hook.
    void stepFrame(float dt);
    /// Steps headless frames of the fixed dt until `seconds` of raw time have passed.
    void stepSeconds(double seconds);
    /// Draws the running scene now (also when nothing changed).
    void drawFrame();
    /// Windowed main loop: runs until the window closes or end() is called. Idle frames are not
    /// drawn; the loop sleeps until the next event or due timer.
    void mainLoop();
    /// Windowed: true once the window is on the screen (it is shown with its first drawn frame).
    bool isWindowShown() const { return m_shown; }
    /// Asks the loop to stop after the current frame.
    void end() { m_ending = true; }
    bool isEnding() const { return m_ending; }

    /// Raw (unscaled) time since start, in seconds.
    double elapsed() const { return m_elapsed; }
    /// Draws the current state and saves it as PNG; false (logged) without a renderer or on failure.
    bool saveScreenshot(const std::string& path);

    /// Hooks run by every stepFrame: `before` after window input and before the scheduler, with the
    /// frame's dt (timed input such as touch scripts goes there); `after` once the frame is done
    /// (screenshots, quitting at a time). Either may be empty.
    void setFrameHooks(std::function<void(float dt)> before, std::function<void()> after);

    /// Windowed: called with the key's name ("F9", "A") for every key pressed, auto-repeats left
    /// out; a handler that throws is reported like any loop callback. Empty removes it.
    void setKeyHandler(std::function<void(const std::string& keyName)> handler) { m_keyHandler = std::move(handler); }

    const FrameStats& stats() const { return m_stats; }
    /// Percentile summary of frame times and frames drawn, for --stats: also the frames after the
    /// first over 16.7 ms (a missed display frame), the first one's time, and the pixels redrawn.
    std::string statsReport() const;
    /// The nearest-rank percentile (p in 0..1) of some values; 0 when there are none.
    static float percentile(std::vector<float> values, double p);

    /// True when nothing will change on screen before the next display frame: no action runs
    /// (but decorations, which wait for their own rate), no timer is due, no redraw was asked for.
    /// An idle window draws nothing and sleeps.
    bool isIdle() const;
    /// Raw seconds until the window loop has to step its next frame: 0 at the next display frame
    /// (something moves, or a redraw was asked for), the time to the next due timer, decoration
    /// frame or wake-up time, or a negative value when only input can change anything.
    double secondsUntilNextFrame() const;
    /// Windowed: step a frame by `seconds` of raw time (elapsed()) even when nothing moves, for
    /// timed work outside the scene (scripted touches, screenshots); a negative value clears it.
    void wakeAt(double seconds) { m_wakeAt = seconds; }

    /// Marks the scene as changed so an idle window redraws it (input, layout changes).
    void requestRedraw() { m_redraw = true; }

private:
    /// Drains window events into touches; true when any input (or a reason to redraw) came.
    bool pollEvents();
    void drawScene();
    void beginTouch(int id, Vec2 windowPixels);
    void moveTouch(int id, Vec2 windowPixels);
    void endTouch(int id, Vec2 windowPixels);
    void createWindow();

    DirectorConfig m_config;
    std::unique_ptr<Scheduler> m_scheduler;
    std::unique_ptr<ActionManager> m_actions;
    std::unique_ptr<TouchDispatcher> m_touch;
    uint64_t m_touchesSeen = 0;  // its dispatchCount() at the last frame
    std::unique_ptr<Renderer> m_renderer;
    void* m_window = nullptr;  // SDL_Window, kept opaque
    std::shared_ptr<Scene> m_scene;
    double m_elapsed = 0.0;
    bool m_ending = false;
    bool m_redraw = true;
    bool m_drewOnce = false;
    bool m_mouseDown = false;
    int64_t m_fingerId = -1;
    FrameStats m_stats;
    uint64_t m_startTicks = 0;
    Director* m_previous = nullptr;
    Touch m_touch0;                     // the window's touch in progress (mouse or first finger)
    double m_framePeriod = 1.0 / 60.0;  // display refresh period, windowed
    float m_idleCatchUp = 0.f;          // time slept while idle, handed to the timers only
    std::function<void(float)> m_beforeFrame;
    std::function<void()> m_afterFrame;
    std::function<void(const std::string&)> m_keyHandler;
    double m_wakeAt = -1.0;  // raw time by which a frame must be stepped (negative: none)
    bool m_shown = false;    // the window has been shown (after its first frame)
};

}  // namespace engine
