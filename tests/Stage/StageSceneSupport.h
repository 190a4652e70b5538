// A whole game run for stage-scene tests: a headless director (no drawing), a fresh App on a
// temporary folder with a set clock and a fixed seed, the data owners and the stage layer's pools,
// and a stage table whose records a test may replace. Stages are opened the way the game opens
// them (StageLauncher).
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "App.h"
#include "BoardRandom.h"
#include "DataStartup.h"
#include "FolderSaveStore.h"
#include "FruitFactoryPlayer.h"
#include "GameScreen.h"
#include "ItemsManager.h"
#include "LogCapture.h"
#include "MissionStartShowLayer.h"
#include "ParticleAnimationPlayer.h"
#include "StageDataPlayer.h"
#include "StageLauncher.h"
#include "StageStartup.h"
#include "StageTable.h"
#include "TeachDataPlayer.h"
#include "TestStage.h"
#include "TopEffectPool.h"
#include "engine/Audio.h"
#include "engine/Clock.h"
#include "engine/Director.h"

namespace stagescene {

constexpr float kDt = 1.f / 60.f;
constexpr double kT0 = 1700000000.0;

/// Cell codes of a board from a compact list: every cell random ([0]) except those given.
inline std::vector<std::vector<int>> boardOf(const std::map<int, std::vector<int>>& cells) {
    std::vector<std::vector<int>> board(64, std::vector<int>{0});
    for (int c = 1; c <= 8; ++c)
        board[static_cast<size_t>(c - 1)] = {601, 0};  // the top row lets pieces in
    for (const auto& [cell, codes] : cells)
        board[static_cast<size_t>(cell - 1)] = codes;
    return board;
}

/// True while the stage scene shows its intro banner.
inline bool introBannerShown(const TestStage& stage) {
    if (!stage.layer) return false;
    for (const auto& child : stage.layer->getChildren())
        if (std::dynamic_pointer_cast<MissionStartShowLayer>(ScreenLayer::ofLayer(*child))) return true;
    return false;
}

class StageSceneTest : public ::testing::Test {
protected:

    void SetUp() override {
        static std::atomic<int> serial{0};
        m_dir = (std::filesystem::temp_directory_path() /
                 ("plovenda-stage-" + std::to_string(::getpid()) + "-" + std::to_string(serial++)))
                    .string();
        std::filesystem::remove_all(m_dir);
        std::filesystem::create_directories(m_dir);
    }
    void TearDown() override {
        m_app.reset();
        FruitFactoryPlayer::resetInstance();
        TopEffectPool::resetInstance();
        ParticleAnimationPlayer::resetInstance();
        std::error_code ec;
        std::filesystem::remove_all(m_dir, ec);
    }

    /// The game's stage table with `replaced` put over its records (same id) before the run starts.
    void replaceStage(const StageRecord& record) { m_replaced[record.id] = record; }
    /// A stage of the game's table, to change and put back with replaceStage.
    static StageRecord stageOfTable(int id) {
        StageTable table;
        table.loadDefault();
        return table.stageInfoForId(id).value();
    }

    /// Starts the run: data owners, pools, the board's random source; no title screen.
    App& start(uint64_t seed = 42, TeachOverlayFactory overlays = {}) {
        AppConfig c;
        c.director = &director;
        c.dataDir = m_dir;
        c.clock = clock;
        c.seed = seed;
        c.audio = audio;
        c.language = 0;
        m_app = std::make_shared<App>(c);
        StartupParts parts = dataStartupParts();
        addStageParts(parts);
        const auto replaced = m_replaced;
        const auto defaultMaker = parts.stageDataPlayer;
        parts.stageDataPlayer = [replaced](App& app) {
            StageTable base;
            base.loadDefault();
            nlohmann::json list = nlohmann::json::array();
            for (const StageRecord& r : base.records())
                list.push_back(stageRecordToJson(replaced.count(r.id) ? replaced.at(r.id) : r));
            auto table = std::make_shared<StageTable>();
            table->loadFromJson(list, "test stages");
            return std::make_shared<StageDataPlayer>(std::make_shared<FolderSaveStore>(app.docPath()),
                                                     std::shared_ptr<const StageTable>(table));
        };
        if (overlays) {
            parts.teachDataPlayer = [overlays](App& app) {
                return std::make_shared<TeachDataPlayer>(std::make_shared<FolderSaveStore>(app.docPath()), app.clock(),
                                                         overlays);
            };
        }
        parts.boardRandom = [](App& app) { return std::make_shared<PcgBoardRandom>(app.boardSeed()); };
        if (moreParts) moreParts(parts);
        m_app->start(parts);
        return *m_app;
    }

    /// Opens a stage as the game does and lets its first frame run.
    std::shared_ptr<TestStage> open(int stageId, int bonus = 0) {
        auto stage = StageLauncher::startStage(stageId, bonus);
        frames(1);
        return stage;
    }
    /// Opens a stage and lets its intro banner play out, so that touches reach the stage.
    std::shared_ptr<TestStage> openPlayable(int stageId, int bonus = 0) {
        auto stage = open(stageId, bonus);
        for (int i = 0; i < 600 && stage && introBannerShown(*stage); ++i) frames(1);
        EXPECT_TRUE(stage && !introBannerShown(*stage)) << "the intro banner of stage " << stageId << " never ended";
        return stage;
    }

    /// Sets the charges of a prop kind.
    void setCharges(int type, int count) {
        auto item = m_app->registry().itemsManager->getItemByType(type);
        while (item->getCount().count > count)
            if (!item->subCount(1)) break;
        while (item->getCount().count < count)
            if (!item->addCount(1)) break;
    }

    void frames(int n) {
        for (int i = 0; i < n; ++i) director.stepFrame(kDt);
    }
    void seconds(float s) { frames(static_cast<int>(s / kDt + 0.5f)); }

    engine::Director director{GameScreen::logicOnly()};
    std::shared_ptr<engine::FakeClock> clock = std::make_shared<engine::FakeClock>(kT0);
    std::shared_ptr<engine::NullAudioBackend> audio = std::make_shared<engine::NullAudioBackend>();
    test_support::LogCapture log;
    std::shared_ptr<App> m_app;
    std::string m_dir;
    std::map<int, StageRecord> m_replaced;
    /// The start-up parts of layers above the stage (the world map's), added by start().
    std::function<void(StartupParts&)> moreParts;
};

}  // namespace stagescene
