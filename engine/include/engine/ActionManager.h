// Steps every running action once per frame, in the order the actions were started (across all
// nodes), so what a frame shows never depends on memory layout.
//
// Safe against whatever callbacks do while actions update: adding, removing or destroying nodes,
// starting or stopping actions (also on the node being stepped). The target of an action is kept
// alive while it is stepped; actions started during a frame are first stepped on the next one;
// stopped actions are dropped after the pass. A finished action is removed and its stop() called
// once; a removed one has stop() called once when it is removed.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace engine {

class Action;
class Node;
using ActionPtr = std::shared_ptr<Action>;

class ActionManager {
public:
    ActionManager();
    ~ActionManager();
    ActionManager(const ActionManager&) = delete;
    ActionManager& operator=(const ActionManager&) = delete;

    /// Starts `action` on `target` (which must be owned by a shared_ptr). A paused action waits
    /// for resumeTarget. Null arguments, an unowned target or an action already running are
    /// logged and ignored (false).
    bool addAction(const ActionPtr& action, Node* target, bool paused);
    /// Stops one action (ignored when unknown).
    void removeAction(const Action* action);
    /// Stops every action of the target.
    void removeAllActionsFromTarget(const Node* target);
    /// Stops the first action of the target with the tag.
    void removeActionByTag(int tag, const Node* target);
    /// Stops every action of every target.
    void removeAllActions();
    /// First running action of the target with the tag, or null.
    Action* getActionByTag(int tag, const Node* target) const;
    /// Actions of the target not yet finished or stopped (paused ones included).
    size_t numberOfRunningActionsInTarget(const Node* target) const;

    /// Holds / releases every action of the target.
    void pauseTarget(const Node* target);
    void resumeTarget(const Node* target);

    /// Steps every unpaused action by dt (already time-scaled).
    void update(float dt);
    /// Actions that will move on the next update (registered, unpaused, target alive); the
    /// director uses it to tell an idle frame. Without decorations: only those that are not.
    size_t activeCount(bool withDecorations = true) const;
    /// Every registered action, paused ones included.
    size_t size() const;

    /// Called by a node as it is destroyed: its actions go at once, with stop(), in every manager.
    static void forgetTarget(const Node* target);

private:
    struct Entry {
        ActionPtr action;
        std::weak_ptr<Node> target;
        const Node* key = nullptr;
        double startedAt = 0.0;  // scheduler time when started (see update)
        bool paused = false;
        bool dead = false;
    };
    /// Marks an entry dead and lets its action go of the target.
    void kill(Entry& e, bool callStop);
    /// Drops dead entries unless a pass is running; their actions are destroyed only once
    /// m_entries is consistent again (destroying one may re-enter the manager).
    void compact();
    /// The running scheduler's time when this is the current director's manager, else a negative value.
    double clockNow() const;
    bool matches(const Entry& e, const Node* target) const;

    std::vector<Entry> m_entries;  // in order of starting
    int m_updating = 0;
    bool m_hasDead = false;
    double m_lastPassTime = 0.0;
};

}  // namespace engine
