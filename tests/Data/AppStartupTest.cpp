// Start-up with the real data owners: an empty folder and folders of damaged save files both come
// up, in the registry's order, with every owner at its defaults; the same seed and clock give the
// same run twice; the player record is wired in as the reward wallet, the sound switches and the
// analytics source.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "App.h"
#include "DataStartup.h"
#include "DataTestSupport.h"
#include "GameScreen.h"
#include "ItemsManager.h"
#include "PlayerData.h"
#include "SaveCodec.h"
#include "ShareKitManger.h"
#include "StageDataPlayer.h"
#include "TaskDataPlayer.h"
#include "TeachDataPlayer.h"
#include "UserDataPlayer.h"
#include "engine/Audio.h"
#include "engine/Director.h"
#include "engine/FileSystem.h"

namespace {

using data_test::CountingSaveStore;
using data_test::kT0;

constexpr float kDt = 1.f / 60.f;

// The save files in the order their owners are made.
const std::vector<std::string> kSaveFiles = {"StageInfo", "pNormalLayer", "ItemsData", "TaskInfo", "TeachData"};
// The registry's data owners and the tutorial record, in start-up order.
const std::vector<std::string> kOwners = {"userDataPlayer", "stageDataPlayer", "playerData",
                                          "itemsManager",   "taskDataPlayer",  "teachDataPlayer"};

// Everything the data owners hold after start-up.
struct OwnersState {
    PlayerInfo player;
    StageProgress stages;
    std::vector<ItemRecord> items;
    TaskInfo tasks;
    std::set<int> teach;
    bool operator==(const OwnersState&) const = default;
};

OwnersState stateOf(App& app) {
    OwnersState s;
    const Registry& r = app.registry();
    s.player = r.playerData->getPlayerInfo();
    s.stages = r.stageDataPlayer->stageInfo();
    for (const ItemRecord& d : ItemsManager::ItemsInfo())
        s.items.push_back(r.itemsManager->getItemByType(d.type)->record());
    s.tasks = r.taskDataPlayer->taskInfo();
    s.teach = app.teachDataPlayer()->teachData();
    return s;
}

// Each maker logs a marker line before it runs, so the log shows which owner said what.
template <class T>
void traced(std::function<std::shared_ptr<T>(App&)>& maker, const std::string& name) {
    maker = [inner = maker, name](App& app) {
        engine::logInfo("making ", name);
        return inner(app);
    };
}

StartupParts tracedDataParts(std::shared_ptr<SaveStore> store) {
    StartupParts p = dataStartupParts(std::move(store));
    traced(p.userDataPlayer, "userDataPlayer");
    traced(p.stageDataPlayer, "stageDataPlayer");
    traced(p.playerData, "playerData");
    traced(p.itemsManager, "itemsManager");
    traced(p.taskDataPlayer, "taskDataPlayer");
    traced(p.teachDataPlayer, "teachDataPlayer");
    return p;
}


class AppStartupTest : public data_test::DataTest {
protected:
    void TearDown() override {
        m_app.reset();
        data_test::DataTest::TearDown();
    }

    // A folder of its own under the test's folder, with a counting store over it.
    std::shared_ptr<CountingSaveStore> folder(const std::string& name) {
        const std::string dir = m_dir + "/" + name;
        std::filesystem::create_directories(dir);
        return std::make_shared<CountingSaveStore>(dir);
    }
    App& start(const std::shared_ptr<CountingSaveStore>& store, uint64_t seed = 42) {
        m_app.reset();
        AppConfig c;
        c.director = &m_director;
        c.dataDir = store->files().folder();
        c.clock = m_clock;
        c.seed = seed;
        c.audio = m_audio;
        c.language = 0;
        m_app = std::make_shared<App>(c);
        m_app->start(tracedDataParts(store));
        return *m_app;
    }
    // The index of the first log line containing `part` at or after `from`; -1 when none.
    int lineOf(const std::string& part, int from = 0) const {
        const auto texts = m_log.texts();
        for (int i = from; i < static_cast<int>(texts.size()); ++i)
            if (texts[i].find(part) != std::string::npos) return i;
        return -1;
    }
    void expectOwnersMadeInOrder() const {
        int at = -1;
        for (const std::string& owner : kOwners) {
            const int line = lineOf("making " + owner, at + 1);
            EXPECT_GT(line, at) << owner << " made out of order";
            at = line;
        }
    }

    engine::Director m_director{GameScreen::logicOnly()};
    std::shared_ptr<engine::NullAudioBackend> m_audio = std::make_shared<engine::NullAudioBackend>();
    std::shared_ptr<App> m_app;
};

// --- an empty folder ---------------------------------------------------------------------------

TEST_F(AppStartupTest, AnEmptyFolderStartsInOrderWithEveryOwnerAtItsDefaults) {
    const auto store = folder("empty");
    App& app = start(store);
    expectOwnersMadeInOrder();
    EXPECT_EQ(m_log.count(engine::LogLevel::Warning), 0u);
    EXPECT_EQ(m_log.count(engine::LogLevel::Error), 0u);

    const Registry& r = app.registry();
    ASSERT_TRUE(r.userDataPlayer && r.stageDataPlayer && r.playerData && r.itemsManager && r.taskDataPlayer);
    ASSERT_TRUE(app.teachDataPlayer());
    // Entries whose layers are not built yet stay empty.
    EXPECT_FALSE(r.fruitFactoryPlayer || r.particleAnimationPlayer || r.topEffectPool || r.Map);

    EXPECT_EQ(r.userDataPlayer->getUserDocPath(), store->files().folder());
    EXPECT_EQ(r.playerData->getPlayerInfo(), PlayerInfo{});
    EXPECT_EQ(r.stageDataPlayer->stageInfo(), StageProgress{});
    EXPECT_EQ(r.stageDataPlayer->getStageTotalCount(), 160);
    for (const ItemRecord& d : ItemsManager::ItemsInfo())
        EXPECT_EQ(r.itemsManager->getItemByType(d.type)->record(), d) << d.type;
    EXPECT_TRUE(app.teachDataPlayer()->teachData().empty());
    EXPECT_EQ(r.taskDataPlayer->getLoginDays(), 1);

    // The owners that write their defaults at once did so, once; the stage progress waits for a win.
    EXPECT_EQ(store->writes("StageInfo"), 0);
    for (const char* written : {"pNormalLayer", "ItemsData", "TaskInfo", "TeachData"})
        EXPECT_EQ(store->writes(written), 1) << written;
    // The first screen comes up with the menu music.
    EXPECT_EQ(m_director.getRunningScene(), app.scene().get());
    EXPECT_EQ(m_audio->currentMusic(), "bg_menu.mp3");
}

// --- damaged save files --------------------------------------------------------------------------

struct Damage {
    const char* name;
    // The bytes to put in a save file, given that file's good bytes from an earlier run.
    std::function<std::string(const std::string& base, const std::string& good)> bytes;
};

class DamagedSaves : public AppStartupTest, public ::testing::WithParamInterface<Damage> {};

TEST_P(DamagedSaves, StartInOrderWithTheDefaultsAndOneWarningPerFile) {
    // A good run first: its files give the truncation case something real to cut, and its owners
    // the defaults to compare with (same seed, same clock: the same task picks).
    const auto good = folder("good");
    {
        App& app = start(good);
        // A change that must not survive: the damaged run starts from defaults, not from this.
        app.registry().playerData->addGolds(500);
    }
    m_app.reset();
    const auto reference = folder("reference");
    const OwnersState defaults = stateOf(start(reference));
    m_app.reset();

    const auto damaged = folder("damaged");
    for (const std::string& base : kSaveFiles) {
        const auto bytes = engine::FileSystem::readFile(good->files().pathOf(base));
        damaged->putBytes(base, GetParam().bytes(base, bytes.value_or("")));
    }
    m_log.clear();
    App& app = start(damaged);

    expectOwnersMadeInOrder();
    EXPECT_EQ(stateOf(app), defaults);
    EXPECT_EQ(m_log.count(engine::LogLevel::Error), 0u);
    // Each file is reported while its own owner is made, in the registry's order.
    const std::vector<std::pair<std::string, std::string>> ownerOfFile = {{"StageInfo", "stageDataPlayer"},
                                                                          {"pNormalLayer", "playerData"},
                                                                          {"ItemsData", "itemsManager"},
                                                                          {"TaskInfo", "taskDataPlayer"},
                                                                          {"TeachData", "teachDataPlayer"}};
    for (size_t i = 0; i < ownerOfFile.size(); ++i) {
        const auto& [file, owner] = ownerOfFile[i];
        const int made = lineOf("making " + owner);
        const int warned = lineOf(file + ".sav", made);
        const int next = i + 1 < ownerOfFile.size() ? lineOf("making " + ownerOfFile[i + 1].second) : 1 << 30;
        EXPECT_GT(warned, made) << file << " was not reported";
        EXPECT_LT(warned, next) << file << " was reported out of its owner's turn";
        int count = 0;
        for (const auto& [level, text] : m_log.lines())
            count += level == engine::LogLevel::Warning && text.find("/" + file + ".sav") != std::string::npos;
        EXPECT_EQ(count, 1) << file;
    }
    EXPECT_EQ(m_director.getRunningScene(), app.scene().get());
    EXPECT_EQ(m_audio->currentMusic(), "bg_menu.mp3");
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, DamagedSaves,
    ::testing::Values(Damage{"noise", [](const std::string&,
                                         const std::string&) { return std::string("\x13\x97garbage\xff\x01", 12); }},
                      Damage{"empty", [](const std::string&, const std::string&) { return std::string(); }},
                      Damage{"truncated", [](const std::string&,
                                             const std::string& good) { return good.substr(0, good.size() / 2); }},
                      Damage{"notATable",
                             [](const std::string& base, const std::string&) {
                                 // A plain record that parses but is a number, under each file's record name.
                                 static const std::map<std::string, std::string> names = {{"StageInfo", "StageInfo"},
                                                                                          {"pNormalLayer", "playInfo"},
                                                                                          {"ItemsData", "itemsData"},
                                                                                          {"TaskInfo", "TaskInfo"},
                                                                                          {"TeachData", "TeachData"}};
                                 return SaveCodec::serializePlain(SaveValue(5.0), names.at(base));
                             }}),
    [](const ::testing::TestParamInfo<Damage>& tp) { return std::string(tp.param.name); });

// --- the same run twice -------------------------------------------------------------------------

TEST_F(AppStartupTest, TheSameSeedAndClockGiveTheSameRunTwice) {
    std::vector<OwnersState> states;
    std::vector<std::vector<std::string>> files;
    std::vector<std::vector<int64_t>> draws;
    for (const char* run : {"first", "second"}) {
        const auto store = folder(run);
        App& app = start(store, 7);
        states.push_back(stateOf(app));
        std::vector<int64_t> d;
        for (int i = 0; i < 10; ++i)
            d.push_back(app.random().nextInt(1, 1000000));
        draws.push_back(d);
        std::vector<std::string> bytes;
        for (const std::string& base : kSaveFiles)
            bytes.push_back(engine::FileSystem::readFile(store->files().pathOf(base)).value_or("(none)"));
        files.push_back(bytes);
        m_app.reset();
    }
    EXPECT_EQ(states[0], states[1]);
    EXPECT_EQ(files[0], files[1]);
    EXPECT_EQ(draws[0], draws[1]);

    // Another seed is another run.
    App& other = start(folder("other"), 8);
    std::vector<int64_t> d;
    for (int i = 0; i < 10; ++i)
        d.push_back(other.random().nextInt(1, 1000000));
    EXPECT_NE(d, draws[0]);
}

// --- the player record's wiring ------------------------------------------------------------------

TEST_F(AppStartupTest, AnOfferWallRewardCreditsThePlayerRecordOnceAndIsSaved) {
    const auto store = folder("reward");
    App& app = start(store);
    const int64_t before = app.registry().playerData->getGolds();
    store->resetCounts();
    app.deliverRewardLater("25");
    app.deliverRewardLater("-1");
    for (int i = 0; i < 3; ++i)
        m_director.stepFrame(kDt);
    EXPECT_EQ(app.registry().playerData->getGolds(), before + 25);
    EXPECT_EQ(store->writes("pNormalLayer"), 1) << "the refused reward wrote nothing";
    PlayerData reread(store, m_clock);
    EXPECT_EQ(reread.getGolds(), before + 25);
    const auto& lines = app.bridge()->lines();
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& l) { return l.find("\"credited\":true") != std::string::npos; }),
              1);
}

TEST_F(AppStartupTest, TheSavedMusicSwitchDecidesWhetherTheMenuMusicPlays) {
    const auto store = folder("quiet");
    {
        PlayerData player(store, m_clock);
        player.getPlayerInfo().SettingInfo.settingBgMusic = false;
        player.saveChange();
    }
    start(store);
    EXPECT_TRUE(m_audio->currentMusic().empty());
    const auto& calls = m_audio->calls();
    EXPECT_EQ(std::count_if(calls.begin(), calls.end(), [](const engine::AudioCall& c) { return c.op == "playMusic"; }),
              0);
}

TEST_F(AppStartupTest, ThePlayerRecordsAnalyticsEventsGoToTheBridge) {
    App& app = start(folder("events"));
    app.registry().playerData->subHearts(1);
    app.registry().playerData->addHearts(1);
    const auto& lines = app.bridge()->lines();
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& l) {
        return l.find("AnalysisUMData") != std::string::npos && l.find("recovery_heart") != std::string::npos;
    }));
}

}  // namespace
