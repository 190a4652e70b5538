// Timers: repeating callbacks with ids and intervals, one-shots, pause, a global time scale.
//
// Ordering is deterministic:
//  - timers due in one frame fire by due time, then by creation order;
//  - a timer made during a tick first fires on a later frame;
//  - a delay (or interval) of 0 fires on the next frame, never re-entrantly;
//  - a repeating timer fires at most once per frame; when the frame was longer than its interval
//    it fires once and its next due time moves past "now" (no bursts of catch-up calls).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace engine {

using TimerId = uint64_t;
inline constexpr TimerId kNoTimer = 0;

class Scheduler {
public:
    Scheduler();
    ~Scheduler();
    Scheduler(const Scheduler&) = delete;
    Scheduler& operator=(const Scheduler&) = delete;

    /// Calls fn(dt) every `interval` seconds (0: every frame) until unscheduled; dt is the
    /// scaled time since the previous call. Started paused when `paused` is true.
    TimerId schedule(std::function<void(float)> fn, float interval, bool paused = false);
    /// Calls fn once, `delay` seconds from now (0: next frame).
    TimerId scheduleOnce(std::function<void()> fn, float delay);
    /// As above, but owned: the timer does nothing and goes away once `owner` is destroyed,
    /// and pauseOwner/unscheduleAllForOwner reach it.
    TimerId schedule(std::function<void(float)> fn, float interval, bool paused, std::weak_ptr<const void> owner);
    TimerId scheduleOnce(std::function<void()> fn, float delay, std::weak_ptr<const void> owner);

    /// Stops a timer; unknown or finished ids are ignored. Safe inside any callback.
    void unschedule(TimerId id);
    void unscheduleAllForOwner(const void* owner);
    void unscheduleAll();
    /// True while the timer exists (not yet fired for one-shots, not unscheduled).
    bool isScheduled(TimerId id) const;

    void pause(TimerId id);
    void resume(TimerId id);
    void pauseOwner(const void* owner);
    void resumeOwner(const void* owner);

    /// Multiplies every dt handed to update (timers and, through the director, actions).
    void setTimeScale(float scale);
    float getTimeScale() const { return m_timeScale; }

    /// Advances the clock by rawDt times the time scale and fires what is due.
    void update(float rawDt);
    /// Scaled time since creation, in seconds.
    double now() const { return m_now; }
    /// Earliest due time of any active timer, in scaled seconds from now; a negative value when none.
    double secondsUntilNextDue() const;
    size_t timerCount() const;

private:
    struct Timer;
    TimerId add(std::function<void(float)> repeatFn, std::function<void()> onceFn, float interval, bool paused,
                std::weak_ptr<const void> owner, bool owned);

    std::vector<std::unique_ptr<Timer>> m_timers;  // in creation order
    TimerId m_nextId = 1;
    double m_now = 0.0;
    float m_timeScale = 1.f;
    uint64_t m_tick = 0;
    bool m_inUpdate = false;
};

}  // namespace engine
