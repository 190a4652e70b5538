// A whole run for the world-map tests: the stage tests' run (a headless director, a fresh App on a
// temporary folder with a set clock, the recording sound backend, the data owners, the stage
// layer's pools, a stage table whose records a test may replace) with the map's start-up parts (the
// title screen first). The map's dialogs are recording fakes; touches go through
// the touch dispatcher, so priorities, the scroll view and the buttons take part as in the game.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "../Stage/StageSceneSupport.h"
#include "Map.h"
#include "MapScrollLayer.h"
#include "MapStartup.h"
#include "MissionStartLayer.h"
#include "PlayerData.h"
#include "ScreenFlow.h"
#include "ScreenLayer.h"
#include "ShareKitManger.h"
#include "TaskDataPlayer.h"
#include "engine/NumberPulseLabel.h"
#include "engine/TouchDispatcher.h"

namespace maptest {

using stagescene::kDt;
/// Where the title's play image stands.
inline const engine::Vec2 kPlayImage{320.f, 300.f};

/// What the map's dialogs were asked for; each request gets a plain layer.
struct DialogLog {
    std::vector<PurchaseRequest> purchases;
    std::vector<ExchangeRequest> exchanges;
    int taskDaily = 0;
    int taskLogin = 0;
    std::vector<int> tips;
    std::vector<engine::Node::Ptr> layers;

    MapDialogMakers makers() {
        MapDialogMakers m;
        m.purchasePropsItem = [this](const PurchaseRequest& r) {
            purchases.push_back(r);
            return made();
        };
        m.billingPurchase = [this](const ExchangeRequest& r) {
            exchanges.push_back(r);
            return made();
        };
        m.taskDaily = [this] {
            ++taskDaily;
            return made();
        };
        m.taskLogin = [this] {
            ++taskLogin;
            return made();
        };
        m.gemsRewardTip = [this](int count) {
            tips.push_back(count);
            return made();
        };
        return m;
    }
    engine::Node::Ptr made() {
        layers.push_back(engine::Layer::create());
        return layers.back();
    }
};

class MapTest : public stagescene::StageSceneTest {
protected:
    MapTest() { moreParts = addMapParts; }

    /// Starts the run with the title screen on the root layer and the map made (not shown), its
    /// dialogs recording. `before` may change the saved progress, hearts and balances first.
    App& start(const std::function<void(App&)>& before = {}) {
        StageSceneTest::start(42);
        if (before) before(*m_app);
        // Made ahead of the title's touch (which finds the same map), so its dialogs record.
        map().dialogs.makers() = dialogs.makers();
        frames(1);
        return *m_app;
    }
    /// start, then the title's play image: the map on the root layer.
    App& startOnMap(const std::function<void(App&)>& before = {}) {
        start(before);
        tap(kPlayImage);
        frames(30);
        return *m_app;
    }

    Map& map() { return *Map::create().map; }
    MapScrollLayer& board() { return *map().mapScrollObj; }
    StageDataPlayer& progress() { return *m_app->registry().stageDataPlayer; }
    PlayerData& player() { return *m_app->registry().playerData; }

    /// A tap: down and up at one point, then a frame.
    void tap(engine::Vec2 p) {
        engine::Touch t{0, p, p, p};
        director.touchDispatcher().touchBegan(t);
        director.touchDispatcher().touchEnded(t);
        frames(1);
    }
    /// A drag of the finger from a to b in `steps` moves, one a frame, then the lift.
    void drag(engine::Vec2 a, engine::Vec2 b, int steps = 10) {
        engine::Touch t{0, a, a, a};
        director.touchDispatcher().touchBegan(t);
        for (int i = 1; i <= steps; ++i) {
            t.previous = t.location;
            t.location = a + (b - a) * (static_cast<float>(i) / static_cast<float>(steps));
            director.touchDispatcher().touchMoved(t);
            frames(1);
        }
        director.touchDispatcher().touchEnded(t);
        frames(1);
    }
    /// Where a stage's button stands on the screen now.
    engine::Vec2 buttonPoint(int stageId) {
        const auto b = board().button(stageId);
        return b && b->getParent() ? b->getParent()->convertToWorldSpace(b->getPosition()) : engine::Vec2{};
    }
    /// Scrolls the map at once so that a stage's button stands at half the window's height.
    void scrollTo(int stageId) {
        const engine::Vec2 pos = board().getCurStageButtonPos(stageId);
        map().scrollView->setContentOffset({0.f, -pos.y + 568.f});
        frames(1);
    }

    /// Frames of game time; the wall clock moves with them (the heart clock reads it). These stand
    /// in for the stage tests' own, which leave the clock alone.
    void frames(int n) {
        for (int i = 0; i < n; ++i) {
            clock->advance(kDt);
            director.stepFrame(kDt);
        }
    }
    void seconds(float s) { frames(static_cast<int>(s / kDt + 0.5f)); }

    /// The screens on the root layer, by their layers.
    std::vector<engine::Node*> rootScreens() const {
        std::vector<engine::Node*> out;
        for (const auto& child : m_app->mainLayer()->getChildren()) out.push_back(child.get());
        return out;
    }
    /// The dialogs of a kind among a node's children.
    template <class Screen>
    std::vector<std::shared_ptr<Screen>> screensOn(const engine::Node& parent) const {
        std::vector<std::shared_ptr<Screen>> out;
        for (const auto& child : parent.getChildren())
            if (auto s = std::dynamic_pointer_cast<Screen>(ScreenLayer::ofLayer(*child))) out.push_back(s);
        return out;
    }
    /// The stage-start popups over the map.
    std::vector<std::shared_ptr<MissionStartLayer>> popups() const {
        const auto m = Map::existing();
        return m && m->layer ? screensOn<MissionStartLayer>(*m->layer) : std::vector<std::shared_ptr<MissionStartLayer>>{};
    }
    /// The bridge's requests of a kind with an argument so far.
    int requests(int kind, int argument) const {
        int n = 0;
        for (const std::string& line : m_app->bridge()->lines()) {
            const auto j = nlohmann::json::parse(line);
            n += j.value("call", "") == "requestPushApplication" && j.value("kind", -1) == kind &&
                 j.value("argument", -1) == argument;
        }
        return n;
    }
    /// The analytics events of a name so far.
    int events(std::string_view name) const {
        int n = 0;
        for (const std::string& line : m_app->bridge()->lines()) {
            const auto j = nlohmann::json::parse(line);
            n += j.value("call", "") == "AnalysisUMData" && j.value("event", "") == name;
        }
        return n;
    }
    /// The button sounds played so far.
    int buttonSounds() const {
        int n = 0;
        for (const auto& call : audio->calls()) n += call.op == "playEffect" && call.name.find("ef_button") == 0;
        return n;
    }
    static std::string text(const engine::Node::Ptr& label) {
        return label ? engine::labelText(label.get()).value_or("<none>") : "<no label>";
    }

    DialogLog dialogs;
};

}  // namespace maptest
