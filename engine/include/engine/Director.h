// The director owns the window (or none, headless), the running scene, the scheduler, the actions
// and the touch dispatcher. A frame is: input → scheduler → actions → draw.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/Types.h"

namespace engine {

class ActionManager;
class Node;
class Renderer;
class Scene;
class Scheduler;
class TouchDispatcher;

struct DirectorConfig {
    bool headless = true;
    /// Headless: build an offscreen renderer (off for pure-logic tests that draw nothing).
    bool render = true;
    /// Size of the window, or of the offscreen surface, in pixels.
    int pixelWidth = 640;
    int pixelHeight = 1136;
    std::string title = "Plovenda Farm";
    /// Headless fixed step, in seconds.
    float fixedDt = 1.f / 60.f;
    /// Windowed: longest step a slow frame may take, in seconds.
    float maxDt = 1.f / 15.f;
    Color4B clearColor{0, 0, 0, 255};
};

/// Frame-time statistics kept for --stats and benchmarks.
struct FrameStats {
    uint64_t framesStepped = 0;
    uint64_t framesDrawn = 0;
    std::vector<float> frameMs;  // work time of each drawn frame
    double startupMs = -1.0;     // construction to first drawn frame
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

    /// Shows a scene: the old one (if any) exits, the new one enters.
    void runWithScene(const std::shared_ptr<Scene>& scene);
    void replaceScene(const std::shared_ptr<Scene>& scene) { runWithScene(scene); }
    Scene* getRunningScene() const;
    /// The design area, 640 × 1136.
    Size getVisibleSize() const { return kDesignSize; }
    Size getWinSize() const { return kDesignSize; }

    /// One frame of dt seconds: pending input, scheduler, actions, then draw (when rendering).
    void stepFrame(float dt);
    /// Steps headless frames of the fixed dt until `seconds` of raw time have passed.
    void stepSeconds(double seconds);
    /// Draws the running scene now (also when nothing changed).
    void drawFrame();
    /// Windowed main loop: runs until the window closes or end() is called. Idle frames are not
    /// drawn; the loop sleeps until the next event or due timer.
    void mainLoop();
    /// Asks the loop to stop after the current frame.
    void end() { m_ending = true; }
    bool isEnding() const { return m_ending; }

    /// Raw (unscaled) time since start, in seconds.
    double elapsed() const { return m_elapsed; }
    /// Saves the last drawn frame as PNG (draws one first if none has been drawn).
    bool saveScreenshot(const std::string& path);

    const FrameStats& stats() const { return m_stats; }
    /// Percentile summary of frame times and frames drawn, for --stats.
    std::string statsReport() const;

    /// Marks the scene as changed so an idle window redraws it (input, layout changes).
    void requestRedraw() { m_redraw = true; }

private:
    bool pollEvents();
    bool sceneIsIdle() const;

    DirectorConfig m_config;
    std::unique_ptr<Scheduler> m_scheduler;
    std::unique_ptr<ActionManager> m_actions;
    std::unique_ptr<TouchDispatcher> m_touch;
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
};

}  // namespace engine
