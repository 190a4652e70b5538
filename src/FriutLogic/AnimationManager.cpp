#include "AnimationManager.h"

#include "App.h"

#include "engine/Actions.h"
#include "engine/Log.h"

std::shared_ptr<AnimationManager> AnimationManager::getInstance() {
    return runInstance<AnimationManager>([](App& a) -> auto& { return a.animationManager(); },
                                         [] { return std::make_shared<AnimationManager>(); });
}

void AnimationManager::init(std::weak_ptr<TimeLineBoard> board) {
    m_board = std::move(board);
    // Steps built for the last board would hand over to this one; its delayed entries would
    // start nodes of a stage that is gone.
    m_timeLine.reset();
    m_curLen = 0;
    m_boardToken = std::make_shared<int>(0);
}

void AnimationManager::initTimeLine() {
    m_timeLine = TimeLine{};
    m_curLen = 0;
}

TimeLineStepPtr AnimationManager::addTimeNodeToTimeLine() {
    if (!m_timeLine) m_timeLine = TimeLine{};
    auto step = std::make_shared<TimeLineStep>();
    step->entries.push_back(TimeLineEntry{});  // the default entry: CALLBACK, so the step moves on at once
    m_timeLine->array.push_back(step);
    m_curLen = 1;
    return step;
}

TimeLineStepPtr AnimationManager::addTimeNodeToTimeLineWithNoCallBack() {
    TimeLineStepPtr step = addTimeNodeToTimeLine();
    step->entries.clear();
    return step;
}

TimeLineEntry AnimationManager::getTimeNode(std::shared_ptr<engine::Node> node, engine::ActionPtr motion, TimeLineArgs args) {
    TimeLineEntry e;
    e.aType = ACTANI;
    e.node = std::move(node);
    e.motion = std::move(motion);
    e.args = args;
    return e;
}

TimeLineEntry AnimationManager::getTimeNode(std::shared_ptr<TimeLineEffect> effect, std::string sequence, TimeLineArgs args) {
    TimeLineEntry e;
    e.aType = SEQANI;
    e.effect = std::move(effect);
    e.sequence = std::move(sequence);
    e.args = args;
    return e;
}

TimeLineEntry AnimationManager::getTimeNode(std::shared_ptr<engine::Node> node, TimeLineFunc func, TimeLineArgs args) {
    TimeLineEntry e;
    e.aType = FUNCANI;
    e.node = std::move(node);
    e.func = std::move(func);
    e.args = args;
    return e;
}

void AnimationManager::addActionToTimeNode(TimeLineEntry entry, const TimeLineStepPtr& step) {
    if (step) {
        step->entries.push_back(std::move(entry));
        return;
    }
    if (!m_timeLine || m_timeLine->array.empty()) {
        engine::logError("timeline: an entry was added before any step; dropped");
        return;
    }
    m_timeLine->array.back()->entries.push_back(std::move(entry));
}

void AnimationManager::playTimeLine() {
    if (!m_timeLine) {
        // Never built (a new board): a bomb or prop pass has nothing to show first.
        handOver();
        return;
    }
    if (m_curLen == 0) return;
    if (m_curLen > m_timeLine->len()) {
        handOver();
        return;
    }
    // Hold the step itself: an entry may move the timeline on and, through the board, start a
    // whole new pass (initTimeLine) before this loop has started the rest of the step.
    const TimeLineStepPtr step = m_timeLine->array[m_curLen - 1];
    for (size_t i = 0; i < step->entries.size(); ++i) startEntry(step->entries[i]);
}

void AnimationManager::callBacFunc() {
    if (!m_timeLine) {
        // Only a built pass moves on: a late effect of a board left mid-pass must not start the
        // new board's flights.
        engine::logWarning("timeline: a step end arrived with no pass built; ignored");
        return;
    }
    ++m_curLen;
    if (m_curLen <= m_timeLine->len()) {
        playTimeLine();
        return;
    }
    if (m_topLayerCounter) engine::logInfo("timeline played through; nodes on the top layer: ", m_topLayerCounter());
    handOver();
}

void AnimationManager::handOver() {
    if (const std::shared_ptr<TimeLineBoard> board = m_board.lock()) {
        board->GainFruitAnimation();
    } else {
        engine::logWarning("timeline: no board to hand over to");
    }
}

Schedulers AnimationManager::timers() const { return m_hasTimers ? m_timers : schedulers(); }

void AnimationManager::startEntry(TimeLineEntry& entry) {
    const float delay = entry.args.delay.value_or(0.f);
    const bool delayed = entry.args.delay.has_value() && delay > 0.f;
    switch (entry.aType) {
        case ACTANI: {
            if (!entry.node || !entry.motion) {
                engine::logError("timeline: a motion entry without node or motion; skipped");
                return;
            }
            entry.node->setVisible(true);
            engine::ActionPtr motion = std::move(entry.motion);  // the builder's hold ends here
            if (delayed) {
                auto timed = std::dynamic_pointer_cast<engine::FiniteTimeAction>(motion);
                if (timed) {
                    motion = engine::Sequence::create(engine::DelayTime::create(delay), timed);
                } else {
                    engine::logWarning("timeline: a delay on an endless motion is ignored");
                }
            }
            entry.node->runAction(motion);
            return;
        }
        case SEQANI: {
            if (!entry.effect) {
                engine::logError("timeline: a sequence entry without effect; skipped");
                return;
            }
            if (!delayed) {
                entry.effect->runSequence(entry.sequence);
                return;
            }
            // delayPlayAction: the effect is held weakly and the timer dies with the board.
            std::weak_ptr<TimeLineEffect> effect = entry.effect;
            timers().performWithDelay(
                delay,
                [effect](const int&, const std::string& name) {
                    if (auto e = effect.lock()) e->runSequence(name);
                },
                std::shared_ptr<const int>(m_boardToken), entry.sequence);
            return;
        }
        case CALLBACK:
            callBacFunc();
            return;
        case FUNCANI: {
            if (!entry.func) {
                engine::logError("timeline: a function entry without function; skipped");
                return;
            }
            const int count = entry.args.count.value_or(0);
            if (!delayed) {
                entry.func(entry.node, count);
                return;
            }
            timers().performWithDelay(
                delay,
                [func = entry.func, node = entry.node, count](const int&, int) { func(node, count); },
                std::shared_ptr<const int>(m_boardToken), 0);
            return;
        }
        default:
            engine::logError("timeline: unknown entry kind ", entry.aType, "; skipped");
            return;
    }
}
