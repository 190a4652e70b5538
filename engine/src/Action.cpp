/*
 * Turns the time that each step brings into progress from 0 to 1 and hands it to update. Starting
 * resets the progress, so an action can run again, and stopping clears the target. Both raise
 * m_generation, which lets a composite notice that a callback stopped or restarted it.
 */
#include "engine/Action.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {
// Negative or non-finite lengths are treated as "at once" rather than trusted.
float sanitizedDuration(float d) { return std::isfinite(d) && d > 0.f ? d : 0.f; }
}  // namespace

void Action::startWithTarget(Node* target) {
    m_target = target;
    ++m_generation;
}

void Action::stop() {
    m_target = nullptr;
    ++m_generation;
}

FiniteTimeAction::FiniteTimeAction(float duration) : m_duration(sanitizedDuration(duration)) {}

ActionInterval::ActionInterval(float duration) : FiniteTimeAction(duration) {}

void ActionInterval::startWithTarget(Node* target) {
    Action::startWithTarget(target);
    m_elapsed = 0.0;
    m_finished = false;
}

void ActionInterval::step(float dt) {
    if (m_finished) return;
    if (std::isfinite(dt) && dt > 0.f) m_elapsed += dt;
    const double d = m_duration;
    // The epsilon absorbs rounding in the summed frame times. A zero duration finishes here on the
    // first step, before the division below.
    if (m_elapsed + kTimeEpsilon >= d) {
        // Set before update, so a callback that restarts the action keeps the cleared flag.
        m_finished = true;
        update(1.f);
        return;
    }
    update(static_cast<float>(std::clamp(m_elapsed / d, 0.0, 1.0)));
}

bool ActionInterval::isDone() const { return m_finished; }

ActionInstant::ActionInstant() : FiniteTimeAction(0.f) {}

void ActionInstant::startWithTarget(Node* target) {
    Action::startWithTarget(target);
    m_done = false;
}

void ActionInstant::step(float) {
    if (m_done) return;
    m_done = true;
    update(1.f);
}

}  // namespace engine
