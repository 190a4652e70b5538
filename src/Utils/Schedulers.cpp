#include "Schedulers.h"

#include <cmath>
#include <memory>

#include "Logging.h"
#include "engine/Director.h"
#include "engine/Log.h"

engine::TimerId Schedulers::enterFrame(std::function<void(float)> fn, bool paused) const {
    return schedule(std::move(fn), 0.f, paused);
}

engine::TimerId Schedulers::schedule(std::function<void(float)> fn, float interval, bool paused) const {
    if (!m_scheduler) return engine::kNoTimer;
    return m_scheduler->schedule(std::move(fn), interval, paused);
}

void Schedulers::unschedule(engine::TimerId id) const {
    if (m_scheduler) m_scheduler->unschedule(id);
}

engine::TimerId Schedulers::performWithDelay(float delay, std::function<void()> fn) const {
    if (std::isnan(delay)) {
        // Silent unless debugging; the engine treats a NaN span as 0.
        GF_trace("time need be number");
        GF_dump(SaveValue(static_cast<double>(delay)), "time not be numer");
    }
    if (!m_scheduler) return engine::kNoTimer;
    // A repeating timer stopped before its first call does its work: stopping first means a
    // callback that throws can never fire a second time.
    auto id = std::make_shared<engine::TimerId>(engine::kNoTimer);
    engine::Scheduler* scheduler = m_scheduler;
    *id = scheduler->schedule(
        [scheduler, id, fn = std::move(fn)](float) {
            scheduler->unschedule(*id);
            if (fn) fn();
        },
        delay, false);
    return *id;
}

Schedulers schedulers() {
    if (engine::Director* director = engine::Director::current()) return Schedulers(&director->scheduler());
    static bool warned = false;
    if (!warned) {
        warned = true;
        engine::logWarning("schedulers: no director is running, timers do nothing");
    }
    return Schedulers(nullptr);
}
