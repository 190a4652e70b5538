// The base of the small purchase dialogs on the layout "ui_jinbi": the dialog's touches over the
// screens beneath it (its "tBtn_" buttons first), its close control, and the parts every such
// dialog fills — the prop's picture and title, a text, a digit label in place of a layout label.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "ScreenLayer.h"
#include "engine/DigitLabel.h"
#include "engine/PushButton.h"
#include "engine/Sprite.h"

class BuyBase : public ScreenLayer {
public:
    static constexpr const char* kLayoutName = "ui_jinbi";
    /// The digit strip of the count and the price: glyphs 32 x 56 from '0' (';' is the count sign).
    static constexpr const char* kDigitStrip = "shuzi_32.png";

    std::string layoutName() const override { return kLayoutName; }
    const LayoutOwnerInfo& layoutOwnerInfo() const override;

    /// The dialog takes every touch at -20 and its "tBtn_" buttons at -21, so it is served before any
    /// popup or screen beneath it. Its layer then holds the dialog from the start (shown or not, until
    /// clean-up): openers hand the layer on and keep nothing.
    void initBase();
    /// The close control: the button sound, then the dialog goes.
    void close();
    /// The dialog's main button; the base only closes.
    virtual void contiue();

    /// Shows the prop's icon and title image of the purchase kind table (nothing for a kind it lacks).
    void showKind(int propsType);
    /// Writes `text` into a label in the player's language, in that language's font.
    static void setText(const engine::Node::Ptr& label, const std::string& text);
    /// A digit label showing `text` in place of `place` (hidden), centred on it; null without a place.
    static engine::DigitLabel::Ptr digitsInPlaceOf(const engine::Node::Ptr& place, const std::string& text);

    engine::Sprite::Ptr sp_itemStyle, sp_titleInfo, sp_diamond;
    engine::Node::Ptr lb_description, lb_itemCount, lb_btnDescription;  ///< any label kind
    engine::PushButton::Ptr tBtn_buy, tBtn_contiue, tBtn_close;

protected:
    /// The dialog's name for log lines.
    virtual std::string_view who() const { return "BuyBase"; }
};
