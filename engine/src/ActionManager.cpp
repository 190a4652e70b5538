#include "engine/ActionManager.h"

#include <algorithm>
#include <utility>

#include "engine/Action.h"
#include "engine/CallbackGuard.h"
#include "engine/Director.h"
#include "engine/Log.h"
#include "engine/Node.h"
#include "engine/Scheduler.h"

namespace engine {

namespace {

// Every live manager, so a node being destroyed can drop its actions without asking the director
// (which may itself be halfway through tearing its members down).
std::vector<ActionManager*>& liveManagers() {
    static std::vector<ActionManager*> managers;
    return managers;
}

}  // namespace

ActionManager::ActionManager() { liveManagers().push_back(this); }

ActionManager::~ActionManager() {
    auto& live = liveManagers();
    live.erase(std::remove(live.begin(), live.end(), this), live.end());
    // Destroying the actions may destroy nodes their callbacks hold; those find no manager here.
    std::vector<Entry> entries = std::move(m_entries);
    m_entries.clear();
    for (auto& e : entries) {
        if (!e.dead) {
            e.action->m_registered = false;
            e.action->stop();
        }
    }
}

void ActionManager::forgetTarget(const Node* target) {
    auto& managers = liveManagers();
    // By index: compacting destroys actions, and that could in principle make or drop a manager.
    for (size_t i = 0; i < managers.size(); ++i) {
        ActionManager* m = managers[i];
        bool any = false;
        for (auto& e : m->m_entries) {
            if (!e.dead && e.key == target) {
                m->kill(e, true);
                any = true;
            }
        }
        if (any) m->compact();
    }
}

double ActionManager::clockNow() const {
    Director* d = Director::current();
    if (!d || &d->actionManager() != this) return -1.0;
    return d->scheduler().now();
}

bool ActionManager::matches(const Entry& e, const Node* target) const {
    // A destroyed node's address can be reused by a new one: the weak reference tells them apart.
    return !e.dead && e.key == target && !e.target.expired();
}

void ActionManager::kill(Entry& e, bool callStop) {
    if (e.dead) return;
    e.dead = true;
    m_hasDead = true;
    e.action->m_registered = false;
    if (callStop) e.action->stop();
}

void ActionManager::compact() {
    if (m_updating > 0 || !m_hasDead) return;
    m_hasDead = false;
    std::vector<ActionPtr> graveyard;
    for (auto& e : m_entries) {
        if (e.dead) graveyard.push_back(std::move(e.action));
    }
    std::erase_if(m_entries, [](const Entry& e) { return e.dead; });
    // graveyard dies here, after m_entries is whole again.
}

bool ActionManager::addAction(const ActionPtr& action, Node* target, bool paused) {
    if (!action) {
        logError("ActionManager: a null action was not started");
        return false;
    }
    if (!target) {
        logError("ActionManager: an action without a target was not started");
        return false;
    }
    if (action->m_registered) {
        logError("ActionManager: the action is already running; make a new one for another run");
        return false;
    }
    std::weak_ptr<Node> weak = target->weak_from_this();
    if (weak.expired()) {
        logError("ActionManager: the target is not owned by a shared_ptr; the action was not started");
        return false;
    }
    action->m_registered = true;
    target->m_hadActions = true;
    Entry e;
    e.action = action;
    e.target = std::move(weak);
    e.key = target;
    e.startedAt = clockNow();
    e.paused = paused;
    m_entries.push_back(std::move(e));
    action->startWithTarget(target);
    return true;
}

void ActionManager::removeAction(const Action* action) {
    if (!action) return;
    for (auto& e : m_entries) {
        if (!e.dead && e.action.get() == action) {
            kill(e, true);
            break;
        }
    }
    compact();
}

void ActionManager::removeAllActionsFromTarget(const Node* target) {
    if (!target) return;
    for (auto& e : m_entries) {
        if (matches(e, target)) kill(e, true);
    }
    compact();
}

void ActionManager::removeActionByTag(int tag, const Node* target) {
    if (!target) return;
    for (auto& e : m_entries) {
        if (matches(e, target) && e.action->getTag() == tag) {
            kill(e, true);
            break;
        }
    }
    compact();
}

void ActionManager::removeAllActions() {
    for (auto& e : m_entries) kill(e, true);
    compact();
}

Action* ActionManager::getActionByTag(int tag, const Node* target) const {
    for (const auto& e : m_entries) {
        if (matches(e, target) && e.action->getTag() == tag) return e.action.get();
    }
    return nullptr;
}

size_t ActionManager::numberOfRunningActionsInTarget(const Node* target) const {
    return static_cast<size_t>(
        std::count_if(m_entries.begin(), m_entries.end(), [&](const Entry& e) { return matches(e, target); }));
}

void ActionManager::pauseTarget(const Node* target) {
    for (auto& e : m_entries) {
        if (matches(e, target)) e.paused = true;
    }
}

void ActionManager::resumeTarget(const Node* target) {
    for (auto& e : m_entries) {
        if (matches(e, target)) e.paused = false;
    }
}

void ActionManager::update(float dt) {
    if (m_updating > 0) {
        logWarning("ActionManager: update called from inside an action; ignored");
        return;
    }
    const double now = clockNow();
    // When the scheduler has moved on this frame, actions its timers started carry this frame's
    // time as their start: they are stepped from the next frame on, as if started between frames.
    const bool clockMoved = now >= 0.0 && now > m_lastPassTime;

    struct Finish {
        ActionManager& m;
        double now;
        ~Finish() {
            if (now >= 0.0) m.m_lastPassTime = now;
            --m.m_updating;
            m.compact();
        }
    } finish{*this, now};
    ++m_updating;

    // Only actions that exist now take part: what a callback starts waits for the next update.
    const size_t count = m_entries.size();
    for (size_t i = 0; i < count; ++i) {
        {
            const Entry& e = m_entries[i];
            if (e.dead || e.paused) continue;
            if (clockMoved && e.startedAt >= now) continue;
        }
        const std::shared_ptr<Node> target = m_entries[i].target.lock();  // alive through the step
        if (!target) {
            kill(m_entries[i], true);
            continue;
        }
        const ActionPtr action = m_entries[i].action;
        try {
            action->step(dt);
        } catch (...) {
            // An action cut off halfway is in no state to go on; the other actions still step.
            kill(m_entries[i], true);
            reportCallbackError("action");
            continue;
        }
        Entry& after = m_entries[i];  // callbacks may have grown the vector
        if (!after.dead && action->isDone()) kill(after, true);
    }
}

size_t ActionManager::activeCount(bool withDecorations) const {
    return static_cast<size_t>(std::count_if(m_entries.begin(), m_entries.end(), [withDecorations](const Entry& e) {
        return !e.dead && !e.paused && !e.target.expired() && (withDecorations || !e.action->isDecoration());
    }));
}

size_t ActionManager::size() const {
    return static_cast<size_t>(
        std::count_if(m_entries.begin(), m_entries.end(), [](const Entry& e) { return !e.dead; }));
}

}  // namespace engine
