/*
 * Ties the callback name used by the layout to the method that detaches the layer, in one table
 * built on first use.
 */
#include "RefreshChessBoxLayer.h"

void RefreshChessBoxLayer::refreshChessCallback() {
    if (layer) layer->removeFromParent();
}

const LayoutOwnerInfo& RefreshChessBoxLayer::layoutOwnerInfo() const {
    static const LayoutOwnerInfo info = LayoutOwnerInfo::make<RefreshChessBoxLayer>({
        {"refreshChessCallback", &RefreshChessBoxLayer::refreshChessCallback},
    });
    return info;
}
