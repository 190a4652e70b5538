// The pool of animated fruit nodes: one stack per fruit kind (1–6), a node and its fruit object
// kept side by side. The animation layer borrows a node for a flight, a landing or a water drop
// and gives it back afterwards, so a fruit layout is loaded only when its kind's stack is empty.
//
// One pool serves the run: instance() answers the running App's registry entry (made there on the
// first call). With no App (tools, tests) it answers one process-wide pool; resetInstance() drops
// that one, so a test can let its nodes go before its director does.
#pragma once

#include <memory>
#include <vector>

#include "FriutBase.h"
#include "engine/Node.h"

/// A fruit node and the object that plays its layout.
struct BoxFruit {
    engine::Node::Ptr node;
    std::shared_ptr<FriutBase> object;
};

class FruitFactoryPlayer {
public:
    FruitFactoryPlayer() = default;
    FruitFactoryPlayer(const FruitFactoryPlayer&) = delete;
    FruitFactoryPlayer& operator=(const FruitFactoryPlayer&) = delete;

    /// The run's pool (the registry's `fruitFactoryPlayer`), made on the first call.
    static std::shared_ptr<FruitFactoryPlayer> instance();
    /// Forgets the process-wide pool used when no App runs (tests).
    static void resetInstance();

    /// The last node of the kind's stack with its object, or a new object of the kind's class with
    /// its layout loaded. Kinds outside 1–6 get nothing (both null).
    BoxFruit getNewBoxFruit(int kind);
    /// Pushes a node and its object onto the kind's stack. Kinds outside 1–6, a missing node or
    /// object, and a node already in the pool are refused (logged); a node still on a parent is
    /// taken off it first (logged), since a pooled node has none.
    void freeBoxFruit(const engine::Node::Ptr& node, int kind, const std::shared_ptr<FriutBase>& object);

    /// The nodes waiting in the kind's stack (0 for a kind outside 1–6).
    size_t freeCount(int kind) const;
    /// Every node the pool has made; they stay alive for the pool's life.
    size_t madeCount() const { return m_made.size(); }

    // One stack per kind: the n-th node belongs to the n-th object.
    std::vector<engine::Node::Ptr> appleArray;
    std::vector<std::shared_ptr<FriutBase>> appleObjArray;
    std::vector<engine::Node::Ptr> radishArray;
    std::vector<std::shared_ptr<FriutBase>> radishObjArray;
    std::vector<engine::Node::Ptr> onionArray;
    std::vector<std::shared_ptr<FriutBase>> onionObjArray;
    std::vector<engine::Node::Ptr> strawberryArray;
    std::vector<std::shared_ptr<FriutBase>> strawberryObjArray;
    std::vector<engine::Node::Ptr> sunArray;
    std::vector<std::shared_ptr<FriutBase>> sunObjArray;
    std::vector<engine::Node::Ptr> waterArray;
    std::vector<std::shared_ptr<FriutBase>> waterObjArray;

private:
    struct Stack {
        std::vector<engine::Node::Ptr>* nodes;
        std::vector<std::shared_ptr<FriutBase>>* objects;
    };
    /// The kind's two lists; both null outside 1–6.
    Stack stackOf(int kind);
    bool holds(const engine::Node* node) const;

    std::vector<BoxFruit> m_made;  // keeps every made node alive, also while it is handed out
};
