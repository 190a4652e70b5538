// Targeted single-touch dispatch with integer priorities and swallowing.
//
// Rules:
//  - on "began", listeners are asked in priority order (lower number first; on a tie the one
//    registered later first); a listener claims the touch by returning true from onBegan;
//  - a claiming listener that swallows stops the search; a non-swallowing claimer lets it go on;
//  - moved / ended / cancelled go only to the listeners that claimed that touch;
//  - a listener is active only while its node is in the running scene;
//  - listeners added during a dispatch join after it (they never see the current touch);
//    a listener removed during a dispatch is never called again;
//  - a claimer whose node left the running scene gets onCancelled instead of moved / ended;
//  - a listener whose node is destroyed goes away silently.
//
// A turn of the mouse wheel is offered the same way, in the same order, to the listeners that want
// one (onWheel): the first that takes it ends the search, and a listener that stops wheel turns
// (stopsWheel: a full-screen layer, a modal dialog) ends it without taking it, so nothing under a
// dialog scrolls.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/Types.h"

namespace engine {

class Node;

/// One finger (or the mouse) in design coordinates, y up.
struct Touch {
    int id = 0;
    Vec2 location;  // now
    Vec2 previous;  // at the previous event of this touch
    Vec2 start;     // where it began
};

struct TouchListener {
    std::function<bool(const Touch&)> onBegan;  // return true to claim
    std::function<void(const Touch&)> onMoved;
    std::function<void(const Touch&)> onEnded;
    std::function<void(const Touch&)> onCancelled;
    /// A wheel turn at a point: `notches` up (positive) or down; return true to take it.
    std::function<bool(Vec2 location, float notches)> onWheel;
    bool swallow = true;
    /// The listener covers the whole screen for wheel turns: none reaches what it lies over.
    bool stopsWheel = false;
};

using TouchListenerPtr = std::shared_ptr<TouchListener>;

class TouchDispatcher {
public:
    TouchDispatcher();
    ~TouchDispatcher();

    /// Registers a listener bound to a node; it is served only while the node is running and
    /// goes away with the node.
    void addListener(const TouchListenerPtr& listener, const std::shared_ptr<Node>& node, int priority);
    /// Unregisters a listener; it is never called again, even later in a running dispatch.
    void removeListener(const TouchListener* listener);
    /// Unregisters every listener bound to the node.
    void removeListenersForNode(const Node* node);
    /// Changes a registered listener's priority (applied after a running dispatch).
    void setPriority(const TouchListener* listener, int priority);
    /// Number of registered listeners whose node still exists (pending ones included).
    size_t listenerCount() const;

    /// Asks the active listeners in order; claims are kept per touch id.
    void touchBegan(const Touch& t);
    /// Delivers to the claimers of t.id, in the order they claimed.
    void touchMoved(const Touch& t);
    /// Delivers to the claimers of t.id and ends the touch.
    void touchEnded(const Touch& t);
    /// Cancels the touch t.id for its claimers.
    void touchCancelled(const Touch& t);
    /// Cancels every claimed touch (the window lost focus, a scene was replaced).
    void cancelAll();
    /// Offers a wheel turn to the active listeners in order; true when one took it.
    bool wheel(Vec2 location, float notches);
    /// Counts the touches and wheel turns handed out so far, wherever they came from: a change of
    /// it tells the director that listeners may have changed the picture.
    uint64_t dispatchCount() const { return m_dispatches; }

private:
    struct Entry;
    using EntryPtr = std::shared_ptr<Entry>;
    struct Claim {
        int touchId = 0;
        Touch last;                      // handed to onCancelled when cancelAll ends it
        std::vector<EntryPtr> claimers;  // in the order they claimed
    };
    /// Counts a dispatch in; the last one out applies what callbacks changed meanwhile.
    struct DispatchScope;

    /// Served order: lower priority first, then the later registered.
    static bool servedBefore(const EntryPtr& a, const EntryPtr& b);
    void insertSorted(const EntryPtr& e);
    void applyPending();
    /// The entry's node, or null after marking the entry removed when the node is gone.
    std::shared_ptr<Node> liveNode(Entry& e);
    /// Takes the claim of a touch out of m_claims (empty when nobody claimed it).
    std::vector<EntryPtr> takeClaim(int touchId);
    Claim* findClaim(int touchId);
    /// Delivers to the claimers of a finished touch: `ended` or cancelled.
    void finishTouch(const Touch& t, bool ended);
    bool isDispatching() const { return m_dispatchDepth > 0; }

    std::vector<EntryPtr> m_entries;  // served order: priority, then newest first
    std::vector<EntryPtr> m_pendingAdds;
    std::vector<Claim> m_claims;
    uint64_t m_nextOrder = 1;
    int m_dispatchDepth = 0;
    uint64_t m_dispatches = 0;
    bool m_dirty = false;  // removals or priority changes wait for the end of a dispatch
};

}  // namespace engine
