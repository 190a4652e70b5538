/*
 * Turns a progress value t from 0 to 1 into changes on a Node. startWithTarget() records where the
 * node stands, update(t) sets the value for that progress, and at t of 1 or more the exact end
 * value is written. Sequence, Spawn, Repeat and the eases hold other actions and translate their
 * own progress into the child's, starting, updating and stopping it in that order. RepeatForever
 * has no end, so it counts elapsed time itself in step(). Callbacks may stop or restart a running
 * composite, so the loops compare m_generation before and after a child's update and leave when it
 * changed.
 */
#include "engine/Actions.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "engine/Log.h"

namespace engine {

namespace {

// Tolerance in the composites' time comparisons: a child counts as finished when it is this close
// to its end, so rounding does not leave a sliver for the next frame.
constexpr double kEps = ActionInterval::kTimeEpsilon;
// Infinity minus any finite start time is still infinity, so every child left in a composite
// passes its "finished" test at t = 1.
constexpr double kForever = std::numeric_limits<double>::infinity();

// At t = 1 rounding may miss b slightly, which is why the updates below write the end value
// directly instead of going through here.
float lerp(float a, float b, float t) { return a + (b - a) * t; }

// Rounds to nearest and clamps before narrowing, so a t outside 0 to 1 cannot wrap the byte round.
// From 0 to 255 at t = 0.5 the value is 127.5, stored as 128.
uint8_t lerpByte(uint8_t a, uint8_t b, float t) {
    const float v = lerp(static_cast<float>(a), static_cast<float>(b), t);
    return static_cast<uint8_t>(std::clamp(std::lround(v), 0L, 255L));
}

// Lets the composites' loops use their children without null checks. The durations are summed or
// compared before this runs, so the helpers below still have to skip nulls themselves.
std::vector<FiniteTimeActionPtr> withoutNulls(std::vector<FiniteTimeActionPtr> actions, const char* kind) {
    const auto nulls = std::erase(actions, nullptr);
    if (nulls > 0) logError(kind, ": ", nulls, " null member(s) skipped");
    return actions;
}

// Adds up in double so that a long list of short actions does not gather float rounding; only the
// total is narrowed.
float sumOfDurations(const std::vector<FiniteTimeActionPtr>& actions) {
    double sum = 0.0;
    for (const auto& a : actions) {
        if (a) sum += a->getDuration();
    }
    return static_cast<float>(sum);
}

float longestDuration(const std::vector<FiniteTimeActionPtr>& actions) {
    float longest = 0.f;
    for (const auto& a : actions) {
        if (a) longest = std::max(longest, a->getDuration());
    }
    return longest;
}

float innerDuration(const FiniteTimeActionPtr& a) { return a ? a->getDuration() : 0.f; }

// The time a composite has reached for progress t; t = 1 means "everything is over", whatever
// rounding t × duration would give.
double timeAt(float t, float duration) { return t >= 1.f ? kForever : static_cast<double>(t) * duration; }

}  // namespace

// --- movement ------------------------------------------------------------------------------

MoveTo::MoveTo(float duration, Vec2 end) : ActionInterval(duration), m_end(end) {}
std::shared_ptr<MoveTo> MoveTo::create(float duration, Vec2 end) { return std::make_shared<MoveTo>(duration, end); }

// The target must not be null: its position is read at once. The start point is taken here and not
// at construction, so the move begins wherever the node is when its turn comes.
void MoveTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    m_start = target->getPosition();
}

void MoveTo::update(float t) {
    if (!m_target) return;
    if (t >= 1.f) {
        m_target->setPosition(m_end);
        return;
    }
    m_target->setPosition(lerp(m_start.x, m_end.x, t), lerp(m_start.y, m_end.y, t));
}

// The empty end point given to MoveTo is a placeholder that startWithTarget() replaces.
MoveBy::MoveBy(float duration, Vec2 delta) : MoveTo(duration, Vec2{}), m_delta(delta) {}
std::shared_ptr<MoveBy> MoveBy::create(float duration, Vec2 delta) { return std::make_shared<MoveBy>(duration, delta); }

void MoveBy::startWithTarget(Node* target) {
    MoveTo::startWithTarget(target);
    // Needs the m_start that MoveTo::startWithTarget() has just read. Being worked out at each
    // start, the move adds up when repeated: a delta of 10 run three times from 0 ends at 30.
    m_end = m_start + m_delta;
}

BezierTo::BezierTo(float duration, Vec2 control1, Vec2 control2, Vec2 end)
    : ActionInterval(duration), m_cfgC1(control1), m_cfgC2(control2), m_cfgEnd(end) {}

std::shared_ptr<BezierTo> BezierTo::create(float duration, Vec2 control1, Vec2 control2, Vec2 end) {
    return std::make_shared<BezierTo>(duration, control1, control2, end);
}

void BezierTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    m_start = target->getPosition();
    // The configured points stay untouched and the working ones are rebuilt at each start, so a
    // relative curve can run again without its offsets piling up. All three points are offsets
    // from the start, not from one another.
    const Vec2 base = m_relative ? m_start : Vec2{};
    m_c1 = base + m_cfgC1;
    m_c2 = base + m_cfgC2;
    m_end = base + m_cfgEnd;
}

void BezierTo::update(float t) {
    if (!m_target) return;
    if (t >= 1.f) {
        m_target->setPosition(m_end);
        return;
    }
    // Weights of a cubic Bezier curve. They add up to 1 for any t: at t = 0.5 they are 0.125,
    // 0.375, 0.375 and 0.125.
    const float u = 1.f - t;
    const float w0 = u * u * u;
    const float w1 = 3.f * u * u * t;
    const float w2 = 3.f * u * t * t;
    const float w3 = t * t * t;
    m_target->setPosition(w0 * m_start.x + w1 * m_c1.x + w2 * m_c2.x + w3 * m_end.x,
                          w0 * m_start.y + w1 * m_c1.y + w2 * m_c2.y + w3 * m_end.y);
}

BezierBy::BezierBy(float duration, Vec2 control1, Vec2 control2, Vec2 end)
    : BezierTo(duration, control1, control2, end) {
    // Read by BezierTo::startWithTarget(), so it has to be set before the action first starts.
    m_relative = true;
}

std::shared_ptr<BezierBy> BezierBy::create(float duration, Vec2 control1, Vec2 control2, Vec2 end) {
    return std::make_shared<BezierBy>(duration, control1, control2, end);
}

// --- scale and rotation ----------------------------------------------------------------------

ScaleTo::ScaleTo(float duration, float sx, float sy) : ActionInterval(duration), m_endX(sx), m_endY(sy) {}
std::shared_ptr<ScaleTo> ScaleTo::create(float duration, float s) { return std::make_shared<ScaleTo>(duration, s, s); }
std::shared_ptr<ScaleTo> ScaleTo::create(float duration, float sx, float sy) {
    return std::make_shared<ScaleTo>(duration, sx, sy);
}

void ScaleTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    m_startX = target->getScaleX();
    m_startY = target->getScaleY();
}

void ScaleTo::update(float t) {
    if (!m_target) return;
    if (t >= 1.f) {
        m_target->setScale(m_endX, m_endY);
        return;
    }
    m_target->setScale(lerp(m_startX, m_endX, t), lerp(m_startY, m_endY, t));
}

// The 1, 1 end scale is a placeholder until startWithTarget() multiplies the node's scale by the
// factors.
ScaleBy::ScaleBy(float duration, float fx, float fy) : ScaleTo(duration, 1.f, 1.f), m_factorX(fx), m_factorY(fy) {}
std::shared_ptr<ScaleBy> ScaleBy::create(float duration, float f) { return std::make_shared<ScaleBy>(duration, f, f); }
std::shared_ptr<ScaleBy> ScaleBy::create(float duration, float fx, float fy) {
    return std::make_shared<ScaleBy>(duration, fx, fy);
}

void ScaleBy::startWithTarget(Node* target) {
    ScaleTo::startWithTarget(target);
    // The factors apply to the scale at the start of each run: a factor of 1.5 takes 2 to 3, and a
    // second run takes 3 to 4.5.
    m_endX = m_startX * m_factorX;
    m_endY = m_startY * m_factorY;
}

RotateTo::RotateTo(float duration, float degrees) : ActionInterval(duration), m_end(degrees) {}
std::shared_ptr<RotateTo> RotateTo::create(float duration, float degrees) {
    return std::make_shared<RotateTo>(duration, degrees);
}

void RotateTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    m_start = target->getRotation();
    // The short way round: the turn is at most half a circle either way.
    float diff = std::fmod(m_end - m_start, 360.f);
    // fmod keeps the sign and leaves a value between -360 and 360, so one correction is enough.
    // From 350 to 10 the difference is -340, which becomes +20.
    if (diff > 180.f) diff -= 360.f;
    if (diff < -180.f) diff += 360.f;
    m_diff = diff;
}

void RotateTo::update(float t) {
    if (!m_target) return;
    // The turn may finish a whole circle away from m_end, such as 370 for an end of 10. The last
    // update stores m_end itself, which looks the same and keeps the angle as configured.
    m_target->setRotation(t >= 1.f ? m_end : m_start + m_diff * t);
}

RotateBy::RotateBy(float duration, float degrees) : ActionInterval(duration), m_delta(degrees) {}
std::shared_ptr<RotateBy> RotateBy::create(float duration, float degrees) {
    return std::make_shared<RotateBy>(duration, degrees);
}

void RotateBy::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    m_start = target->getRotation();
}

// No shortening here, unlike RotateTo: a delta of 720 makes two full turns.
void RotateBy::update(float t) {
    if (!m_target) return;
    m_target->setRotation(t >= 1.f ? m_start + m_delta : m_start + m_delta * t);
}

// --- look ------------------------------------------------------------------------------------

FadeTo::FadeTo(float duration, uint8_t opacity) : ActionInterval(duration), m_end(opacity) {}
std::shared_ptr<FadeTo> FadeTo::create(float duration, uint8_t opacity) {
    return std::make_shared<FadeTo>(duration, opacity);
}

void FadeTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    m_start = target->getOpacity();
}

void FadeTo::update(float t) {
    if (!m_target) return;
    m_target->setOpacity(t >= 1.f ? m_end : lerpByte(m_start, m_end, t));
}

// Fades from whatever opacity the node has at the start, not from 0; a node already at 255 shows
// no change.
FadeIn::FadeIn(float duration) : FadeTo(duration, 255) {}
std::shared_ptr<FadeIn> FadeIn::create(float duration) { return std::make_shared<FadeIn>(duration); }

FadeOut::FadeOut(float duration) : FadeTo(duration, 0) {}
std::shared_ptr<FadeOut> FadeOut::create(float duration) { return std::make_shared<FadeOut>(duration); }

TintTo::TintTo(float duration, Color3B color) : ActionInterval(duration), m_end(color) {}
std::shared_ptr<TintTo> TintTo::create(float duration, Color3B color) {
    return std::make_shared<TintTo>(duration, color);
}

void TintTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    m_start = target->getColor();
}

void TintTo::update(float t) {
    if (!m_target) return;
    if (t >= 1.f) {
        m_target->setColor(m_end);
        return;
    }
    m_target->setColor(
        Color3B{lerpByte(m_start.r, m_end.r, t), lerpByte(m_start.g, m_end.g, t), lerpByte(m_start.b, m_end.b, t)});
}

ProgressFunc::ProgressFunc(float duration, std::function<void(float)> fn)
    : ActionInterval(duration), m_fn(std::move(fn)) {}

std::shared_ptr<ProgressFunc> ProgressFunc::create(float duration, std::function<void(float)> fn) {
    return std::make_shared<ProgressFunc>(duration, std::move(fn));
}

// Does not look at m_target, so the function may be called without a node. It never receives a
// value outside 0 to 1.
void ProgressFunc::update(float t) {
    if (m_fn) m_fn(std::clamp(t, 0.f, 1.f));
}

// Within a Sequence, its duration pushes back the start of whatever follows.
DelayTime::DelayTime(float duration) : ActionInterval(duration) {}
std::shared_ptr<DelayTime> DelayTime::create(float duration) { return std::make_shared<DelayTime>(duration); }

// --- instants --------------------------------------------------------------------------------

CallFunc::CallFunc(std::function<void()> fn) : m_fn(std::move(fn)) {}
std::shared_ptr<CallFunc> CallFunc::create(std::function<void()> fn) { return std::make_shared<CallFunc>(std::move(fn)); }

// The function may stop or restart the composite that is calling it, the case the m_generation
// checks in the loops below are for.
void CallFunc::update(float) {
    if (m_fn) m_fn();
}

std::shared_ptr<RemoveSelf> RemoveSelf::create() { return std::make_shared<RemoveSelf>(); }

void RemoveSelf::update(float) {
    if (m_target) m_target->removeFromParent(true);
}

std::shared_ptr<Show> Show::create() { return std::make_shared<Show>(); }

void Show::update(float) {
    if (m_target) m_target->setVisible(true);
}

std::shared_ptr<Hide> Hide::create() { return std::make_shared<Hide>(); }

void Hide::update(float) {
    if (m_target) m_target->setVisible(false);
}

// --- sequence --------------------------------------------------------------------------------

Sequence::Sequence(std::vector<FiniteTimeActionPtr> actions)
    : ActionInterval(sumOfDurations(actions)), m_actions(withoutNulls(std::move(actions), "Sequence")) {
    // m_ends[i] is the time at which child i ends, counted from the start of the sequence.
    // Durations 1, 2, 0 and 1 give 1, 3, 3 and 4.
    double end = 0.0;
    m_ends.reserve(m_actions.size());
    for (const auto& a : m_actions) {
        end += a->getDuration();
        m_ends.push_back(end);
    }
}

std::shared_ptr<Sequence> Sequence::create(std::vector<FiniteTimeActionPtr> actions) {
    return std::make_shared<Sequence>(std::move(actions));
}

void Sequence::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    // No child is started yet. Each is started when its turn comes in update(), so it reads the
    // node as the child before it left it.
    m_current = 0;
    m_currentStarted = false;
}

// One call may finish several children and start the next, so a long frame skips none. With
// durations 1 and 3, update(0.5) means time 2: the first child gets its update(1.f) and stop(),
// then the second starts and gets 1/3. Once m_current reaches the end, further calls do nothing.
void Sequence::update(float t) {
    if (!m_target) return;
    const double time = timeAt(t, m_duration);
    while (m_current < m_actions.size()) {
        const FiniteTimeActionPtr& a = m_actions[m_current];
        const double start = m_current == 0 ? 0.0 : m_ends[m_current - 1];
        if (!m_currentStarted) {
            a->startWithTarget(m_target);
            m_currentStarted = true;
        }
        const double d = a->getDuration();
        const double local = time - start;
        // Read before the child runs. If it differs afterwards, m_current and m_currentStarted
        // belong to another run or to none, and advancing them would corrupt that state.
        const unsigned gen = m_generation;
        // The zero test comes first so that instants finish on reaching their turn, and so that
        // the division below never has a zero d.
        if (d <= 0.0 || local + kEps >= d) {
            a->update(1.f);
            if (gen != m_generation) return;  // a callback stopped or restarted the sequence
            a->stop();
            m_currentStarted = false;
            ++m_current;
            continue;
        }
        // local can be slightly negative, because the previous child may have finished up to kEps
        // early; the clamp turns that into 0.
        a->update(static_cast<float>(std::clamp(local / d, 0.0, 1.0)));
        return;
    }
}

void Sequence::stop() {
    // Only the child in progress needs stopping: earlier ones were stopped as they finished and
    // later ones were never started.
    if (m_currentStarted && m_current < m_actions.size()) m_actions[m_current]->stop();
    m_currentStarted = false;
    ActionInterval::stop();
}

// --- spawn -----------------------------------------------------------------------------------

Spawn::Spawn(std::vector<FiniteTimeActionPtr> actions)
    : ActionInterval(longestDuration(actions)), m_actions(withoutNulls(std::move(actions), "Spawn")) {
    // Everything counts as finished until a start, so a stop() before then touches no child.
    m_finished.assign(m_actions.size(), 1);
}

std::shared_ptr<Spawn> Spawn::create(std::vector<FiniteTimeActionPtr> actions) {
    return std::make_shared<Spawn>(std::move(actions));
}

void Spawn::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    // All children start together and so read the node's state before any of them has changed it.
    for (size_t i = 0; i < m_actions.size(); ++i) {
        m_actions[i]->startWithTarget(target);
        m_finished[i] = 0;
    }
}

// Each child runs on its own duration against the shared time. With children of 1 and 4,
// update(0.5) is time 2: the first ends and is stopped, the second gets 0.5. Finished children are
// skipped from then on.
void Spawn::update(float t) {
    if (!m_target) return;
    const double time = timeAt(t, m_duration);
    for (size_t i = 0; i < m_actions.size(); ++i) {
        if (m_finished[i]) continue;
        const FiniteTimeActionPtr& a = m_actions[i];
        const double d = a->getDuration();
        const unsigned gen = m_generation;
        if (d <= 0.0 || time + kEps >= d) {
            m_finished[i] = 1;
            a->update(1.f);
            if (gen != m_generation) return;
            a->stop();
        } else {
            a->update(static_cast<float>(std::clamp(time / d, 0.0, 1.0)));
            if (gen != m_generation) return;
        }
    }
}

void Spawn::stop() {
    for (size_t i = 0; i < m_actions.size(); ++i) {
        if (!m_finished[i]) {
            m_finished[i] = 1;
            m_actions[i]->stop();
        }
    }
    ActionInterval::stop();
}

// --- repeat ----------------------------------------------------------------------------------

Repeat::Repeat(FiniteTimeActionPtr action, unsigned times)
    : ActionInterval(static_cast<float>(static_cast<double>(innerDuration(action)) * (action ? times : 0u))),
      m_inner(std::move(action)),
      m_times(m_inner ? times : 0u) {
    // Without an inner action both the duration and m_times are 0, so the loops never reach
    // m_inner.
    if (!m_inner) logError("Repeat: no action to repeat");
}

std::shared_ptr<Repeat> Repeat::create(FiniteTimeActionPtr action, unsigned times) {
    return std::make_shared<Repeat>(std::move(action), times);
}

void Repeat::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    m_done = 0;
    m_innerRunning = false;
    if (m_times > 0) {
        m_inner->startWithTarget(target);
        m_innerRunning = true;
    }
}

// m_done repetitions of length d lie behind the current one. With an inner duration of 0.5 run 4
// times, update(0.6) is time 1.2: two repetitions finish and the third gets 0.2 / 0.5 = 0.4. An
// inner action of zero length runs all its repetitions in a single call.
void Repeat::update(float t) {
    if (!m_target) return;
    const double time = timeAt(t, m_duration);
    const double d = m_inner ? m_inner->getDuration() : 0.0;
    while (m_done < m_times) {
        // Restarting the inner action makes it read the node afresh. This happens only while
        // repetitions remain, so none is started after the last.
        if (!m_innerRunning) {
            m_inner->startWithTarget(m_target);
            m_innerRunning = true;
        }
        const double local = time - d * m_done;
        const unsigned gen = m_generation;
        if (d <= 0.0 || local + kEps >= d) {
            m_inner->update(1.f);
            if (gen != m_generation) return;
            m_inner->stop();
            m_innerRunning = false;
            ++m_done;
            continue;
        }
        m_inner->update(static_cast<float>(std::clamp(local / d, 0.0, 1.0)));
        return;
    }
}

void Repeat::stop() {
    if (m_innerRunning) m_inner->stop();
    m_innerRunning = false;
    ActionInterval::stop();
}

RepeatForever::RepeatForever(FiniteTimeActionPtr action) : m_inner(std::move(action)) {
    if (!m_inner) logError("RepeatForever: no action to repeat");
    setDecoration(true);  // nothing can wait for its end
}

std::shared_ptr<RepeatForever> RepeatForever::create(FiniteTimeActionPtr action) {
    return std::make_shared<RepeatForever>(std::move(action));
}

void RepeatForever::startWithTarget(Node* target) {
    Action::startWithTarget(target);
    m_elapsed = 0.0;
    m_innerRunning = false;
    if (m_inner) {
        m_inner->startWithTarget(target);
        m_innerRunning = true;
    }
}

// m_elapsed is the time into the current repetition. With d = 0.5 and 0.4 already elapsed, a dt of
// 0.8 makes 1.2: two repetitions finish and the third is shown at 0.2 / 0.5 = 0.4.
void RepeatForever::step(float dt) {
    if (!m_target || !m_inner) return;
    // A NaN or infinite dt would stay in m_elapsed for good, so such a step adds no time; nor does
    // a negative one.
    if (std::isfinite(dt) && dt > 0.f) m_elapsed += dt;
    const double d = m_inner->getDuration();
    // A long frame may finish several repetitions; past this many the rest are skipped rather
    // than run in a burst (and an instant inner action runs once per step).
    constexpr int kMaxPerStep = 100;
    // An inner action no longer than kEps would pass the finished test on every turn of the loop,
    // so it is treated as an instant.
    const int limit = d <= kEps ? 1 : kMaxPerStep;
    for (int n = 0;; ++n) {
        if (!m_innerRunning) {
            m_inner->startWithTarget(m_target);
            m_innerRunning = true;
        }
        const unsigned gen = m_generation;
        if (n >= limit) {
            // Dropping whole repetitions keeps the phase. With d = 0.5 and 60.2 elapsed, 100
            // repetitions use up 50 and fmod leaves 0.2 of the remaining 10.2. The inner action
            // has already been restarted above, ready for the next step.
            m_elapsed = d <= kEps ? 0.0 : std::fmod(m_elapsed, d);
            if (d > kEps) m_inner->update(static_cast<float>(m_elapsed / d));
            return;
        }
        if (d <= kEps || m_elapsed + kEps >= d) {
            m_inner->update(1.f);
            if (gen != m_generation) return;
            m_inner->stop();
            m_innerRunning = false;
            // The remainder carries over so that no time is lost between repetitions; max() covers
            // a finish that came up to kEps early.
            m_elapsed = std::max(0.0, m_elapsed - d);
            continue;
        }
        m_inner->update(static_cast<float>(m_elapsed / d));
        return;
    }
}

void RepeatForever::stop() {
    if (m_innerRunning && m_inner) m_inner->stop();
    m_innerRunning = false;
    Action::stop();
}

// --- eases -----------------------------------------------------------------------------------

ActionEase::ActionEase(FiniteTimeActionPtr action, float rate)
    : ActionInterval(innerDuration(action)), m_inner(std::move(action)), m_rate(rate) {
    if (!m_inner) logError("ease: no action to ease");
    // Catches NaN and infinity as well as zero and negative rates. A rate of 1 leaves the progress
    // linear in all three eases.
    if (!(std::isfinite(m_rate) && m_rate > 0.f)) {
        logWarning("ease: rate ", rate, " is not positive; using 1");
        m_rate = 1.f;
    }
}

void ActionEase::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    if (m_inner) m_inner->startWithTarget(target);
}

void ActionEase::update(float t) {
    if (!m_target || !m_inner) return;
    // The end bypasses the curve so that the inner action sees exactly 1 and sets its end value.
    // The clamp keeps the base of pow() from going negative, which gives NaN for a fractional
    // rate.
    m_inner->update(t >= 1.f ? 1.f : ease(std::clamp(t, 0.f, 1.f)));
}

void ActionEase::stop() {
    // An inner action without a target is not running and is left alone.
    if (m_inner && m_inner->getTarget()) m_inner->stop();
    ActionInterval::stop();
}

std::shared_ptr<EaseIn> EaseIn::create(FiniteTimeActionPtr action, float rate) {
    return std::make_shared<EaseIn>(std::move(action), rate);
}
// Slow at first for rates above 1: with rate 2, t = 0.5 gives 0.25.
float EaseIn::ease(float t) const { return std::pow(t, m_rate); }

std::shared_ptr<EaseOut> EaseOut::create(FiniteTimeActionPtr action, float rate) {
    return std::make_shared<EaseOut>(std::move(action), rate);
}
// EaseIn mirrored, so it slows towards the end: with rate 2, t = 0.5 gives 0.75.
float EaseOut::ease(float t) const { return 1.f - std::pow(1.f - t, m_rate); }

std::shared_ptr<EaseInOut> EaseInOut::create(FiniteTimeActionPtr action, float rate) {
    return std::make_shared<EaseInOut>(std::move(action), rate);
}
float EaseInOut::ease(float t) const {
    // Each half is a power curve squeezed into half the range, and both give 0.5 at the middle, so
    // there is no jump. With rate 2, t = 0.25 gives 0.125 and t = 0.75 gives 0.875.
    if (t < 0.5f) return 0.5f * std::pow(2.f * t, m_rate);
    return 1.f - 0.5f * std::pow(2.f * (1.f - t), m_rate);
}

}  // namespace engine
