// Keeps a layout's owner alive for as long as its layer is on the running scene. Nodes, pieces and
// tiles are often made, added and forgotten by their creator; their layout callbacks hold the owner
// weakly, so without this a tile would stop cycling and a fruit would never write its cell.
#pragma once

#include <memory>

#include "engine/Node.h"

/// From the layer's entering the running scene until its clean-up (removeFromParent with clean-up,
/// or the scene going), the layer holds `owner`. Before it enters, whoever made the owner holds it.
/// A layer taken off without clean-up keeps its owner, ready to be added again (pools).
template <class Owner>
void keepOwnerWhileShown(const engine::Node::Ptr& layer, const std::shared_ptr<Owner>& owner) {
    if (!layer || !owner) return;
    struct Keeper {
        std::weak_ptr<Owner> weak;
        std::shared_ptr<Owner> strong;
    };
    auto keeper = std::make_shared<Keeper>();
    keeper->weak = owner;
    layer->setEventHandler([keeper](engine::NodeEvent event) {
        if (event == engine::NodeEvent::Enter)
            keeper->strong = keeper->weak.lock();
        else if (event == engine::NodeEvent::Cleanup)
            keeper->strong.reset();  // may be the last reference: the owner goes after this returns
    });
}
