// What the purchase dialog shows for each kind it sells: the icon, the title image, the text and
// whether the shortage note starts on a line of its own. The price and the count come from the
// props inventory and the player record.
#pragma once

#include <string_view>

/// One row of the kind table.
struct PurchaseKind {
    int type = 0;
    std::string_view icon;         ///< a frame of the ui sheet, or an image file for the heart
    bool iconIsImage = false;
    std::string_view title;        ///< the title image (a frame)
    std::string_view description;  ///< the text key
    bool noteOnNewLine = true;     ///< a line break before the shortage note
};

/// The row of a prop type (101, 102, 201 to 206) or of the heart refill (207); null for others.
const PurchaseKind* purchaseKindOf(int type);
