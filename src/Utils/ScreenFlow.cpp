/*
 * Swaps the full screen on a root node and stacks dialogs over a parent, with no state of its own:
 * the node tree alone tells what is shown. Both replaceScreen forms empty the root before they
 * build, so a failed build has no old screen to fall back on. Both addDialog forms share one set
 * of checks, made before the tree changes.
 */
#include "ScreenFlow.h"

#include <vector>

#include "ScreenLayer.h"
#include "engine/Log.h"

namespace ScreenFlow {

namespace {

// A node with no live ScreenLayer behind it counts as not kept, so clearScreens cleans it up.
bool keptForRun(const engine::Node& layer) {
    const auto screen = ScreenLayer::ofLayer(layer);
    return screen && screen->keptForRun();
}

}  // namespace

void clearScreens(engine::Node& root) {
    // The exit hooks may add or remove children: walk a copy, and skip what is gone already.
    const std::vector<engine::Node::Ptr> screens = root.getChildren();
    for (const engine::Node::Ptr& screen : screens) {
        if (screen->getParent() != &root) continue;
        root.removeChild(screen.get(), !keptForRun(*screen));
    }
}

bool replaceScreen(engine::Node& root, const std::function<engine::Node::Ptr()>& build) {
    clearScreens(root);
    const engine::Node::Ptr layer = build ? build() : nullptr;
    if (!layer) {
        engine::logError("ScreenFlow: the new screen has no layer; the root layer stays empty");
        return false;
    }
    // Clean-up here would make the layer let go of its screen just before it is added.
    if (layer->getParent()) layer->removeFromParent(false);
    root.addChild(layer);
    return true;
}

// Capturing by reference holds because build runs before this call returns.
bool replaceScreen(engine::Node& root, const engine::Node::Ptr& screenLayer) {
    return replaceScreen(root, [&screenLayer] { return screenLayer; });
}

bool addDialog(engine::Node* parent, const engine::Node::Ptr& dialogLayer, int depth, int tag) {
    if (!parent || !dialogLayer) {
        // With both missing, the text names only the layer.
        engine::logError("ScreenFlow: a dialog ", dialogLayer ? "has no parent to go over" : "has no layer",
                         "; it is not shown");
        return false;
    }
    if (dialogLayer->getParent()) {
        engine::logError("ScreenFlow: a dialog is shown already elsewhere; it is not added again");
        return false;
    }
    if (tag == engine::kInvalidTag) {
        parent->addChild(dialogLayer, depth);
        return true;
    }
    // A second tap on the button that opens it, say: the dialog that is up stays the only one.
    if (parent->getChildByTag(tag)) {
        engine::logInfo("ScreenFlow: a dialog with tag ", tag, " is up already; the new one is not shown");
        return false;
    }
    parent->addChild(dialogLayer, depth, tag);
    return true;
}

bool addDialog(engine::Node& parent, const engine::Node::Ptr& dialogLayer, int depth, int tag) {
    return addDialog(&parent, dialogLayer, depth, tag);
}

}  // namespace ScreenFlow
