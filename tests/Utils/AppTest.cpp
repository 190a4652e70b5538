// The App: start-up in its fixed order, what it installs and takes down again, the seeding of the
// random sources, the error banner, errors of the main routine and of the loop's callbacks, and the
// offer-wall reward path. The data owners themselves are built in tests/Data/AppStartupTest.cpp;
// here the parts are stand-ins that record when they are made.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "App.h"
#include "GameScreen.h"
#include "LogCapture.h"
#include "Logging.h"
#include "ScriptError.h"
#include "Settings.h"
#include "ShareKitManger.h"
#include "SoundUtils.h"
#include "engine/Actions.h"
#include "engine/Audio.h"
#include "engine/CallbackGuard.h"
#include "engine/Clock.h"
#include "engine/Director.h"
#include "engine/FileSystem.h"
#include "engine/Random.h"
#include "engine/Scheduler.h"
#include "engine/TouchDispatcher.h"
#include "OffscreenWindow.h"

namespace {

// One frame at 60 frames a second. The tests step the director by hand with it, so deferred work
// such as a queued reward or a scheduled callback runs only when a test asks for a frame.
constexpr float kDt = 1.f / 60.f;
// Start value of the fake clock, a whole number of seconds. One test adds 0.75 to it and expects
// seed 1700000000; a base with a fraction of .25 or more would carry into the next second.
constexpr double kT0 = 1700000000.0;

class CountingWallet : public GemsWallet {
public:
    bool addRewardGolds(int count) override {
        total += count;
        ++credits;
        // The result speaks only for the save: total and credits have already grown when it is
        // false. A caller must not read false as "nothing was added".
        return stores;
    }
    int total = 0;
    int credits = 0;
    bool stores = true;  ///< false: as on a full disk
};

class FixedSwitches : public SoundSwitches {
public:
    FixedSwitches(bool music, bool effects) : m_music(music), m_effects(effects) {}
    bool bgMusicOn() const override { return m_music; }
    bool effectMusicOn() const override { return m_effects; }

private:
    bool m_music;
    bool m_effects;
};


// A fresh folder, director, clock and silent audio per test; the App is made by the test.
class AppTest : public ::testing::Test {
protected:
    // Process id and serial number together keep the folders of parallel test processes and of
    // successive tests apart. That matters because an App locks its data folder. Removing the
    // folder first clears what an earlier run with the same process id may have left.
    void SetUp() override {
        // Static because gtest builds a new fixture object for each test; a plain member would
        // start at 0 every time and all tests of the process would share one folder.
        static std::atomic<int> serial{0};
        m_dir = (std::filesystem::temp_directory_path() /
                 ("plovenda-app-" + std::to_string(::getpid()) + "-" + std::to_string(serial++)))
                    .string();
        std::filesystem::remove_all(m_dir);
        std::filesystem::create_directories(m_dir);
    }
    // The App goes before its folder is deleted, so it never runs on a data folder that has
    // vanished. The error_code overload keeps a failed removal from throwing out of the teardown.
    void TearDown() override {
        m_app.reset();
        std::error_code ec;
        std::filesystem::remove_all(m_dir, ec);
    }

    // The director is passed as a raw pointer, so the fixture keeps owning it and it must outlive
    // the App. Passing nullopt as the seed makes the App take its seed from the clock instead.
    AppConfig config(std::optional<uint64_t> seed = 42) {
        AppConfig c;
        c.director = &m_director;
        c.dataDir = m_dir;
        c.clock = m_clock;
        c.seed = seed;
        c.audio = m_audio;
        c.language = 0;
        return c;
    }
    // Keeps the App in m_app, so the returned reference is valid only until m_app is reset or
    // replaced. A new App is constructed before the assignment lets go of an old one, so a test
    // that starts twice resets m_app first.
    App& start(StartupParts parts = {}, std::optional<uint64_t> seed = 42) {
        m_app = std::make_shared<App>(config(seed));
        m_app->start(parts);
        return *m_app;
    }
    // Parts whose makers only record their turn (they make nothing: the owners are not visible here).
    StartupParts recordingParts() {
        StartupParts p;
        // Each maker holds its own copy of this lambda, but all copies write to the fixture's
        // m_made through this. The parts must therefore not be called after the fixture is gone.
        auto note = [this](const char* name) { m_made.push_back(name); };
        p.readAhead = [note](App&) { note("readAhead"); };
        // The comma operator records the name first and then yields an empty pointer, so the maker
        // counts as called although its registry slot stays empty.
        p.userDataPlayer = [note](App&) { return note("userDataPlayer"), std::shared_ptr<UserDataPlayer>(); };
        p.stageDataPlayer = [note](App&) { return note("stageDataPlayer"), std::shared_ptr<StageDataPlayer>(); };
        p.fruitFactoryPlayer = [note](App&) {
            return note("fruitFactoryPlayer"), std::shared_ptr<FruitFactoryPlayer>();
        };
        p.playerData = [note](App&) { return note("playerData"), std::shared_ptr<PlayerData>(); };
        // The one owner that is really supplied: the reward tests read the credits from this
        // wallet, which the fixture keeps beyond the App's life.
        p.gemsWallet = [note, this](App&) -> std::shared_ptr<GemsWallet> {
            note("gemsWallet");
            return m_wallet;
        };
        // Returns no switches at all, and the menu music is still expected to play with these
        // parts: without switches the music counts as on.
        p.soundSwitches = [note](App&) -> std::shared_ptr<const SoundSwitches> {
            note("soundSwitches");
            return nullptr;
        };
        p.itemsManager = [note](App&) { return note("itemsManager"), std::shared_ptr<ItemsManager>(); };
        p.particleAnimationPlayer = [note](App&) {
            return note("particleAnimationPlayer"), std::shared_ptr<ParticleAnimationPlayer>();
        };
        p.topEffectPool = [note](App&) { return note("topEffectPool"), std::shared_ptr<TopEffectPool>(); };
        p.taskDataPlayer = [note](App&) { return note("taskDataPlayer"), std::shared_ptr<TaskDataPlayer>(); };
        p.teachDataPlayer = [note](App&) { return note("teachDataPlayer"), std::shared_ptr<TeachDataPlayer>(); };
        p.comboBurst = [note](App&) { note("comboBurst"); };
        p.boardRandom = [note](App&) { return note("boardRandom"), std::shared_ptr<BoardRandom>(); };
        p.boardModules = [note](App&) { note("boardModules"); };
        // Makes a new node on each call and keeps it in m_title, so a test can check where the App
        // attached it.
        p.titleScreen = [note, this](App&) {
            note("titleScreen");
            m_title = engine::Node::create();
            return m_title;
        };
        return p;
    }
    // Picks the banner's message lines out of the log, in order. rfind with position 0 is a
    // starts-with test, and the prefix is 16 characters long, so substr(16) leaves just the
    // message: "PLOVENDA ERROR: boom" gives "boom".
    std::vector<std::string> bannerMessages() const {
        std::vector<std::string> out;
        for (const std::string& line : m_log.texts())
            if (line.rfind("PLOVENDA ERROR: ", 0) == 0) out.push_back(line.substr(16));
        return out;
    }

    std::string m_dir;
    // Declared ahead of m_app on purpose of lifetime: members are destroyed in reverse order, so
    // the director, clock, audio and log capture all outlast the App that uses them.
    engine::Director m_director{GameScreen::logicOnly()};
    std::shared_ptr<engine::FakeClock> m_clock = std::make_shared<engine::FakeClock>(kT0);
    std::shared_ptr<engine::NullAudioBackend> m_audio = std::make_shared<engine::NullAudioBackend>();
    std::shared_ptr<CountingWallet> m_wallet = std::make_shared<CountingWallet>();
    std::vector<std::string> m_made;
    engine::Node::Ptr m_title;
    test_support::LogCapture m_log;
    std::shared_ptr<App> m_app;
};

// --- the order ---------------------------------------------------------------------------------------

TEST_F(AppTest, StartUpTakesEveryStepInItsFixedOrder) {
    App& app = start(recordingParts());
    // "random" stands here twice because the generator is seeded during the foundation and again
    // in the main routine. Moving a step in App::start means moving it in this list too.
    const std::vector<std::string> expected = {
        "switches", "schedulers", "CommonUtils", "Localizable", "preload_Sounds", "GV_docPath", "random",
        "ShareKitManger", "scheduler",
        // the first screen's pictures read ahead while the rest starts up
        "readAhead",
        // the registry, in its order, then the tutorial record
        "userDataPlayer", "stageDataPlayer", "fruitFactoryPlayer", "playerData", "gemsWallet", "soundSwitches",
        "itemsManager", "particleAnimationPlayer", "topEffectPool", "taskDataPlayer", "teachDataPlayer",
        "GF_CallbackGems", "onScriptError",
        // the main routine
        "comboBurst", "random", "boardRandom", "boardModules", "mainLayer", "titleScreen", "runWithScene", "bg_menu"};
    EXPECT_EQ(app.startupSteps(), expected);
    // The steps that have a maker, noted by the makers themselves. Together with the list above
    // this shows that a step's name is logged in the order the makers really ran, not merely
    // written down.
    EXPECT_EQ(m_made, (std::vector<std::string>{
                          "readAhead", "userDataPlayer", "stageDataPlayer", "fruitFactoryPlayer", "playerData", "gemsWallet",
                          "soundSwitches", "itemsManager", "particleAnimationPlayer", "topEffectPool", "taskDataPlayer",
                          "teachDataPlayer", "comboBurst", "boardRandom", "boardModules", "titleScreen"}));
    EXPECT_TRUE(m_log.contains("start-up done: seed 42"));
}

TEST_F(AppTest, PartsNotYetBuiltLeaveTheirSlotsEmptyAndStartUpStillCompletes) {
    // Every maker is left unset here, unlike in recordingParts(), where the makers exist but
    // mostly return empty pointers.
    App& app = start();
    const Registry& r = app.registry();
    EXPECT_FALSE(r.userDataPlayer || r.stageDataPlayer || r.fruitFactoryPlayer || r.playerData || r.itemsManager ||
                 r.particleAnimationPlayer || r.topEffectPool || r.taskDataPlayer || r.Map);
    EXPECT_FALSE(r.animation);
    EXPECT_FALSE(app.teachDataPlayer());
    // A step without a maker is left out of the list altogether; it is not logged as an empty
    // step.
    const auto& steps = app.startupSteps();
    for (const char* absent : {"userDataPlayer", "fruitFactoryPlayer", "comboBurst", "titleScreen"})
        EXPECT_EQ(std::count(steps.begin(), steps.end(), absent), 0) << absent;
    EXPECT_EQ(steps.back(), "bg_menu");
    EXPECT_EQ(m_director.getRunningScene(), app.scene().get());
}

TEST_F(AppTest, ErrorsBeforeTheMainRoutineAreNotHandledAndThoseInItAre) {
    StartupParts parts = recordingParts();
    // Both flags start at the opposite of what is expected, so a maker that was never called fails
    // the test instead of passing by accident.
    bool handlerDuringRegistry = true;
    bool handlerDuringMainRoutine = false;
    parts.itemsManager = [&](App&) {
        handlerDuringRegistry = engine::hasCallbackErrorHandler();
        return std::shared_ptr<ItemsManager>();
    };
    parts.boardModules = [&](App&) { handlerDuringMainRoutine = engine::hasCallbackErrorHandler(); };
    start(parts);
    EXPECT_FALSE(handlerDuringRegistry);
    EXPECT_TRUE(handlerDuringMainRoutine);
}

TEST_F(AppTest, MakersSeeTheFoundationAndTheEntriesMadeBeforeThem) {
    StartupParts parts = recordingParts();
    // This maker runs late in the registry, so the foundation must be complete by then. The checks
    // sit inside the maker because they are about the state during start-up, not after it.
    parts.taskDataPlayer = [&](App& app) {
        // The App appends the slash: dataDir was given without one. File names can be joined
        // straight on to docPath().
        EXPECT_EQ(app.docPath(), m_dir + "/");
        EXPECT_EQ(&GV_Instance(), &app.registry());
        EXPECT_TRUE(app.bridge());
        EXPECT_EQ(ShareKitManger::getInstance(), app.bridge());
        EXPECT_EQ(&CommonUtils::sound(), app.sound().get());
        EXPECT_EQ(engine::currentClock(), m_clock);
        return std::shared_ptr<TaskDataPlayer>();
    };
    start(parts);
}

// --- the scene and the sound -------------------------------------------------------------------

TEST_F(AppTest, TheSceneRunsWithMainLayerHoldingTheTitleScreenAndTheMenuMusicPlays) {
    App& app = start(recordingParts());
    ASSERT_TRUE(app.scene());
    EXPECT_EQ(m_director.getRunningScene(), app.scene().get());
    ASSERT_TRUE(app.mainLayer());
    EXPECT_EQ(app.mainLayer()->getParent(), app.scene().get());
    EXPECT_EQ(mainLayer(), app.mainLayer());
    ASSERT_TRUE(m_title);
    EXPECT_EQ(m_title->getParent(), app.mainLayer().get());

    // Six tracks and 34 effects loaded ahead, then the menu music at 0.5, looping.
    const auto& calls = m_audio->calls();
    const auto count = [&](const char* op) {
        return std::count_if(calls.begin(), calls.end(), [&](const engine::AudioCall& c) { return c.op == op; });
    };
    EXPECT_EQ(count("preloadMusic"), 6);
    EXPECT_EQ(count("preloadEffect"), 34);
    ASSERT_FALSE(calls.empty());
    // Checking the last recorded call also fixes the order: the music starts only after all the
    // preloading is done.
    EXPECT_EQ(calls.back().op, "playMusic");
    EXPECT_EQ(calls.back().name, "bg_menu.mp3");
    EXPECT_TRUE(calls.back().loop);
    EXPECT_FLOAT_EQ(m_audio->musicVolume(), 0.5f);
}

TEST_F(AppTest, TheMenuMusicFollowsThePlayersMusicSwitch) {
    StartupParts parts;
    // Music off and effects on, so the test fails if the App asks the wrong one of the two
    // switches.
    parts.soundSwitches = [](App&) { return std::make_shared<const FixedSwitches>(false, true); };
    start(parts);
    EXPECT_TRUE(m_audio->currentMusic().empty());
    EXPECT_FALSE(m_audio->isMusicPlaying());
}

TEST_F(AppTest, HeadlessWithoutAGivenBackendTheRecordingNullBackendIsUsed) {
    AppConfig c = config();
    c.audio = nullptr;
    m_app = std::make_shared<App>(c);
    m_app->start();
    EXPECT_TRUE(std::dynamic_pointer_cast<engine::NullAudioBackend>(m_app->audio()));
    EXPECT_EQ(engine::currentAudio(), m_app->audio());
}

// --- the random sources ------------------------------------------------------------------------

std::vector<int64_t> draws(engine::Random& r, int n) {
    // Takes n numbers one after the other and leaves the generator advanced by them, so a second
    // call on the same generator continues the sequence rather than repeating it.
    std::vector<int64_t> out;
    for (int i = 0; i < n; ++i)
        out.push_back(r.nextInt(1, 1000000));
    return out;
}

TEST_F(AppTest, TheSameSeedGivesTheSameRunTwice) {
    std::vector<int64_t> first, second;
    for (auto* out : {&first, &second}) {
        // Each round needs an App of its own, and the folder, clock and director are shared by
        // both, so the reset at the end of the loop body has to come before the next start.
        App& app = start(recordingParts(), 1234);
        *out = draws(app.random(), 20);
        EXPECT_EQ(app.boardSeed(), 1234u);
        m_app.reset();
    }
    EXPECT_EQ(first, second);
    // The main routine's seeding restarts the sequence: no draw is discarded after it.
    engine::Random fresh(1234);
    // Compared with a generator that was only seeded: whatever was drawn while the registry was
    // filled leaves no trace after the main routine seeds again.
    EXPECT_EQ(first, draws(fresh, 20));
}

TEST_F(AppTest, TheRegistryDrawsAfterTheOneDiscardedDraw) {
    StartupParts parts;
    std::vector<int64_t> inRegistry;
    parts.taskDataPlayer = [&](App& app) {
        inRegistry = draws(app.random(), 5);
        return std::shared_ptr<TaskDataPlayer>();
    };
    start(parts, 99);
    engine::Random expected(99);
    // Repeats the App's own discarded draw with the same bound, so that both generators stand at
    // the same point. Without this line the expected numbers would be one draw behind those the
    // maker saw.
    expected.nextInt(1, App::kDiscardedDrawMax);
    EXPECT_EQ(inRegistry, draws(expected, 5));
}

TEST_F(AppTest, WithoutASeedTheCurrentWholeSecondSeeds) {
    // The fraction must be cut off, not rounded: 1700000000.75 has to give seed 1700000000, where
    // rounding would give 1700000001.
    m_clock->setWallSeconds(kT0 + 0.75);
    App& app = start({}, std::nullopt);
    EXPECT_EQ(app.seed(), static_cast<uint64_t>(kT0));
    engine::Random expected(static_cast<uint64_t>(kT0));
    EXPECT_EQ(draws(app.random(), 5), draws(expected, 5));
}

// --- globals and what the App installs ---------------------------------------------------------

TEST_F(AppTest, TheGlobalsAreTheRunningAppsAndGoWithIt) {
    App& app = start(recordingParts());
    EXPECT_EQ(App::current(), &app);
    EXPECT_EQ(&GV_Instance(), &app.registry());
    EXPECT_EQ(GV_docPath(), m_dir + "/");
    EXPECT_EQ(&scheduler(), &m_director.scheduler());
    EXPECT_EQ(mainLayer(), app.mainLayer());
    EXPECT_FALSE(G_testStage());
    EXPECT_FALSE(G_friuteEliminate());

    // Copied before the reset, because app refers to an object that no longer exists afterwards.
    const auto bridge = app.bridge();
    m_app.reset();
    EXPECT_EQ(App::current(), nullptr);
    EXPECT_THROW(GV_Instance(), std::logic_error);
    EXPECT_FALSE(engine::hasCallbackErrorHandler());
    EXPECT_NE(ShareKitManger::getInstance(), bridge);
    EXPECT_NE(engine::currentClock(), m_clock);
    EXPECT_NE(engine::FileSystem::writableDir(), m_dir + "/");
    EXPECT_EQ(m_director.getRunningScene(), nullptr);
    // Leaves no bridge set for the tests that follow in the same process.
    ShareKitManger::setInstance(nullptr);
}

TEST_F(AppTest, StartRunsOnce) {
    App& app = start(recordingParts());
    // A copy, not a reference: a reference would be compared with itself below and could not show
    // a step added by the second start.
    const auto steps = app.startupSteps();
    m_made.clear();
    app.start(recordingParts());
    EXPECT_EQ(app.startupSteps(), steps);
    EXPECT_TRUE(m_made.empty());
}

// --- errors ------------------------------------------------------------------------------------

TEST_F(AppTest, AnErrorInTheMainRoutineEndsItAtOnScriptErrorAndKeepsWhatWasBuilt) {
    StartupParts parts = recordingParts();
    parts.titleScreen = [](App&) -> engine::Node::Ptr {
        // Fails inside the main routine, after the error handler is in place, so start() itself
        // returns normally and the message reaches the banner.
        Assert(false, "no title today");
        return nullptr;
    };
    App* app = nullptr;
    EXPECT_NO_THROW(app = &start(parts));
    EXPECT_EQ(bannerMessages(), (std::vector<std::string>{"no title today"}));
    const auto& steps = app->startupSteps();
    // A step is logged only once its maker has returned. The throwing title screen is therefore
    // missing from the list, and the step before it is the last one.
    EXPECT_EQ(steps.back(), "mainLayer");
    EXPECT_TRUE(app->mainLayer());
    EXPECT_TRUE(m_audio->currentMusic().empty()) << "the routine stopped before the music";
    EXPECT_TRUE(engine::hasCallbackErrorHandler());
}

TEST_F(AppTest, ASecondGameOnTheSameDataFolderStopsBeforeTouchingAnySave) {
    // The other game holds the folder's lock (the same as another process: one holder at a time).
    engine::FolderLock::Failure failure;
    auto other = engine::FolderLock::acquire(m_dir, Settings::kDataFolderLockName, &failure);
    ASSERT_TRUE(other.has_value()) << failure.why;
    m_app = std::make_shared<App>(config());
    // A try block rather than EXPECT_THROW, because the message is checked as well: it must name
    // the folder in question.
    try {
        m_app->start(recordingParts());
        ADD_FAILURE() << "start-up went on";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("another copy of the game is running on the data folder " + m_dir),
                  std::string::npos)
            << e.what();
    }
    EXPECT_TRUE(m_made.empty()) << "no owner was made, so no save was read or written";
    // Both the refused App and the other holder of the lock have to go before a new start on this
    // folder can succeed.
    m_app.reset();
    other.reset();
    start(recordingParts());
    EXPECT_FALSE(m_made.empty()) << "once the other game is gone, this one starts";
}

TEST_F(AppTest, StartUpRemovesTheTemporariesOfSavesThatWereKilled) {
    // The unnamed streams close at the end of their statements, so both files are on disk before
    // start-up begins. The two names share a beginning, which shows that the clean-up removes the
    // temporary without taking the real save along.
    std::ofstream(m_dir + "/StageInfo.sav.tmp.1.5f3a9c0e11d2b7a4") << "half a save";
    std::ofstream(m_dir + "/StageInfo.sav") << "kept";
    start(recordingParts());
    EXPECT_FALSE(std::filesystem::exists(m_dir + "/StageInfo.sav.tmp.1.5f3a9c0e11d2b7a4"));
    EXPECT_TRUE(std::filesystem::exists(m_dir + "/StageInfo.sav"));
}

TEST_F(AppTest, AnErrorWhileTheRegistryIsFilledStopsStartUpWithoutTheBanner) {
    StartupParts parts = recordingParts();
    // The registry is filled before the error handler is installed, so this error goes to the
    // caller of start() and no banner appears.
    parts.playerData = [](App&) -> std::shared_ptr<PlayerData> { throw std::runtime_error("disk on fire"); };
    // Kept in m_app although its start fails, so that the half-started App can still be asked for
    // its scene.
    m_app = std::make_shared<App>(config());
    EXPECT_THROW(m_app->start(parts), std::runtime_error);
    EXPECT_TRUE(bannerMessages().empty());
    EXPECT_FALSE(m_app->scene());
}

TEST_F(AppTest, ThrowingCallbacksOfTheLoopEndAtOnScriptErrorAndTheNextFrameRuns) {
    App& app = start(recordingParts());
    int ticks = 0;
    // Interval 0 makes it run on each frame. It shares the scheduler with the throwing timer, so
    // its count shows whether the error stopped the other callbacks.
    app.scheduler().schedule([&](float) { ++ticks; }, 0.f);
    app.scheduler().scheduleOnce([] { throw std::runtime_error("timer boom"); }, 0.f);
    app.mainLayer()->runAction(engine::CallFunc::create([] { Assert(false, "action boom"); }));
    auto listener = std::make_shared<engine::TouchListener>();
    listener->onBegan = [](const engine::Touch&) -> bool { throw std::runtime_error("touch boom"); };
    m_director.touchDispatcher().addListener(listener, app.mainLayer(), 0);

    engine::Touch t;
    EXPECT_NO_THROW(m_director.touchDispatcher().touchBegan(t));
    EXPECT_NO_THROW(m_director.stepFrame(kDt));
    // The order follows the loop: the touch is handled at once in touchBegan, before any frame;
    // within the frame the scheduler runs ahead of the actions. All three errors appear, so one
    // failure does not swallow the next.
    EXPECT_EQ(bannerMessages(), (std::vector<std::string>{"touch boom", "timer boom", "action boom"}));
    EXPECT_EQ(ticks, 1);
    m_director.stepFrame(kDt);
    EXPECT_EQ(ticks, 2);
}

// --- the banner ----------------------------------------------------------------------------------

TEST(ScriptErrorBanner, IsTheMessageBetweenTwoRulesWithTheStackAndTheFolder) {
    // The function only builds the lines and logs nothing, so the layout can be checked here with
    // a made-up stack. Each frame is indented by a tab, and the folder line comes after the
    // closing rule.
    const std::vector<std::string> lines = scriptErrorBanner("boom", {"frame a", "frame b"}, "/data/");
    const std::string rule(40, '-');
    EXPECT_EQ(lines, (std::vector<std::string>{rule, "PLOVENDA ERROR: boom", "", "stack traceback:", "\tframe a",
                                               "\tframe b", rule, "writable folder: /data/"}));
}

TEST_F(AppTest, OnScriptErrorPrintsTheBannerWithARealBacktraceAndWritesNoFile) {
    start();
    // Drops the lines logged by start-up, so that the banner begins at index 0.
    m_log.clear();
    onScriptError("it broke");
    const std::vector<std::string> lines = m_log.texts();
    const std::string rule(40, '-');
    // Seven is the smallest complete banner: four lines up to the traceback heading, one frame,
    // the closing rule and the folder line. An assertion, since the indexing below depends on it.
    ASSERT_GE(lines.size(), 7u);
    EXPECT_EQ(lines[0], rule);
    EXPECT_EQ(lines[1], "PLOVENDA ERROR: it broke");
    EXPECT_EQ(lines[2], "");
    EXPECT_EQ(lines[3], "stack traceback:");
    // Starts at index 1 because the opening rule is the same text and would be found first.
    const auto closing = std::find(lines.begin() + 1, lines.end(), rule);
    ASSERT_NE(closing, lines.end());
    // The frames begin at index 4. With the closing rule at index 9, for example, there are 5 of
    // them.
    const auto frames = closing - (lines.begin() + 4);
    EXPECT_GE(frames, 2) << "a real call stack has several frames";
    for (auto it = lines.begin() + 4; it != closing; ++it) {
        EXPECT_EQ(it->rfind('\t', 0), 0u) << *it;
        EXPECT_GT(it->size(), 1u);
    }
    // The frames are the running program's, through glibc's backtrace, with readable names.
    EXPECT_NE(lines[4].find("tests_Utils"), std::string::npos) << lines[4];
    EXPECT_TRUE(std::any_of(lines.begin() + 4, closing,
                            [](const std::string& f) { return f.find("testing::Test::Run()") != std::string::npos; }));
    EXPECT_EQ(lines.back(), "writable folder: " + m_dir + "/");
    EXPECT_FALSE(std::filesystem::exists(m_dir + "/ERRLog.txt"));
}

TEST(ScriptErrorMessage, ShowsTheTextOfAnyErrorValue) {
    struct Case {
        std::exception_ptr error;
        std::string text;
    };
    // C++ can throw a value of any type, so text is taken from exceptions, strings and literals
    // alike. A value without text, such as 42, gives a fixed message, and an empty exception
    // pointer gives "nil".
    const Case cases[] = {
        {std::make_exception_ptr(std::runtime_error("plain")), "plain"},
        {std::make_exception_ptr(AssertError("must hold")), "must hold"},
        {std::make_exception_ptr(std::string("a string")), "a string"},
        {std::make_exception_ptr("a literal"), "a literal"},
        {std::make_exception_ptr(42), "unknown error"},
        {nullptr, "nil"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(scriptErrorMessage(c.error), c.text);
}

// --- the offer-wall reward ---------------------------------------------------------------------

TEST_F(AppTest, ARewardArrivesOnTheNextFrameAndIsCreditedOnce) {
    App& app = start(recordingParts());
    app.deliverRewardLater("25");
    EXPECT_EQ(m_wallet->credits, 0) << "not during start-up: on the loop";
    m_director.stepFrame(kDt);
    EXPECT_EQ(m_wallet->credits, 1);
    EXPECT_EQ(m_wallet->total, 25);
    // Further frames, to show that the delivery was queued for one run and does not repeat.
    for (int i = 0; i < 5; ++i)
        m_director.stepFrame(kDt);
    EXPECT_EQ(m_wallet->credits, 1);
    EXPECT_TRUE(m_log.contains("offer-wall reward of 25 diamonds credited"));
}

TEST_F(AppTest, ARewardWhoseSaveFailedIsNeverReportedAsCredited) {
    App& app = start(recordingParts());
    m_wallet->stores = false;
    // Still true: the reward was accepted and added to the wallet, and only storing it failed. The
    // difference shows in the log alone.
    EXPECT_TRUE(app.deliverReward("25"));
    for (const std::string& line : m_log.texts())
        EXPECT_EQ(line.find("diamonds credited", line.size() - 17), std::string::npos) << line;
    EXPECT_TRUE(m_log.contains("offer-wall reward of 25 diamonds credited, but its save failed"));
    EXPECT_EQ(m_log.count(engine::LogLevel::Error), 1u);
}

// Both calls go into one list, so their order can be checked too: balances first, then the tip.
class RecordingDisplay : public GemsRewardDisplay {
public:
    void initBeansAndDiamon() override { calls.push_back("initBeansAndDiamon"); }
    void showGemsRewardTip(int count) override { calls.push_back("tip " + std::to_string(count)); }
    std::vector<std::string> calls;
};

TEST_F(AppTest, OnceTheMapHasJoinedARewardRefreshesItsBalancesAndShowsTheTip) {
    App& app = start(recordingParts());
    auto display = std::make_shared<RecordingDisplay>();
    // Before the map has joined, a reward is credited without any display. It is not shown later
    // either: the calls below hold only the tip for 12, while the total is 3 + 12 = 15.
    EXPECT_TRUE(app.deliverReward("3"));
    EXPECT_TRUE(display->calls.empty());
    app.setWorldMap(nullptr, display);
    EXPECT_TRUE(app.deliverReward("12"));
    EXPECT_EQ(display->calls, (std::vector<std::string>{"initBeansAndDiamon", "tip 12"}));
    EXPECT_EQ(m_wallet->total, 15);
}

TEST_F(AppTest, BadRewardsAreRefusedWithALogLine) {
    App& app = start(recordingParts());
    // Only whole numbers from 1 to 10000 pass, with nothing before or after the digits. The
    // entries with blanks, a line break or trailing words catch a parser that skips white space or
    // stops at the first strange character.
    for (const char* bad : {"0", "-5", "abc", "2.5", "10001", "", "25 gems", "nan", " 5", "5 ", "5\n"}) {
        // Cleared for each value, so that "refused" must come from this one and not from the value
        // before.
        m_log.clear();
        EXPECT_FALSE(app.deliverReward(bad)) << bad;
        EXPECT_TRUE(m_log.contains("refused")) << bad;
    }
    EXPECT_EQ(m_wallet->credits, 0);
    EXPECT_TRUE(app.deliverReward("10000"));
    EXPECT_EQ(m_wallet->total, 10000);
}

TEST_F(AppTest, ARewardWithNoPlayerRecordIsRefused) {
    // Started without parts, so the registry has no wallet to credit.
    App& app = start();
    EXPECT_FALSE(app.deliverReward("5"));
    EXPECT_TRUE(m_log.contains("no player record"));
}

TEST_F(AppTest, ARewardStillPendingWhenTheAppGoesIsDropped) {
    App& app = start(recordingParts());
    app.deliverRewardLater("7");
    m_app.reset();
    // The director outlives the App and still runs a frame. The queued delivery must neither reach
    // the destroyed App nor pay out.
    EXPECT_NO_THROW(m_director.stepFrame(kDt));
    EXPECT_EQ(m_wallet->credits, 0);
}

TEST(AppWindowed, TheRewardKeyDeliversARewardThroughTheCheckedPath) {
    SKIP_WINDOW_TEST_UNDER_ASAN();
    test_support::useOffscreenWindow();
    const std::string dir =
        (std::filesystem::temp_directory_path() / ("plovenda-app-window-" + std::to_string(::getpid()))).string();
    std::filesystem::create_directories(dir);
    {
        // The director lives in a block of its own, so that it is destroyed before the folder is
        // removed and the offscreen window set-up is undone.
        engine::DirectorConfig dc = GameScreen::config();
        dc.headless = false;
        dc.allowHiddenWindow = true;
        engine::Director director(dc);
        auto wallet = std::make_shared<CountingWallet>();
        AppConfig c;
        c.director = &director;
        c.dataDir = dir;
        c.seed = 1;
        c.audio = std::make_shared<engine::NullAudioBackend>();
        auto app = std::make_shared<App>(c);
        StartupParts parts;
        parts.gemsWallet = [wallet](App&) -> std::shared_ptr<GemsWallet> { return wallet; };
        app->start(parts);

        // Both keys are pushed before the same frame. One credit of 10 in the end means that only
        // one of the two pays out.
        for (SDL_Keycode key : {SDLK_F8, SDLK_F9}) {
            // Zeroed, so the event has no modifier keys and is not marked as a key repeat.
            SDL_Event e{};
            e.type = SDL_KEYDOWN;
            e.key.state = SDL_PRESSED;
            e.key.keysym.sym = key;
            // SDL_PushEvent returns 1 only when the event was queued; 0 means an event filter
            // dropped it, and a negative value is an error.
            ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
        }
        director.stepFrame(kDt);
        EXPECT_EQ(wallet->credits, 1);
        EXPECT_EQ(wallet->total, 10);
        // Ends the App while the director it points to still exists; the copy of the pointer in c
        // does not keep the director alive.
        app.reset();
    }
    std::filesystem::remove_all(dir);
    test_support::leaveOffscreenWindow();
}

}  // namespace
