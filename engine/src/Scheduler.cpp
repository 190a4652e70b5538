#include "engine/Scheduler.h"

#include <algorithm>
#include <cmath>

#include "engine/CallbackGuard.h"
#include "engine/Log.h"

namespace engine {

namespace {

// Float frame steps summed in double drift by far less than this; without it a delay of exactly
// N frames would sometimes land on frame N + 1.
constexpr double kDueSlack = 1e-6;

float sanitizedSpan(float v) { return std::isfinite(v) && v > 0.f ? v : 0.f; }

}  // namespace

struct Scheduler::Timer {
    TimerId id = kNoTimer;
    std::function<void(float)> repeatFn;
    std::function<void()> onceFn;
    double interval = 0.0;
    double due = 0.0;   // scaled time at which it fires next
    double last = 0.0;  // scaled time of the previous call (or of scheduling)
    double pausedAt = 0.0;
    std::weak_ptr<const void> owner;
    const void* ownerKey = nullptr;
    bool owned = false;
    bool once = false;
    bool paused = false;
    bool dead = false;
    bool decoration = false;

    bool ownerGone() const { return owned && owner.expired(); }
};

Scheduler::Scheduler() = default;

Scheduler::~Scheduler() {
    // Callbacks may capture things whose destructors call back in (a node unscheduling itself):
    // let them see an empty scheduler rather than a half-destroyed vector.
    auto doomed = std::move(m_timers);
    m_timers.clear();
    doomed.clear();
}

TimerId Scheduler::schedule(std::function<void(float)> fn, float interval, bool paused) {
    return add(std::move(fn), nullptr, interval, paused, {}, false);
}

TimerId Scheduler::scheduleOnce(std::function<void()> fn, float delay) {
    return add(nullptr, std::move(fn), delay, false, {}, false);
}

TimerId Scheduler::schedule(std::function<void(float)> fn, float interval, bool paused,
                            std::weak_ptr<const void> owner) {
    return add(std::move(fn), nullptr, interval, paused, std::move(owner), true);
}

TimerId Scheduler::scheduleOnce(std::function<void()> fn, float delay, std::weak_ptr<const void> owner) {
    return add(nullptr, std::move(fn), delay, false, std::move(owner), true);
}

TimerId Scheduler::add(std::function<void(float)> repeatFn, std::function<void()> onceFn, float interval, bool paused,
                       std::weak_ptr<const void> owner, bool owned) {
    const bool once = static_cast<bool>(onceFn);
    if (!once && !repeatFn) {
        logWarning("Scheduler: a timer without a callback was not scheduled");
        return kNoTimer;
    }
    const void* key = nullptr;
    if (owned) {
        auto locked = owner.lock();
        if (!locked) return kNoTimer;  // the owner is already gone: nothing would ever fire
        key = locked.get();
    }
    auto t = std::make_unique<Timer>();
    t->id = m_nextId++;
    t->repeatFn = std::move(repeatFn);
    t->onceFn = std::move(onceFn);
    t->interval = sanitizedSpan(interval);
    t->due = m_now + t->interval;
    t->last = m_now;
    t->pausedAt = m_now;
    t->owner = std::move(owner);
    t->ownerKey = key;
    t->owned = owned;
    t->once = once;
    t->paused = paused;
    const TimerId id = t->id;
    m_timers.push_back(std::move(t));
    return id;
}

Scheduler::Timer* Scheduler::find(TimerId id) const {
    auto it = std::lower_bound(m_timers.begin(), m_timers.end(), id,
                               [](const std::unique_ptr<Timer>& t, TimerId v) { return t->id < v; });
    if (it == m_timers.end() || (*it)->id != id || (*it)->dead) return nullptr;
    return it->get();
}

void Scheduler::kill(Timer& t) {
    t.dead = true;
    m_hasDead = true;
}

void Scheduler::compact() {
    if (!m_hasDead || m_inUpdate) return;
    m_hasDead = false;
    std::vector<std::unique_ptr<Timer>> doomed;
    size_t w = 0;
    for (size_t r = 0; r < m_timers.size(); ++r) {
        if (m_timers[r]->dead)
            doomed.push_back(std::move(m_timers[r]));
        else
            m_timers[w++] = std::move(m_timers[r]);
    }
    m_timers.resize(w);
    // `doomed` dies here, after m_timers is whole again: destructors may call back in safely.
}

void Scheduler::unschedule(TimerId id) {
    if (Timer* t = find(id)) {
        kill(*t);
        compact();
    }
}

void Scheduler::unscheduleAllForOwner(const void* owner) {
    if (!owner) return;
    for (auto& t : m_timers)
        if (!t->dead && t->owned && t->ownerKey == owner) kill(*t);
    compact();
}

void Scheduler::unscheduleAll() {
    for (auto& t : m_timers)
        if (!t->dead) kill(*t);
    compact();
}

bool Scheduler::isScheduled(TimerId id) const {
    const Timer* t = find(id);
    return t && !t->ownerGone();
}

void Scheduler::pause(TimerId id) {
    Timer* t = find(id);
    if (!t || t->paused) return;
    t->paused = true;
    t->pausedAt = m_now;
}

void Scheduler::resume(TimerId id) {
    Timer* t = find(id);
    if (!t || !t->paused) return;
    const double shift = m_now - t->pausedAt;
    t->due += shift;
    t->last += shift;
    t->paused = false;
}

void Scheduler::pauseOwner(const void* owner) {
    if (!owner) return;
    for (auto& t : m_timers)
        if (!t->dead && t->owned && t->ownerKey == owner) pause(t->id);
}

void Scheduler::resumeOwner(const void* owner) {
    if (!owner) return;
    for (auto& t : m_timers)
        if (!t->dead && t->owned && t->ownerKey == owner) resume(t->id);
}

void Scheduler::setTimeScale(float scale) { m_timeScale = sanitizedSpan(scale); }

void Scheduler::update(float rawDt) {
    if (m_inUpdate) {
        logWarning("Scheduler: update called from inside a timer callback; ignored");
        return;
    }
    m_now += static_cast<double>(sanitizedSpan(rawDt)) * m_timeScale;

    // Only timers that exist now take part: whatever a callback schedules waits for a later update.
    m_due.clear();
    for (auto& t : m_timers) {
        if (t->dead || t->paused) continue;
        if (t->ownerGone()) {
            kill(*t);
            continue;
        }
        if (t->due <= m_now + kDueSlack) m_due.push_back(t.get());
    }
    std::sort(m_due.begin(), m_due.end(),
              [](const Timer* a, const Timer* b) { return a->due != b->due ? a->due < b->due : a->id < b->id; });

    struct Finish {
        Scheduler& s;
        ~Finish() {
            s.m_due.clear();
            s.m_inUpdate = false;
            s.compact();
        }
    } finish{*this};
    m_inUpdate = true;

    // Timers stay in m_timers (dead or not) until compact(), so these pointers hold throughout.
    for (Timer* t : m_due) {
        if (t->dead || t->paused) continue;
        // The owner lives through its own callback, as an action's target does through its step:
        // a callback that takes its node off the scene (or replaces the scene) may still use it.
        std::shared_ptr<const void> keep;
        if (t->owned) {
            keep = t->owner.lock();
            if (!keep) {
                kill(*t);
                continue;
            }
        }
        if (t->once) {
            kill(*t);  // gone before the call, so a throwing callback leaves no half-fired timer
            guardCallback("timer", t->onceFn);
        } else {
            const float dt = static_cast<float>(m_now - t->last);
            t->last = m_now;
            double next = t->due + t->interval;
            if (next <= m_now + kDueSlack) next = m_now + t->interval;
            t->due = next;
            guardCallback("timer", [&] { t->repeatFn(dt); });
        }
    }
}

void Scheduler::setDecoration(TimerId id, bool decoration) {
    if (Timer* t = find(id)) t->decoration = decoration;
}

double Scheduler::secondsUntilNextDue(bool withDecorations) const {
    double best = -1.0;
    for (const auto& t : m_timers) {
        if (t->dead || t->paused || t->ownerGone() || (t->decoration && !withDecorations)) continue;
        const double left = std::max(0.0, t->due - m_now);
        if (best < 0.0 || left < best) best = left;
    }
    return best;
}

size_t Scheduler::timerCount() const {
    return static_cast<size_t>(
        std::count_if(m_timers.begin(), m_timers.end(), [](const auto& t) { return !t->dead && !t->ownerGone(); }));
}

}  // namespace engine
