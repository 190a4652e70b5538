// The question before quitting a stage that cost a heart: "you lose a heart" with OK, Cancel and
// close. OK removes the question and runs the action it was given; Cancel and close only remove it.
#pragma once

#include <functional>
#include <string>

#include "ScreenLayer.h"
#include "engine/Node.h"

class BreakHeartConfirm : public ScreenLayer {
public:
    static constexpr const char* kLayoutName = "ui_breakheart";
    static constexpr const char* kTextKey = "LoseHeartDes";

    /// What OK runs (may be empty).
    struct Args {
        std::function<void()> callFunc;
    };
    explicit BreakHeartConfirm(Args args) : callFunc(std::move(args.callFunc)) {}

    std::string layoutName() const override { return kLayoutName; }
    const LayoutOwnerInfo& layoutOwnerInfo() const override;

    /// The text in the player's language; takes every touch above the pause dialog.
    void initUI() override;

    void onOkClick();
    void onCancelClick();
    void onCloseClick();

    std::function<void()> callFunc;
    engine::Node::Ptr lb_loselife;  ///< any label kind

private:
    /// Removes the question; false when it was already answered.
    bool answer();

    bool m_answered = false;
};
