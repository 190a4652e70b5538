// Targeted single-touch dispatch with integer priorities and swallowing.
//
// Rules:
//  - on "began", listeners are asked in priority order (lower number first; on a tie the one
//    registered later first); a listener claims the touch by returning true from onBegan;
//  - a claiming listener that swallows stops the search; a non-swallowing claimer lets it go on;
//  - moved / ended / cancelled go only to the listeners that claimed that touch;
//  - a listener is active only while its node is in the running scene;
//  - listeners added during a dispatch join after it (they never see the current touch);
//    a listener removed during a dispatch is never called again.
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
    Vec2 location;       // now
    Vec2 previous;       // at the previous event of this touch
    Vec2 start;          // where it began
};

struct TouchListener {
    std::function<bool(const Touch&)> onBegan;   // return true to claim
    std::function<void(const Touch&)> onMoved;
    std::function<void(const Touch&)> onEnded;
    std::function<void(const Touch&)> onCancelled;
    bool swallow = true;
};

using TouchListenerPtr = std::shared_ptr<TouchListener>;

class TouchDispatcher {
public:
    TouchDispatcher();
    ~TouchDispatcher();

    /// Registers a listener bound to a node; it is served only while the node is running and
    /// goes away with the node.
    void addListener(const TouchListenerPtr& listener, const std::shared_ptr<Node>& node, int priority);
    void removeListener(const TouchListener* listener);
    void removeListenersForNode(const Node* node);
    /// Changes a registered listener's priority (applied after a running dispatch).
    void setPriority(const TouchListener* listener, int priority);
    size_t listenerCount() const;

    void touchBegan(const Touch& t);
    void touchMoved(const Touch& t);
    void touchEnded(const Touch& t);
    void touchCancelled(const Touch& t);
    /// Cancels every claimed touch (the window lost focus, a scene was replaced).
    void cancelAll();

private:
    struct Entry;
    void applyPending();
    std::vector<std::shared_ptr<Entry>> sortedActive();

    std::vector<std::shared_ptr<Entry>> m_entries;
    std::vector<std::shared_ptr<Entry>> m_pendingAdds;
    uint64_t m_nextOrder = 1;
    int m_dispatchDepth = 0;
    bool m_dirty = false;
    struct Claim;
    std::vector<std::unique_ptr<Claim>> m_claims;
};

}  // namespace engine
