/*
 * Binds the cart layout's end callback to a method that detaches the effect's layer from its
 * parent.
 */
#include "FarmCartsLayer.h"

void FarmCartsLayer::CartsFinishCallback() {
    if (layer) layer->removeFromParent();
}

const LayoutOwnerInfo& FarmCartsLayer::layoutOwnerInfo() const {
    static const LayoutOwnerInfo info = LayoutOwnerInfo::make<FarmCartsLayer>({
        {"CartsFinishCallback", &FarmCartsLayer::CartsFinishCallback},
    });
    return info;
}
