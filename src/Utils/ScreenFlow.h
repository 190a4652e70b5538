// The two moves every screen makes, named once (docs/screens.md says how a screen is built, shown,
// stacked and removed):
//
//   - replaceScreen: what is on the root layer `mainLayer` gives way to a new full screen (the
//     title to the map, the map to a stage, a stage back to the map);
//   - addDialog: a dialog goes over the screen that opens it, at a depth, and — for the children
//     that may exist only once — under a fixed tag, only when the parent has none with that tag.
//
// Leaving the root layer, a screen is cleaned up (its actions and timers stop, its layer lets the
// screen go), except the one kept for the whole run (ScreenLayer::keptForRun, the world map), whose
// layer comes off intact and is added again on the next visit.
#pragma once

#include <functional>

#include "engine/Node.h"

namespace ScreenFlow {

/// Depth of a dialog over the screen that opens it, as a rule.
inline constexpr int kDialogDepth = 2;
/// Depth of the offer-wall reward tip, over the dialogs.
inline constexpr int kTipDepth = 3;

/// Takes every screen off `root`, in order: cleaned up, except a screen kept for the run, which
/// comes off intact (its exit hooks still run).
void clearScreens(engine::Node& root);

/// Replaces what is on `root` by a new screen in the order the game always takes: clearScreens,
/// then `build` makes the new screen's layer (it runs on the emptied root), which is added at its
/// own depth (0 unless set). A layer that still hangs elsewhere is taken off there first, intact.
/// False (logged) when `build` gives no layer: the root stays empty.
bool replaceScreen(engine::Node& root, const std::function<engine::Node::Ptr()>& build);
/// The same with a layer built already (the cached map's).
bool replaceScreen(engine::Node& root, const engine::Node::Ptr& screenLayer);

/// Adds `dialogLayer` to `parent` at `depth`, under `tag` when one is given. A tagged dialog is
/// added only when `parent` has no child with that tag yet; an untagged one keeps its own tag.
/// True when added; false (logged) for a missing layer or parent, a layer shown elsewhere already,
/// or a tag already taken (nothing changes then).
bool addDialog(engine::Node* parent, const engine::Node::Ptr& dialogLayer, int depth = kDialogDepth,
               int tag = engine::kInvalidTag);
/// The same on a parent in hand.
bool addDialog(engine::Node& parent, const engine::Node::Ptr& dialogLayer, int depth = kDialogDepth,
               int tag = engine::kInvalidTag);

}  // namespace ScreenFlow

/// The fixed tags of the dialogs that may exist only once under their parent.
namespace DialogTag {
inline constexpr int kPropConfirmBar = 9123;  ///< the prop confirm bar, under the stage scene
inline constexpr int kPurchaseDialog = 9124;  ///< the in-stage prop purchase dialog
inline constexpr int kExchangeConfirm = 9125; ///< the exchange's confirmation
}  // namespace DialogTag
