// Shared by the stage-end screen tests: a fresh App over a temporary folder with a fake clock, a
// fixed seed, the recording sound backend and a stage table with a few stages made for the
// cases; a fake board and a fake world map that record what the screens ask of them; taps
// through the touch dispatcher, so touch priorities take part.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "App.h"
#include "DataStartup.h"
#include "FolderSaveStore.h"
#include "GameScreen.h"
#include "LogCapture.h"
#include "PlayerData.h"
#include "SettlementBoard.h"
#include "SettlementWorld.h"
#include "ShareKitManger.h"
#include "StageDataPlayer.h"
#include "StageTable.h"
#include "engine/Audio.h"
#include "engine/Clock.h"
#include "engine/Director.h"
#include "engine/Log.h"
#include "engine/PushButton.h"
#include "engine/TouchDispatcher.h"

namespace stage_end_test {

using LogCapture = test_support::LogCapture;

/// A Tuesday in November 2023.
inline constexpr int64_t kT0 = 1700000000;

/// Records every call the screens make on the board.
class FakeBoard : public SettlementBoard {
public:
    void GameWin() override { ++wins; }
    void revivalGameStage() override {
        ++revivals;
        ++revivalCount;
    }
    int getRevivalCount() const override { return revivalCount; }
    void ExitChessBoxUnRegister() override { ++exits; }

    int wins = 0;
    int revivals = 0;
    int exits = 0;
    int revivalCount = 0;
};

/// The world map as the screens reach it: a map layer, a popup per retry, a dialog per purchase.
class FakeWorld : public SettlementWorld {
public:
    engine::Node::Ptr createMissionStartLayer(int stageId, std::function<void()> onClose) override {
        popupStages.push_back(stageId);
        closePopup = std::move(onClose);
        popup = engine::Node::create();
        return popup;
    }
    engine::Node::Ptr mapLayer() override { return map; }
    void initBeansAndDiamon() override { ++balanceRefreshes; }
    void setNeedMoveHeadFlag(bool on) override { headMoves += on ? 1 : 0; }
    engine::Node::Ptr createPurchasePropsItemLayer(const PurchaseRequest& request) override {
        purchases.push_back(request);
        dialog = engine::Node::create();
        return dialog;
    }

    engine::Node::Ptr map = engine::Layer::create();
    engine::Node::Ptr popup;
    engine::Node::Ptr dialog;
    std::function<void()> closePopup;
    std::vector<int> popupStages;
    std::vector<PurchaseRequest> purchases;
    int headMoves = 0;
    int balanceRefreshes = 0;
};

/// Stage ids of the made-up stages.
inline constexpr int kClassicStage = 3;    ///< targets 23 × 4 of kinds 1–4, stars 100/110/120, 20 moves
inline constexpr int kBossStage = 25;      ///< boss: 50 + 50 of kinds 1 and 2, stars 100/110/120, 18 moves
inline constexpr int kTwoTargetStage = 7;  ///< targets 2:23 and 3:23 (and a 0 row of kind 5), 20 moves
inline constexpr int kLateStage = 12;      ///< like the classic stage

/// The game's table with the made-up stages in place of theirs.
inline std::shared_ptr<StageTable> testStageTable() {
    StageTable shipped;
    shipped.loadDefault();
    nlohmann::json list = nlohmann::json::array();
    for (StageRecord record : shipped.records()) {
        auto targets = [&](std::vector<ItemTarget> rows) { record.level.itemTargets = std::move(rows); };
        if (record.id == kClassicStage || record.id == kLateStage) {
            record.level.gameMode = "plovenda_classic";
            record.level.numberOfTurns = 20;
            record.level.starlevel = {100, 110, 120};
            targets({{23, 1}, {23, 2}, {23, 3}, {23, 4}});
        } else if (record.id == kBossStage) {
            record.level.gameMode = "plovenda_boss";
            record.level.numberOfTurns = 18;
            record.level.starlevel = {100, 110, 120};
            targets({{50, 1}, {50, 2}});
        } else if (record.id == kTwoTargetStage) {
            record.level.gameMode = "plovenda_classic";
            record.level.numberOfTurns = 20;
            record.level.starlevel = {100, 110, 120};
            targets({{23, 2}, {0, 5}, {23, 3}});
        }
        list.push_back(stageRecordToJson(record));
    }
    auto table = std::make_shared<StageTable>();
    EXPECT_TRUE(table->loadFromJson(list, "test stages")) << table->lastError();
    return table;
}

/// A running App with the data owners over a fresh folder, the made-up stages, and a fake world
/// installed (uninstallWorld() to see the screens without one).
class StageEndTest : public ::testing::Test {
protected:
    void SetUp() override {
        static std::atomic<int> serial{0};
        m_dir = (std::filesystem::temp_directory_path() /
                 ("plovenda-stage-end-" + std::to_string(::getpid()) + "-" + std::to_string(serial++)))
                    .string();
        std::filesystem::remove_all(m_dir);
        std::filesystem::create_directories(m_dir);

        AppConfig c;
        c.director = &director;
        c.dataDir = m_dir;
        c.clock = clock;
        c.seed = 7;
        c.audio = audio;
        c.language = 0;
        m_app = std::make_unique<App>(c);
        StartupParts parts = dataStartupParts();
        const std::shared_ptr<StageTable> stages = testStageTable();
        parts.stageDataPlayer = [stages](App& app) {
            return std::make_shared<StageDataPlayer>(std::make_shared<FolderSaveStore>(app.docPath()),
                                                     std::shared_ptr<const StageTable>(stages));
        };
        m_app->start(parts);
        SettlementWorld::install(world);
        // The stage scene stands on the root layer as it does in a stage.
        stageScene = engine::Layer::create();
        m_app->mainLayer()->addChild(stageScene);
        audio->clearCalls();
    }
    void TearDown() override {
        SettlementWorld::install(nullptr);
        m_app.reset();
        std::error_code ec;
        std::filesystem::remove_all(m_dir, ec);
    }

    void uninstallWorld() { SettlementWorld::install(nullptr); }

    App& app() { return *m_app; }
    PlayerData& player() { return *m_app->registry().playerData; }
    StageDataPlayer& progress() { return *m_app->registry().stageDataPlayer; }
    const engine::Node::Ptr& root() { return m_app->mainLayer(); }

    /// The table the board hands over: the stage's record and the board's own tally.
    SettlementData dataFor(int stageId, std::optional<int> remain = std::nullopt) {
        SettlementData data;
        data.stageInfoData = *progress().stageInfoForId(stageId);
        data.HadGetItemTargets = WeakLink<std::map<int, ItemTarget>>(tally, m_tallyAnchor);
        data.remainNumberOfTurns = remain;
        return data;
    }
    /// Sets the tally to the given amounts per kind.
    void collect(const std::map<int, int>& amounts) {
        tally.clear();
        for (const auto& [type, amount] : amounts)
            tally[type] = ItemTarget{amount, type};
    }

    /// How many times an effect was played.
    size_t effectsPlayed(std::string_view name) const {
        return static_cast<size_t>(
            std::count_if(audio->calls().begin(), audio->calls().end(), [&](const engine::AudioCall& c) {
                return c.op == "playEffect" && c.name.find(name) != std::string::npos;
            }));
    }
    /// How many times an analytics event went to the bridge.
    size_t eventsSent(std::string_view event) const {
        const std::string marker = "\"event\":\"" + std::string(event) + "\"";
        size_t n = 0;
        for (const std::string& line : m_app->bridge()->lines())
            n += line.find(marker) != std::string::npos;
        return n;
    }

    /// Taps beside and on a screen over the stage and answers how many of the taps reached a
    /// listener standing for the board (touch priority -8) under it.
    int tapsReachingTheBoard() {
        int boardTouches = 0;
        auto listener = std::make_shared<engine::TouchListener>();
        listener->onBegan = [&](const engine::Touch&) { return ++boardTouches, true; };
        director.touchDispatcher().addListener(listener, stageScene, -8);
        tap({320, 100});
        tap({320, 600});
        director.touchDispatcher().removeListener(listener.get());
        return boardTouches;
    }
    /// A touch down and up at a design point.
    void tap(engine::Vec2 at) {
        ++m_touchId;
        director.touchDispatcher().touchBegan(engine::Touch{m_touchId, at, at, at});
        director.touchDispatcher().touchEnded(engine::Touch{m_touchId, at, at, at});
    }
    /// A tap on the middle of a button.
    void tapButton(const engine::PushButton::Ptr& button) {
        ASSERT_TRUE(button);
        const engine::Size s = button->getContentSize();
        tap(button->convertToWorldSpace({s.width / 2.f, s.height / 2.f}));
    }
    void step(float seconds) { director.stepSeconds(seconds); }

    engine::Director director{GameScreen::logicOnly()};
    std::shared_ptr<engine::FakeClock> clock = std::make_shared<engine::FakeClock>(static_cast<double>(kT0));
    std::shared_ptr<engine::NullAudioBackend> audio = std::make_shared<engine::NullAudioBackend>();
    std::shared_ptr<FakeWorld> world = std::make_shared<FakeWorld>();
    std::shared_ptr<FakeBoard> board = std::make_shared<FakeBoard>();
    std::map<int, ItemTarget> tally;
    std::shared_ptr<int> m_tallyAnchor = std::make_shared<int>(0);
    engine::Node::Ptr stageScene;
    LogCapture log;

private:
    std::string m_dir;
    std::unique_ptr<App> m_app;
    int m_touchId = 0;
};

}  // namespace stage_end_test
