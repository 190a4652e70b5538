// The two moves the result and out-of-moves screens share: retry the stage through its
// stage-start popup, and give up back to the world map.
#pragma once

#include <functional>
#include <memory>

#include "ScreenFlow.h"
#include "engine/Node.h"

class ShareKitManger;

/// The screens navigation opens; the world map's layer implements them.
class NavigationScreens {
public:
    virtual ~NavigationScreens() = default;
    /// Builds the stage-start popup of a stage whose close button calls `onClose`; its layer.
    virtual engine::Node::Ptr createMissionStartLayer(int stageId, std::function<void()> onClose) = 0;
    /// The world map's layer (made once and kept for the run).
    virtual engine::Node::Ptr mapLayer() = 0;
};

class UIControl {
public:
    /// Depth of the stage-start popup above the screen it replaces.
    static constexpr int kPopupDepth = ScreenFlow::kDialogDepth;

    /// Navigation on the root layer `mainLayer`, opening `screens`, reporting to `bridge`.
    UIControl(std::weak_ptr<engine::Node> mainLayer, std::shared_ptr<NavigationScreens> screens,
              std::shared_ptr<ShareKitManger> bridge);

    /// Empties the screen's layer (it stays in place) and shows the stage-start popup of the stage
    /// above it, at depth 2 in its parent; closing the popup gives up.
    void retry(const engine::Node::Ptr& layer, int stageId) const;
    /// Replaces what is on the root layer by the world map (ScreenFlow::replaceScreen).
    void giveup() const;

private:
    static void giveupOn(const std::weak_ptr<engine::Node>& mainLayer,
                         const std::shared_ptr<NavigationScreens>& screens);

    std::weak_ptr<engine::Node> m_mainLayer;
    std::shared_ptr<NavigationScreens> m_screens;
    std::shared_ptr<ShareKitManger> m_bridge;
};
