// The prop confirm bar: layout "daoju_queren", two buttons at the bottom of the stage while a prop
// waits for OK or No. It claims every touch the board (served first) leaves; the first press of
// either button sends the bar away ("queren_zou"), and its end brings the prop bar back
// ("goumai_lai") and runs the confirmation or the refusal.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "ScreenLayer.h"
#include "engine/PushButton.h"

/// What the press read: the charges and the recovery seconds left.
struct PropConfirmParams {
    int count = 0;
    int64_t leavetime = 0;
};

/// What the bar is given.
struct PropConfirmData {
    /// The prop's confirmation (with the params below).
    std::function<void(const PropConfirmParams&)> confirmDelegate;
    /// The refusal.
    std::function<void()> refuseDelegate;
    /// The screens whose layout brings the prop bar back before the delegate runs (held weakly).
    std::weak_ptr<ScreenLayer> confirmDelegateListener;
    std::weak_ptr<ScreenLayer> refuseDelegateListener;
    PropConfirmParams params;
};

class FarmGameMessageLayer : public ScreenLayer {
public:
    static constexpr const char* kLayoutName = "daoju_queren";
    /// Tag of the bar under ly_backgroundbottom.
    static constexpr int kTag = 9123;

    std::string layoutName() const override { return kLayoutName; }
    const LayoutOwnerInfo& layoutOwnerInfo() const override;

    /// Keeps the data; no choice yet.
    void initData(PropConfirmData data);
    /// The bar's touches at -7 (the board's -8 comes first), its buttons at -11.
    void initUI() override;

    void onOkClick();
    void onNoClick();
    /// End of "queren_zou": the bar goes, then the prop bar comes back and the choice runs.
    void leaveAnimCallback();

    PropConfirmData data;
    /// -1 until a choice, 1 for OK, 0 for No.
    int selectStatus = -1;
    /// True from the first press of either button.
    bool isClickButton = false;

    engine::PushButton::Ptr btn_ok, btn_no;

private:
    void choose(int status);

    bool m_handedOn = false;  // the choice has run
};
