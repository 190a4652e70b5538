#include "engine/Director.h"

#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "engine/ActionManager.h"
#include "engine/CallbackGuard.h"
#include "engine/Log.h"
#include "engine/Node.h"
#include "engine/Renderer.h"
#include "engine/Scheduler.h"
#include "engine/TouchDispatcher.h"

namespace engine {

namespace {

Director* s_current = nullptr;

// Every director alive, so one destroyed out of order (an older one before a newer one) is taken
// out of the chain of "previous" directors instead of coming back as current once freed.
std::vector<Director*>& liveDirectors() {
    static std::vector<Director*> live;
    return live;
}

uint64_t nowNs() {
    return static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count());
}

double msSince(uint64_t startNs) { return static_cast<double>(nowNs() - startNs) / 1e6; }

// TTF and IMG stay up for the whole process once started: fonts and images cached by other parts
// of the engine may outlive any one director (tests make many), and closing them after the library
// is gone would crash.
void initLibraries() {
    if (!TTF_WasInit() && TTF_Init() != 0) logError("could not start SDL_ttf: ", TTF_GetError());
    int want = IMG_INIT_PNG;
    if ((IMG_Init(want) & want) != want) logWarning("SDL_image could not start PNG support: ", IMG_GetError());
}

SDL_Window* asWindow(void* w) { return static_cast<SDL_Window*>(w); }

// The dummy and offscreen drivers make windows nobody can see: a windowed run on them would
// wait for input forever, so they count as "no display".
// A pixel size left at 0 is the design size at scale 1.
DirectorConfig withPixelSize(DirectorConfig c) {
    if (c.pixelWidth <= 0) c.pixelWidth = std::max(1, static_cast<int>(std::lround(c.designSize.width)));
    if (c.pixelHeight <= 0) c.pixelHeight = std::max(1, static_cast<int>(std::lround(c.designSize.height)));
    return c;
}

bool isInvisibleDriver(const char* name) {
    if (!name) return true;
    std::string_view n(name);
    return n == "dummy" || n == "offscreen" || n == "evdev";
}

}  // namespace

Director::Director(const DirectorConfig& config) : m_config(withPixelSize(config)), m_startTicks(nowNs()) {
    if (SDL_Init(0) != 0) logWarning("SDL_Init: ", SDL_GetError());
    m_scheduler = std::make_unique<Scheduler>();
    m_actions = std::make_unique<ActionManager>();
    m_touch = std::make_unique<TouchDispatcher>();
    initLibraries();

    if (!m_config.headless) {
        createWindow();  // throws when there is no display
    } else if (m_config.render) {
        m_renderer = Renderer::createHeadless(m_config.pixelWidth, m_config.pixelHeight, m_config.designSize);
        if (!m_renderer) logError("could not create the offscreen renderer; frames will not be drawn");
    }

    m_previous = s_current;
    s_current = this;
    liveDirectors().push_back(this);
}

void Director::createWindow() {
    // Nothing here takes text input, so X's input method needs no compose table; reading the
    // locale's (thousands of lines, at the opening of the display) costs about a third of the
    // time to the window. A compose file the player chose is read as usual.
    const bool composeChosen = std::getenv("XCOMPOSEFILE") != nullptr;
    if (!composeChosen) setenv("XCOMPOSEFILE", "/dev/null", 0);
    const int videoUp = SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    if (!composeChosen) unsetenv("XCOMPOSEFILE");
    if (videoUp != 0) {
        throw std::runtime_error(std::string("no display found (") + SDL_GetError() + ")");
    }
    if (!m_config.allowHiddenWindow && isInvisibleDriver(SDL_GetCurrentVideoDriver())) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        throw std::runtime_error("no display found (the video driver shows nothing)");
    }
    // Portrait, scaled down to fit the desktop's usable height (title bar and panels excluded).
    int w = m_config.pixelWidth;
    int h = m_config.pixelHeight;
    SDL_Rect usable;
    if (SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.h > 0 && usable.w > 0) {
        const int titleBar = 40;
        double scale = std::min({1.0, static_cast<double>(usable.h - titleBar) / h, static_cast<double>(usable.w) / w});
        if (scale > 0.1) {
            w = static_cast<int>(std::lround(w * scale));
            h = static_cast<int>(std::lround(h * scale));
        }
    }
    // Hidden until its first frame is drawn: nobody sees an empty window.
    SDL_Window* window = SDL_CreateWindow(m_config.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h,
                                          SDL_WINDOW_RESIZABLE | SDL_WINDOW_HIDDEN);
    if (!window) {
        std::string why = SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        throw std::runtime_error("no display found (could not open a window: " + why + ")");
    }
    m_window = window;
    SDL_DisplayMode mode;
    if (SDL_GetWindowDisplayMode(window, &mode) == 0 && mode.refresh_rate > 0) {
        m_framePeriod = 1.0 / mode.refresh_rate;
    }
    m_renderer = Renderer::createForWindow(window, m_config.designSize, m_config.windowDrawing);
    if (!m_renderer) {
        SDL_DestroyWindow(window);
        m_window = nullptr;
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        throw std::runtime_error("could not draw into the window");
    }
    logInfo("drawing: ", m_renderer->describe());
}

Director::~Director() {
    // The scene goes first, while this director is still current: its nodes drop their actions,
    // timers and listeners here.
    if (m_scene) {
        auto scene = std::move(m_scene);
        if (scene->isRunning()) scene->onExit();
        scene->cleanup();
        scene.reset();
    }
    m_touch.reset();
    m_actions.reset();
    m_scheduler.reset();
    m_renderer.reset();
    if (m_window) {
        SDL_DestroyWindow(asWindow(m_window));
        m_window = nullptr;
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    }
    auto& live = liveDirectors();
    std::erase(live, this);
    for (Director* d : live)
        if (d->m_previous == this) d->m_previous = m_previous;
    if (s_current == this) s_current = m_previous;
}

Director* Director::current() { return s_current; }

Scheduler& Director::scheduler() { return *m_scheduler; }
ActionManager& Director::actionManager() { return *m_actions; }
TouchDispatcher& Director::touchDispatcher() { return *m_touch; }
Renderer* Director::renderer() { return m_renderer.get(); }

void Director::runWithScene(const std::shared_ptr<Scene>& scene) {
    m_touch->cancelAll();
    m_mouseDown = false;
    m_fingerId = -1;
    // Keep the old scene alive through its exit: a callback inside it may be what replaced it.
    std::shared_ptr<Scene> old = std::move(m_scene);
    if (old) {
        if (old->isRunning()) old->onExit();
        old->cleanup();
    }
    m_scene = scene;
    if (m_scene && !m_scene->isRunning()) m_scene->onEnter();
    m_redraw = true;
}

Scene* Director::getRunningScene() const { return m_scene.get(); }

void Director::setFrameHooks(std::function<void(float)> before, std::function<void()> after) {
    m_beforeFrame = std::move(before);
    m_afterFrame = std::move(after);
}

void Director::stepFrame(float dt) {
    const uint64_t start = nowNs();
    bool changed = m_redraw;
    if (m_window) changed = pollEvents() || changed;
    if (m_beforeFrame) m_beforeFrame(dt);
    // Touches handed out since the last frame (a touch script's, a test's, a tool's as well as the
    // window's) may have changed the picture without starting anything that moves.
    if (m_touch->dispatchCount() != m_touchesSeen) changed = true;
    m_touchesSeen = m_touch->dispatchCount();

    // Timers catch up with time slept while idle; actions never see it (one started by this
    // frame's input must not jump to its end).
    const float timerDt = dt + m_idleCatchUp;
    m_idleCatchUp = 0.f;

    // Something on screen moves this frame when an action runs or a timer fires.
    const double due = m_scheduler->secondsUntilNextDue();
    const float scale = m_scheduler->getTimeScale();
    if (m_actions->activeCount() > 0 || (due >= 0.0 && due <= timerDt * scale)) changed = true;

    m_scheduler->update(timerDt);
    m_actions->update(dt * scale);
    m_elapsed += timerDt;
    ++m_stats.framesStepped;

    const bool draw = m_renderer && (m_window ? changed || m_redraw : m_config.drawEveryFrame);
    if (draw) {
        drawScene();
        m_stats.frameMs.push_back(static_cast<float>(msSince(start)));
    }
    if (m_afterFrame) m_afterFrame();
}

void Director::stepSeconds(double seconds) {
    // Aim at a target time rather than counting frames, so repeated calls never drift; half a step
    // of slack keeps float rounding from adding or dropping a frame.
    const double target = m_elapsed + seconds;
    const double slack = m_config.fixedDt * 0.5;
    while (!m_ending && m_elapsed + slack < target)
        stepFrame(m_config.fixedDt);
}

void Director::drawFrame() {
    if (!m_renderer) return;
    const uint64_t start = nowNs();
    drawScene();
    m_stats.frameMs.push_back(static_cast<float>(msSince(start)));
}

void Director::drawScene() {
    auto draw = [this] {
        m_renderer->beginFrame(m_config.clearColor);
        if (m_scene) m_scene->visit(*m_renderer, Affine::identity(), DrawState{});
        m_renderer->endFrame();
    };
    draw();
    ++m_stats.framesDrawn;
    m_stats.pixelsRedrawn += static_cast<uint64_t>(m_renderer->lastFrameDamage().pixels);
    m_redraw = false;
    if (m_window && !m_shown) {
        // The first frame is ready: only now does the window appear, with it. What a hidden
        // window was shown may be lost; a renderer that keeps its picture shows it again.
        m_shown = true;
        SDL_ShowWindow(asWindow(m_window));
        if (!m_renderer->presentAgain()) draw();
    }
    if (!m_drewOnce) {
        m_drewOnce = true;
        m_stats.startupMs = msSince(m_startTicks);
    }
}

bool Director::saveScreenshot(const std::string& path) {
    if (!m_renderer) {
        logError("cannot save screenshot ", path, ": this director draws nothing");
        return false;
    }
    // Writing opens the path: a FIFO or a device there would block the run or take the picture.
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        logError("cannot save screenshot ", path, ": something that is not a regular file is there");
        return false;
    }
    drawFrame();
    return m_renderer->savePNG(path);
}

double Director::secondsUntilNextFrame() const {
    if (m_redraw || m_ending) return 0.0;
    if (m_actions->activeCount(false) > 0) return 0.0;
    const float scale = m_scheduler->getTimeScale();
    auto raw = [scale](double scaled) { return scale > 0.f ? scaled / scale : -1.0; };
    double soonest = -1.0;
    auto consider = [&soonest](double s) {
        if (s >= 0.0 && (soonest < 0.0 || s < soonest)) soonest = s;
    };
    consider(raw(m_scheduler->secondsUntilNextDue(false)));
    if (m_wakeAt >= 0.0) consider(std::max(0.0, m_wakeAt - m_elapsed));
    // Decorations wait for their own rate, however soon they could move.
    double decoration = m_actions->activeCount(true) > 0 ? 0.0 : -1.0;
    if (const double due = raw(m_scheduler->secondsUntilNextDue(true)); due >= 0.0)
        decoration = decoration < 0.0 ? due : std::min(decoration, due);
    if (decoration >= 0.0 && m_config.decorationFps > 0.f)
        consider(std::max(decoration, 1.0 / static_cast<double>(m_config.decorationFps)));
    else
        consider(decoration);
    return soonest;
}

bool Director::isIdle() const {
    const double next = secondsUntilNextFrame();
    return next < 0.0 || next > m_framePeriod;
}

void Director::mainLoop() {
    if (!m_window) {
        logError("mainLoop needs a window; headless runs step frames with stepSeconds");
        return;
    }
    uint64_t last = nowNs();
    bool slept = false;
    double sleptFor = 0.0;
    while (!m_ending) {
        const uint64_t frameStart = nowNs();
        double dt = static_cast<double>(frameStart - last) / 1e9;
        last = frameStart;
        // A slow frame is clamped so animations do not jump. After an idle wait the timers catch
        // up with the clock in one step (nothing was animating meanwhile); after a decoration's
        // wait its actions take the whole time, or they would run slow.
        double limit = m_config.maxDt;
        if (slept && sleptFor > 0.0) limit = std::max(limit, sleptFor * 1.5);
        const double clamped = std::min(dt, limit);
        if (slept) m_idleCatchUp = static_cast<float>(dt - clamped);
        stepFrame(static_cast<float>(clamped));
        if (m_ending) break;

        const double next = secondsUntilNextFrame();
        slept = next < 0.0 || next > m_framePeriod;
        sleptFor = 0.0;
        if (next < 0.0) {
            SDL_WaitEvent(nullptr);  // nothing is scheduled: only input can change the screen
        } else if (slept) {
            // Until the next due timer, decoration frame or wake-up; input comes sooner.
            const int ms = static_cast<int>(std::clamp(std::ceil(next * 1000.0), 1.0, 3600.0 * 1000.0));
            if (m_actions->activeCount(true) > 0) sleptFor = next;
            SDL_WaitEventTimeout(nullptr, ms);
        } else {
            // Pace to the display when presenting does not wait for it (software renderers).
            const double spent = static_cast<double>(nowNs() - frameStart) / 1e9;
            if (spent < m_framePeriod) {
                SDL_Delay(static_cast<Uint32>((m_framePeriod - spent) * 1000.0));
            }
        }
    }
}

bool Director::pollEvents() {
    bool input = false;
    SDL_Event e;
    int ww = 1, wh = 1;
    SDL_GetWindowSize(asWindow(m_window), &ww, &wh);
    while (SDL_PollEvent(&e)) {
        switch (e.type) {
            case SDL_QUIT:
                m_ending = true;
                break;
            case SDL_WINDOWEVENT:
                switch (e.window.event) {
                    case SDL_WINDOWEVENT_SIZE_CHANGED:
                    case SDL_WINDOWEVENT_RESIZED:
                        SDL_GetWindowSize(asWindow(m_window), &ww, &wh);
                        m_renderer->invalidate();
                        m_redraw = true;
                        break;
                    case SDL_WINDOWEVENT_EXPOSED:
                    case SDL_WINDOWEVENT_SHOWN:
                    case SDL_WINDOWEVENT_RESTORED:
                        // The picture is unchanged: a renderer that keeps it shows it again.
                        if (!m_renderer->presentAgain()) m_redraw = true;
                        break;
                    case SDL_WINDOWEVENT_FOCUS_LOST:
                        if (m_mouseDown || m_fingerId >= 0) {
                            m_touch->cancelAll();
                            m_mouseDown = false;
                            m_fingerId = -1;
                            input = true;
                        }
                        break;
                    default:
                        break;
                }
                break;
            case SDL_KEYDOWN:
                if (m_keyHandler && e.key.repeat == 0) {
                    const std::string key = SDL_GetKeyName(e.key.keysym.sym);
                    guardCallback("key", [&] { m_keyHandler(key); });
                    input = true;
                }
                break;
            // The mouse is touch 0. Mouse events SDL makes up from fingers are skipped: the finger
            // events themselves arrive too.
            case SDL_MOUSEBUTTONDOWN:
                if (e.button.which != SDL_TOUCH_MOUSEID && e.button.button == SDL_BUTTON_LEFT && !m_mouseDown &&
                    m_fingerId < 0) {
                    m_mouseDown = true;
                    beginTouch(0, Vec2{static_cast<float>(e.button.x), static_cast<float>(e.button.y)});
                    input = true;
                }
                break;
            // The wheel at the pointer's place; "flipped" devices report the other way round.
            case SDL_MOUSEWHEEL:
                if (e.wheel.which != SDL_TOUCH_MOUSEID && e.wheel.y != 0) {
                    int mx = 0, my = 0;
                    SDL_GetMouseState(&mx, &my);
                    const float notches = static_cast<float>(e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.y
                                                                                                         : e.wheel.y);
                    const Vec2 p = m_renderer->windowToDesign(Vec2{static_cast<float>(mx), static_cast<float>(my)});
                    m_touch->wheel(p, notches);
                    input = true;
                }
                break;
            case SDL_MOUSEMOTION:
                if (e.motion.which != SDL_TOUCH_MOUSEID && m_mouseDown) {
                    moveTouch(0, Vec2{static_cast<float>(e.motion.x), static_cast<float>(e.motion.y)});
                    input = true;
                }
                break;
            case SDL_MOUSEBUTTONUP:
                if (e.button.which != SDL_TOUCH_MOUSEID && e.button.button == SDL_BUTTON_LEFT && m_mouseDown) {
                    m_mouseDown = false;
                    endTouch(0, Vec2{static_cast<float>(e.button.x), static_cast<float>(e.button.y)});
                    input = true;
                }
                break;
            // The first finger is touch 1; others are ignored while it is down. Finger positions
            // come normalised to the window.
            case SDL_FINGERDOWN:
                if (m_fingerId < 0 && !m_mouseDown) {
                    m_fingerId = static_cast<int64_t>(e.tfinger.fingerId);
                    beginTouch(1, Vec2{e.tfinger.x * static_cast<float>(ww), e.tfinger.y * static_cast<float>(wh)});
                    input = true;
                }
                break;
            case SDL_FINGERMOTION:
                if (m_fingerId >= 0 && static_cast<int64_t>(e.tfinger.fingerId) == m_fingerId) {
                    moveTouch(1, Vec2{e.tfinger.x * static_cast<float>(ww), e.tfinger.y * static_cast<float>(wh)});
                    input = true;
                }
                break;
            case SDL_FINGERUP:
                if (m_fingerId >= 0 && static_cast<int64_t>(e.tfinger.fingerId) == m_fingerId) {
                    m_fingerId = -1;
                    endTouch(1, Vec2{e.tfinger.x * static_cast<float>(ww), e.tfinger.y * static_cast<float>(wh)});
                    input = true;
                }
                break;
            default:
                break;
        }
    }
    return input;
}

void Director::beginTouch(int id, Vec2 windowPixels) {
    const Vec2 p = m_renderer->windowToDesign(windowPixels);
    m_touch0 = Touch{id, p, p, p};
    m_touch->touchBegan(m_touch0);
}

void Director::moveTouch(int id, Vec2 windowPixels) {
    const Vec2 p = m_renderer->windowToDesign(windowPixels);
    m_touch0.id = id;
    m_touch0.previous = m_touch0.location;
    m_touch0.location = p;
    m_touch->touchMoved(m_touch0);
}

void Director::endTouch(int id, Vec2 windowPixels) {
    const Vec2 p = m_renderer->windowToDesign(windowPixels);
    m_touch0.id = id;
    m_touch0.previous = m_touch0.location;
    m_touch0.location = p;
    m_touch->touchEnded(m_touch0);
}

float Director::percentile(std::vector<float> values, double p) {
    if (values.empty()) return 0.f;
    std::sort(values.begin(), values.end());
    auto rank = static_cast<size_t>(std::ceil(std::clamp(p, 0.0, 1.0) * static_cast<double>(values.size())));
    rank = std::clamp<size_t>(rank, 1, values.size());
    return values[rank - 1];
}

std::string Director::statsReport() const {
    const std::vector<float>& ms = m_stats.frameMs;
    char buf[480];
    if (ms.empty()) {
        std::snprintf(buf, sizeof buf, "frames stepped %llu, drawn %llu; no frame times; startup ms %.1f",
                      static_cast<unsigned long long>(m_stats.framesStepped),
                      static_cast<unsigned long long>(m_stats.framesDrawn), m_stats.startupMs);
    } else {
        const auto slow = std::count_if(ms.begin() + 1, ms.end(), [](float f) { return f > 1000.f / 60.f; });
        std::snprintf(buf, sizeof buf,
                      "frames stepped %llu, drawn %llu; frame ms p50 %.3f p90 %.3f p99 %.3f max %.3f; over 16.7 ms "
                      "%lld after the first (%.1f ms); pixels redrawn per frame %.0f; startup ms %.1f",
                      static_cast<unsigned long long>(m_stats.framesStepped),
                      static_cast<unsigned long long>(m_stats.framesDrawn), percentile(ms, 0.50), percentile(ms, 0.90),
                      percentile(ms, 0.99), percentile(ms, 1.0), static_cast<long long>(slow), ms.front(),
                      m_stats.framesDrawn ? static_cast<double>(m_stats.pixelsRedrawn) / m_stats.framesDrawn : 0.0,
                      m_stats.startupMs);
    }
    return buf;
}

}  // namespace engine
