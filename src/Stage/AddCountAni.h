// The count popup over a match group: the number the group adds, shown where the group stood. Its
// sequence "disappear", run by the effect timeline, rises and fades and ends with callBack, which
// takes the popup away.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "AnimationManager.h"
#include "ScreenLayer.h"
#include "engine/Node.h"

class AddCountAni : public ScreenLayer, public TimeLineEffect {
public:
    /// A popup showing `count` (none: the layout's own text).
    explicit AddCountAni(std::optional<int> count_ = std::nullopt) : count(count_) {}

    std::string layoutName() const override { return "AddCountAni"; }
    /// lb_showNum shows the count when one was given.
    void initUI() override;
    /// The popup's end: it leaves its parent.
    void callBack();

    // TimeLineEffect
    /// The popup's layer, built on first use (null when its layout does not load).
    std::shared_ptr<engine::Node> node() override;
    /// Plays a sequence; with no layout or no such sequence the popup leaves at once (logged).
    void runSequence(const std::string& name) override;

    const LayoutOwnerInfo& layoutOwnerInfo() const override;

    std::optional<int> count;
    engine::Node::Ptr lb_showNum;  ///< any label kind

private:
    bool m_built = false;
};
