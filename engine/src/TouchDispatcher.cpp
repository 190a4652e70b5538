/*
 * Offers touches and wheel turns to listeners in priority order and remembers which listeners
 * claimed each touch, so that its later moves and its end go to those alone. Every dispatch runs
 * inside a DispatchScope. While one is open, added listeners wait in a pending list, and removals
 * and priority changes are marked on the entries. When the outermost scope closes, applyPending
 * carries them out, so handlers may register, remove or reorder listeners without disturbing the
 * walk that called them.
 */
#include "engine/TouchDispatcher.h"

#include <algorithm>

#include "engine/CallbackGuard.h"
#include "engine/Log.h"
#include "engine/Node.h"

namespace engine {

// One registration, shared by the served list and by the claims on touches. A mark set here is
// therefore seen by both at once. The node is held weakly, so registering a listener doesn't keep
// its node alive.
struct TouchDispatcher::Entry {
    TouchListenerPtr listener;
    std::weak_ptr<Node> node;
    // Compared by address only, never followed. It still identifies the node inside the node's own
    // destructor, when the weak pointer can no longer be locked.
    const Node* nodeKey = nullptr;
    int priority = 0;
    uint64_t order = 0;  // registration order; later registered is served first on a tie
    bool removed = false;
    bool hasNewPriority = false;
    int newPriority = 0;

    // Covers both an explicit removal and a node that has died without one.
    bool gone() const { return removed || node.expired(); }
};

// Scopes nest: a handler may start another dispatch, and touchBegan itself calls finishTouch. Only
// the outermost scope counts as a new dispatch and applies pending changes, because an outer loop
// may still be walking the list.
struct TouchDispatcher::DispatchScope {
    TouchDispatcher& d;
    explicit DispatchScope(TouchDispatcher& dispatcher) : d(dispatcher) {
        if (d.m_dispatchDepth++ == 0) ++d.m_dispatches;
    }
    ~DispatchScope() {
        // Also on the way out of a throwing callback, so the dispatcher stays usable.
        if (--d.m_dispatchDepth == 0 && (d.m_dirty || !d.m_pendingAdds.empty())) d.applyPending();
    }
    DispatchScope(const DispatchScope&) = delete;
    DispatchScope& operator=(const DispatchScope&) = delete;
};

// Lower priority numbers come first: -1 is served before 0. On a tie the later registration wins,
// so order 7 comes before order 3.
bool TouchDispatcher::servedBefore(const EntryPtr& a, const EntryPtr& b) {
    if (a->priority != b->priority) return a->priority < b->priority;
    return a->order > b->order;
}

TouchDispatcher::TouchDispatcher() = default;

TouchDispatcher::~TouchDispatcher() {
    // Listener callbacks may hold nodes whose destructors call back in: let them find it empty.
    auto entries = std::move(m_entries);
    auto pending = std::move(m_pendingAdds);
    auto claims = std::move(m_claims);
    m_entries.clear();
    m_pendingAdds.clear();
    m_claims.clear();
}

void TouchDispatcher::insertSorted(const EntryPtr& e) {
    // A new entry has the highest order so far, so it lands ahead of the entries with its own
    // priority.
    m_entries.insert(std::upper_bound(m_entries.begin(), m_entries.end(), e, servedBefore), e);
}

void TouchDispatcher::addListener(const TouchListenerPtr& listener, const std::shared_ptr<Node>& node, int priority) {
    if (!listener || !node) {
        logWarning("TouchDispatcher: a listener needs both a listener and a node; ignored");
        return;
    }
    // Entries that are gone don't count, so a listener can be registered again right after its
    // removal, even within the same dispatch.
    auto sameListener = [&](const EntryPtr& e) { return !e->gone() && e->listener == listener; };
    if (std::any_of(m_entries.begin(), m_entries.end(), sameListener) ||
        std::any_of(m_pendingAdds.begin(), m_pendingAdds.end(), sameListener)) {
        logWarning("TouchDispatcher: listener registered twice; the first registration stays");
        return;
    }
    auto e = std::make_shared<Entry>();
    e->listener = listener;
    e->node = node;
    e->nodeKey = node.get();
    e->priority = priority;
    e->order = m_nextOrder++;
    if (isDispatching())
        m_pendingAdds.push_back(std::move(e));
    else
        insertSorted(e);
}

void TouchDispatcher::removeListener(const TouchListener* listener) {
    if (!listener) return;
    for (auto* list : {&m_entries, &m_pendingAdds})
        for (auto& e : *list)
            if (!e->removed && e->listener.get() == listener) {
                // Marked rather than erased, so the indexes of a running walk stay valid. Claims
                // share the entry, so a removed listener also gets no further moves, end or cancel
                // for touches it holds.
                e->removed = true;
                m_dirty = true;
            }
    if (!isDispatching() && m_dirty) applyPending();
}

void TouchDispatcher::removeListenersForNode(const Node* node) {
    if (!node) return;
    for (auto* list : {&m_entries, &m_pendingAdds})
        for (auto& e : *list)
            if (!e->removed && e->nodeKey == node) {
                e->removed = true;
                m_dirty = true;
            }
    if (!isDispatching() && m_dirty) applyPending();
}

void TouchDispatcher::setPriority(const TouchListener* listener, int priority) {
    for (auto& e : m_pendingAdds)
        if (!e->removed && e->listener.get() == listener) {
            e->priority = priority;  // not in the served list yet: it is placed when it joins
            return;
        }
    for (auto& e : m_entries)
        if (!e->removed && e->listener.get() == listener) {
            // The current priority stays in force until applyPending, since changing it now would
            // leave the list unsorted during a dispatch.
            e->hasNewPriority = true;
            e->newPriority = priority;
            m_dirty = true;
            break;
        }
    if (!isDispatching() && m_dirty) applyPending();
}

// Waiting additions are included, so the count is right inside a handler too.
size_t TouchDispatcher::listenerCount() const {
    auto live = [](const EntryPtr& e) { return !e->gone(); };
    return static_cast<size_t>(std::count_if(m_entries.begin(), m_entries.end(), live) +
                               std::count_if(m_pendingAdds.begin(), m_pendingAdds.end(), live));
}

void TouchDispatcher::applyPending() {
    // Dropped entries die last, after every list is consistent: a listener's captures may hold
    // a node whose destructor calls back into this dispatcher.
    std::vector<EntryPtr> graveyard;
    bool resort = false;
    // Compacts in place: r reads each entry and w marks the next slot to keep. With A, B, C and B
    // gone, C moves to slot 1 and the list is cut to 2.
    size_t w = 0;
    for (size_t r = 0; r < m_entries.size(); ++r) {
        EntryPtr& e = m_entries[r];
        if (e->gone()) {
            graveyard.push_back(std::move(e));
            continue;
        }
        if (e->hasNewPriority) {
            // Sorting is needed only when a priority really changed, as removals keep the rest in
            // order.
            resort = resort || e->priority != e->newPriority;
            e->priority = e->newPriority;
            e->hasNewPriority = false;
        }
        m_entries[w++] = std::move(e);
    }
    m_entries.resize(w);
    if (resort) std::sort(m_entries.begin(), m_entries.end(), servedBefore);

    // Joined after the sort, because insertSorted relies on a sorted list.
    auto adds = std::move(m_pendingAdds);
    m_pendingAdds.clear();
    for (auto& e : adds) {
        if (e->gone())
            graveyard.push_back(std::move(e));
        else
            insertSorted(e);
    }

    // Claims hold entries of their own, so gone ones are dropped here as well. A touch without
    // claimers loses its claim.
    for (auto& c : m_claims) {
        size_t k = 0;
        for (size_t r = 0; r < c.claimers.size(); ++r) {
            if (c.claimers[r]->gone())
                graveyard.push_back(std::move(c.claimers[r]));
            else
                c.claimers[k++] = std::move(c.claimers[r]);
        }
        c.claimers.resize(k);
    }
    std::erase_if(m_claims, [](const Claim& c) { return c.claimers.empty(); });
    // Cleared before the graveyard is destroyed at the closing brace, so a destructor that removes
    // another listener sets it anew and gets its own pass.
    m_dirty = false;
}

TouchDispatcher::Claim* TouchDispatcher::findClaim(int touchId) {
    for (auto& c : m_claims)
        if (c.touchId == touchId) return &c;
    return nullptr;
}

// Moves the claimers out and forgets the touch. An unknown id gives an empty list, so ending an
// unclaimed touch does nothing.
std::vector<TouchDispatcher::EntryPtr> TouchDispatcher::takeClaim(int touchId) {
    for (size_t i = 0; i < m_claims.size(); ++i)
        if (m_claims[i].touchId == touchId) {
            auto claimers = std::move(m_claims[i].claimers);
            m_claims.erase(m_claims.begin() + static_cast<std::ptrdiff_t>(i));
            return claimers;
        }
    return {};
}

void TouchDispatcher::touchBegan(const Touch& t) {
    DispatchScope scope(*this);
    // A touch id that is still claimed lost its end somewhere: close it before starting over.
    if (findClaim(t.id)) finishTouch(t, false);

    // m_entries does not change while dispatching (changes wait in the pending lists).
    for (size_t i = 0; i < m_entries.size(); ++i) {
        EntryPtr e = m_entries[i];
        if (e->removed) continue;
        // The returned pointer keeps the node alive for the whole callback, even if the handler
        // drops its last other owner.
        auto node = liveNode(*e);
        if (!node) continue;
        if (!node->isRunning() || !e->listener->onBegan) continue;
        bool claimed = false;
        if (!guardCallback("touch", [&] { claimed = e->listener->onBegan(t); })) {
            // A handler that failed claims nothing, but what it covers stays covered.
            if (e->listener->swallow) break;
            continue;
        }
        if (!claimed) continue;
        // A handler may claim the touch and remove its own listener in the same call. No claim is
        // recorded then, but its swallow setting still applies below.
        if (!e->removed) {
            // Looked up after the callback, since the handler may have changed the claims and
            // moved them in memory.
            Claim* c = findClaim(t.id);
            if (!c) {
                m_claims.push_back(Claim{t.id, t, {}});
                c = &m_claims.back();
            }
            c->last = t;
            c->claimers.push_back(e);
        }
        if (e->listener->swallow) break;
    }
}

// Returns true once a handler takes the turn. A listener with stopsWheel ends the search with
// false even if it has no wheel handler, and a handler that fails counts as not taking it.
bool TouchDispatcher::wheel(Vec2 location, float notches) {
    DispatchScope scope(*this);
    for (size_t i = 0; i < m_entries.size(); ++i) {
        EntryPtr e = m_entries[i];
        if (e->removed) continue;
        auto node = liveNode(*e);
        if (!node || !node->isRunning()) continue;
        if (e->listener->onWheel) {
            bool taken = false;
            if (guardCallback("wheel", [&] { taken = e->listener->onWheel(location, notches); }) && taken) return true;
        }
        if (e->listener->stopsWheel) return false;
    }
    return false;
}

std::shared_ptr<Node> TouchDispatcher::liveNode(Entry& e) {
    auto node = e.node.lock();
    if (!node) {
        // Marking the entry lets the outermost scope clear out listeners whose node died
        // unannounced.
        e.removed = true;
        m_dirty = true;
    }
    return node;
}

void TouchDispatcher::touchMoved(const Touch& t) {
    DispatchScope scope(*this);
    Claim* c = findClaim(t.id);
    if (!c) return;
    c->last = t;
    // A copy: callbacks may end this touch or drop claimers while we walk it.
    const auto claimers = c->claimers;
    for (const auto& e : claimers) {
        if (e->removed) continue;
        auto node = liveNode(*e);
        if (!node) continue;
        if (node->isRunning()) {
            if (e->listener->onMoved) guardCallback("touch", [&] { e->listener->onMoved(t); });
            continue;
        }
        // Its node left the scene: the touch is over for this claimer.
        if (Claim* now = findClaim(t.id)) {
            std::erase(now->claimers, e);
            if (now->claimers.empty()) takeClaim(t.id);
        }
        if (e->listener->onCancelled) guardCallback("touch", [&] { e->listener->onCancelled(t); });
    }
}

void TouchDispatcher::finishTouch(const Touch& t, bool ended) {
    DispatchScope scope(*this);
    // Taken out first, so the claim is gone even when a callback throws.
    const auto claimers = takeClaim(t.id);
    for (const auto& e : claimers) {
        if (e->removed) continue;
        auto node = liveNode(*e);
        if (!node) continue;
        // A normal end reaches a claimer as a cancel if its node has stopped running meanwhile.
        if (ended && node->isRunning()) {
            if (e->listener->onEnded) guardCallback("touch", [&] { e->listener->onEnded(t); });
        } else if (e->listener->onCancelled) {
            guardCallback("touch", [&] { e->listener->onCancelled(t); });
        }
    }
}

void TouchDispatcher::touchEnded(const Touch& t) { finishTouch(t, true); }

void TouchDispatcher::touchCancelled(const Touch& t) { finishTouch(t, false); }

void TouchDispatcher::cancelAll() {
    DispatchScope scope(*this);
    // Taken out whole: touches that callbacks start meanwhile stay claimed.
    auto claims = std::move(m_claims);
    m_claims.clear();
    for (const auto& c : claims)
        for (const auto& e : c.claimers) {
            if (e->removed) continue;
            auto node = liveNode(*e);
            if (!node) continue;
            // No touch is passed in here, so each claimer gets the last state stored by touchBegan
            // or touchMoved.
            if (e->listener->onCancelled) guardCallback("touch", [&] { e->listener->onCancelled(c.last); });
        }
}

}  // namespace engine
