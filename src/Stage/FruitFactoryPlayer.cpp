/*
 * Lends out fruit nodes from one stack per kind and takes them back, building a new pair when a
 * stack is empty. stackOf turns a kind into its two parallel vectors, and getNewBoxFruit and
 * freeBoxFruit change both together, so one position names one pair. m_made holds a further
 * reference to each pair built here, so a borrowed node outlives its removal from a parent.
 */
#include "FruitFactoryPlayer.h"

#include <algorithm>

#include "App.h"
#include "engine/Log.h"

std::shared_ptr<FruitFactoryPlayer> FruitFactoryPlayer::instance() {
    return runInstance<FruitFactoryPlayer>([](App& a) -> auto& { return a.registry().fruitFactoryPlayer; },
                                           [] { return std::make_shared<FruitFactoryPlayer>(); });
}

void FruitFactoryPlayer::resetInstance() { dropRunFallback<FruitFactoryPlayer>(); }

FruitFactoryPlayer::Stack FruitFactoryPlayer::stackOf(int kind) {
    switch (kind) {
        case 1: return {&appleArray, &appleObjArray};
        case 2: return {&radishArray, &radishObjArray};
        case 3: return {&onionArray, &onionObjArray};
        case 4: return {&strawberryArray, &strawberryObjArray};
        case 5: return {&sunArray, &sunObjArray};
        case 6: return {&waterArray, &waterObjArray};
        default: return {nullptr, nullptr};
    }
}

size_t FruitFactoryPlayer::freeCount(int kind) const {
    // stackOf hands out mutable pointers and so is not const; the cast is for reading only.
    const Stack s = const_cast<FruitFactoryPlayer*>(this)->stackOf(kind);
    return s.nodes ? s.nodes->size() : 0;
}

bool FruitFactoryPlayer::holds(const engine::Node* node) const {
    // All six stacks are searched, not just the one named by the caller, because a node may come
    // back under the wrong kind.
    for (int kind = 1; kind <= 6; ++kind) {
        const Stack s = const_cast<FruitFactoryPlayer*>(this)->stackOf(kind);
        if (std::any_of(s.nodes->begin(), s.nodes->end(), [node](const engine::Node::Ptr& n) { return n.get() == node; }))
            return true;
    }
    return false;
}

BoxFruit FruitFactoryPlayer::getNewBoxFruit(int kind) {
    const Stack s = stackOf(kind);
    if (!s.nodes) return {};
    if (!s.nodes->empty()) {
        // Both vectors are popped after the move, or the emptied slots would stay and the pairing
        // would slip. The pair comes out in the state it was returned in; nothing is reset here.
        BoxFruit fruit{std::move(s.nodes->back()), std::move(s.objects->back())};
        s.nodes->pop_back();
        s.objects->pop_back();
        return fruit;
    }
    std::shared_ptr<FriutBase> object = makeFriutObject(kind);
    if (!object) return {};
    engine::Node::Ptr node = object->createLayer();
    if (!node) {
        // A missing fruit layout: an empty node keeps the callers' flights and poses harmless.
        engine::logWarning("FruitFactoryPlayer: no layout for fruit kind ", kind, "; an empty node stands in");
        node = engine::Node::create();
        object->layer = node;
    }
    m_made.push_back({node, object});
    return {node, object};
}

void FruitFactoryPlayer::freeBoxFruit(const engine::Node::Ptr& node, int kind, const std::shared_ptr<FriutBase>& object) {
    Stack s = stackOf(kind);
    if (!s.nodes) return;
    if (!node || !object) {
        engine::logWarning("FruitFactoryPlayer: a fruit of kind ", kind, " came back without its ",
                           node ? "object" : "node", "; not pooled");
        return;
    }
    if (holds(node.get())) {
        // Handing it out twice would put one node on two cells.
        engine::logWarning("FruitFactoryPlayer: a fruit node of kind ", kind, " came back twice; kept once");
        return;
    }
    // The object's own code decides the stack. A fruit with code 3 returned as kind 1 goes to the
    // onion lists; on the apple lists it would be handed out as an apple later.
    if (object->cleanCode() != kind) {
        engine::logWarning("FruitFactoryPlayer: a fruit of kind ", object->cleanCode(), " came back as kind ", kind,
                           "; pooled with its own kind");
        s = stackOf(object->cleanCode());
        if (!s.nodes) return;
    }
    if (node->getParent()) {
        engine::logWarning("FruitFactoryPlayer: a fruit node of kind ", kind,
                           " came back still on a parent; taken off it");
        node->removeFromParent();
    }
    s.nodes->push_back(node);
    s.objects->push_back(object);
}
