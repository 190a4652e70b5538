// What a screen hands the purchase dialog that sells it a prop or a heart refill, and what the
// dialog calls back on that screen after a purchase. The dialog itself lives with the world map's
// dialogs; the screens that open it (the map, the stage-start popup, the stage scene, the
// out-of-moves screens) only know this.
#pragma once

#include <memory>
#include <string>

class ScreenLayer;

/// The screens that open the purchase dialog and want to hear of a purchase: the dialog calls
/// UpdatePropsItemStatus on its listener after each one that succeeds.
class PurchaseListener {
public:
    virtual ~PurchaseListener() = default;
    /// A purchase succeeded: `propType` bought (207 for a heart refill), `newCount` the prop's count
    /// now (0 for a heart refill).
    virtual void UpdatePropsItemStatus(int propType, int newCount) = 0;
};

/// What a screen asks the purchase dialog for: the dialog's construction table.
struct PurchaseRequest {
    int PropsType = 0;                            ///< the prop code, or 207 for a heart refill
    std::string buyType;                          ///< "GoldCurrency" (diamonds, also when empty) or "CoinCurrency"
    std::weak_ptr<ScreenLayer> callbackListener;  ///< the screen that opened the dialog
    std::string fromWay;                          ///< "GameInternalWay" from the stage scene, else empty
};
