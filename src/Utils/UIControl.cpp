#include "UIControl.h"

#include "Constants.h"
#include "ScreenFlow.h"
#include "ShareKitManger.h"
#include "engine/Log.h"

UIControl::UIControl(std::weak_ptr<engine::Node> mainLayer, std::shared_ptr<NavigationScreens> screens,
                     std::shared_ptr<ShareKitManger> bridge)
    : m_mainLayer(std::move(mainLayer)), m_screens(std::move(screens)), m_bridge(std::move(bridge)) {}

void UIControl::retry(const engine::Node::Ptr& layer, int stageId) const {
    if (m_bridge) m_bridge->AnalysisUMData(Constants::RETRY_STAGE);
    if (!layer) {
        engine::logWarning("UIControl.retry: no screen layer for stage ", stageId);
        return;
    }
    layer->removeAllChildren(true);
    if (!m_screens) {
        engine::logError("UIControl.retry: no screens to open the stage-start popup of stage ", stageId);
        return;
    }
    // The close callback holds what it needs by value (the screen that asked may be gone by then),
    // and weakly, so a popup kept by the screens never keeps them alive in a cycle.
    auto popup = m_screens->createMissionStartLayer(
        stageId, [mainLayer = m_mainLayer, screens = std::weak_ptr<NavigationScreens>(m_screens)] {
            giveupOn(mainLayer, screens.lock());
        });
    if (!popup) {
        engine::logError("UIControl.retry: the stage-start popup of stage ", stageId, " was not made");
        return;
    }
    engine::Node* parent = layer->getParent();
    const auto root = m_mainLayer.lock();
    if (!parent) {
        engine::logWarning("UIControl.retry: the screen of stage ", stageId,
                           " has no parent; the popup goes on the root layer");
        parent = root.get();
        if (!parent) return;
    }
    ScreenFlow::addDialog(parent, popup, kPopupDepth);
}

void UIControl::giveup() const { giveupOn(m_mainLayer, m_screens); }

void UIControl::giveupOn(const std::weak_ptr<engine::Node>& mainLayer,
                         const std::shared_ptr<NavigationScreens>& screens) {
    const auto root = mainLayer.lock();
    if (!root) {
        engine::logWarning("UIControl.giveup: there is no root layer");
        return;
    }
    // The map is cached: it comes off intact when it is up, and may still hang elsewhere.
    ScreenFlow::replaceScreen(*root, [&screens]() -> engine::Node::Ptr {
        if (!screens) {
            engine::logError("UIControl.giveup: no screens to open the world map");
            return nullptr;
        }
        auto map = screens->mapLayer();
        if (!map) engine::logError("UIControl.giveup: the world map's layer was not made");
        return map;
    });
}
