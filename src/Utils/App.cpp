#include "App.h"

#include <stdexcept>
#include <utility>

#include <nlohmann/json.hpp>

#include "CommonUtils.h"
#include "Localization.h"
#include "Logging.h"
#include "Schedulers.h"
#include "ScriptError.h"
#include "Settings.h"
#include "ShareKitManger.h"
#include "SoundUtils.h"
#include "engine/Assets.h"
#include "engine/Audio.h"
#include "engine/CallbackGuard.h"
#include "engine/Clock.h"
#include "engine/DeviceLanguage.h"
#include "engine/Director.h"
#include "engine/FileSystem.h"
#include "engine/Scheduler.h"

namespace {

// Not owning. The constructor saves the old value in m_previous and the destructor puts it back.
App* s_current = nullptr;

// The desktop stand-in for the native side's offer wall: a key that grants a reward, windowed only.
constexpr const char* kRewardKey = "F9";
constexpr const char* kRewardKeyGems = "10";

// Sound names are file names ("bg_menu.mp3"), found in the assets' sounds folder.
engine::SoundResolver assetSounds() {
    return [](const std::string& name) {
        const auto path = engine::assets::find(name);
        // A name that is not found gives an empty path, not an error.
        return path ? path->string() : std::string();
    };
}

}  // namespace

App::App(AppConfig config) : m_config(std::move(config)) {
    m_director = m_config.director ? m_config.director : engine::Director::current();
    // Thrown before s_current changes, so a failed construction leaves the current App as it was.
    if (!m_director) throw std::logic_error("App: no director to run on");
    m_previous = s_current;
    s_current = this;
}

App::~App() {
    // A director that went first (a run stopped by an error) is left alone.
    if (engine::Director::current() == m_director) {
        m_director->setKeyHandler({});
        // The scene is cleared only if it is still this App's; one that another owner put up since
        // stays.
        if (m_scene && m_director->getRunningScene() == m_scene.get()) m_director->runWithScene(nullptr);
        if (m_alive) m_director->scheduler().unscheduleAllForOwner(m_alive.get());
        // Done here, not left to member destruction, so that the nodes go while the registry, the
        // sound and s_current are still in place.
        if (m_mainLayer) m_mainLayer->removeAllChildren(true);
    }
    // The flag decides, because the saved handler may itself be empty and must still be put back.
    if (m_handlerInstalled) engine::setCallbackErrorHandler(std::move(m_previousHandler));
    if (m_started) {
        ShareKitManger::setInstance(nullptr);
        CommonUtils::setSound(nullptr);
        engine::setCurrentAudio(nullptr);
        engine::setCurrentClock(m_previousClock);
    }
    if (m_ownsDataDir) engine::FileSystem::setWritableDir("");
    // Comes last, so code run by the teardown above can still call app().
    s_current = m_previous;
}

App* App::current() { return s_current; }

engine::Scheduler& App::scheduler() const { return m_director->scheduler(); }

uint64_t App::boardSeed() const {
    // The same number: the developer harness given this seed builds the very boards the game does.
    return m_seed;
}

void App::step(std::string name) { m_steps.push_back(std::move(name)); }

template <class T>
void App::make(std::shared_ptr<T>& slot, const std::function<std::shared_ptr<T>(App&)>& maker, const char* name) {
    // An empty maker leaves both the slot and the step list untouched, while a maker that returns
    // null is still listed as a step.
    if (!maker) return;
    slot = maker(*this);
    step(name);
}

void App::start(const StartupParts& parts) {
    if (m_started) {
        engine::logWarning("App: start-up runs once; ignored");
        return;
    }
    m_started = true;
    m_alive = std::make_shared<int>(0);
    startFoundation();
    if (parts.readAhead) {
        parts.readAhead(*this);
        step("readAhead");
    }
    fillRegistry(parts);

    // From here on every error, in the main routine and in any callback of the loop, ends at
    // onScriptError and the game goes on.
    m_previousHandler = engine::setCallbackErrorHandler(
        [](std::exception_ptr error, std::string_view) { onScriptError(std::move(error)); });
    m_handlerInstalled = true;
    step("onScriptError");
    try {
        runMainRoutine(parts);
    } catch (...) {
        onScriptError(std::current_exception());
    }
}

void App::startFoundation() {
    // The switches are constants of their modules (DEBUG_MODE, GV_MUSICE_EX, ANDROID_PLATFORM,
    // the request kinds and advertisement rates); nothing is left to set at run time.
    step("switches");

    m_timers = std::make_shared<Schedulers>(&m_director->scheduler());
    step("schedulers");

    // The clock first: everything after it reads the time through the App's clock.
    m_previousClock = engine::currentClock();
    m_clock = m_config.clock ? m_config.clock : m_previousClock;
    engine::setCurrentClock(m_clock);

    m_audio = m_config.audio;
    if (!m_audio) {
        if (m_director->config().headless) {
            m_audio = std::make_shared<engine::NullAudioBackend>();
            m_audio->setResolver(assetSounds());
        } else {
            m_audio = engine::makeSdlMixerAudioBackend(assetSounds());
        }
    }
    engine::setCurrentAudio(m_audio);
    m_sound = std::make_shared<SoundUtils>(m_audio);
    m_sound->setSchedulers(m_timers);
    CommonUtils::setSound(m_sound);
    step("CommonUtils");

    m_language = m_config.language.value_or(engine::DeviceLanguage::code());
    Localization::chooseLanguage(m_language);
    step("Localizable");

    m_sound->preload_Sounds();
    step("preload_Sounds");

    if (!m_config.dataDir.empty()) {
        engine::FileSystem::setWritableDir(m_config.dataDir);
        m_ownsDataDir = true;
    }
    m_docPath = engine::FileSystem::writableDir();
    lockDataFolder();
    step("GV_docPath");

    m_seed = m_config.seed.value_or(static_cast<uint64_t>(m_clock->wallSeconds()));
    m_random.setSeed(m_seed);
    m_random.nextInt(1, kDiscardedDrawMax);
    step("random");

    // The bridge before the registry: the player record reports its analytics events to it.
    m_bridge = std::make_shared<ShareKitManger>(m_docPath);
    ShareKitManger::setInstance(m_bridge);
    step("ShareKitManger");

    step("scheduler");
}

void App::lockDataFolder() {
    // Two games on one folder would overwrite each other's saves: the second stops here, before
    // it has read or written any of them.
    engine::FolderLock::Failure failure;
    m_folderLock = engine::FolderLock::acquire(m_docPath, Settings::kDataFolderLockName, &failure);
    if (!m_folderLock && failure.heldElsewhere)
        throw std::runtime_error("another copy of the game is running on the data folder " + m_docPath +
                                 ": close it first, or give this one its own --data-dir");
    if (!m_folderLock) {
        // A folder that cannot even hold the lock cannot hold saves either: those failures are
        // reported when they happen and at exit.
        engine::logWarning("App: the data folder cannot be locked (", failure.why, ")");
        return;
    }
    // Holding the lock, no other game writes here: what a killed save left behind can go.
    engine::FileSystem::removeStaleTemporaries(m_docPath);
}

void App::fillRegistry(const StartupParts& parts) {
    make(m_registry.userDataPlayer, parts.userDataPlayer, "userDataPlayer");
    make(m_registry.stageDataPlayer, parts.stageDataPlayer, "stageDataPlayer");
    make(m_registry.fruitFactoryPlayer, parts.fruitFactoryPlayer, "fruitFactoryPlayer");
    make(m_registry.playerData, parts.playerData, "playerData");
    if (parts.gemsWallet) {
        m_wallet = parts.gemsWallet(*this);
        step("gemsWallet");
    }
    if (parts.soundSwitches) {
        m_soundSwitches = parts.soundSwitches(*this);
        // Without a maker this is never called, and the sound object keeps its own default.
        m_sound->setSoundSwitches(m_soundSwitches);
        step("soundSwitches");
    }
    make(m_registry.itemsManager, parts.itemsManager, "itemsManager");
    make(m_registry.particleAnimationPlayer, parts.particleAnimationPlayer, "particleAnimationPlayer");
    make(m_registry.topEffectPool, parts.topEffectPool, "topEffectPool");
    make(m_registry.taskDataPlayer, parts.taskDataPlayer, "taskDataPlayer");
    make(m_teachDataPlayer, parts.teachDataPlayer, "teachDataPlayer");

    // The wallet is null when its maker was left out.
    m_bridge->setGemsWallet(m_wallet);
    step("GF_CallbackGems");
    m_registry.animation = false;
}

void App::runMainRoutine(const StartupParts& parts) {
    if (parts.comboBurst) {
        parts.comboBurst(*this);
        step("comboBurst");
    }

    // Seeded again, with no draw discarded: the run's random sequence starts here.
    m_seed = m_config.seed.value_or(static_cast<uint64_t>(m_clock->wallSeconds()));
    m_random.setSeed(m_seed);
    step("random");

    make(m_boardRandom, parts.boardRandom, "boardRandom");
    if (parts.boardModules) {
        parts.boardModules(*this);
        step("boardModules");
    }

    m_scene = engine::Scene::create();
    m_mainLayer = engine::Layer::create();
    step("mainLayer");
    if (parts.titleScreen) {
        // A maker may return null, and then the root layer simply starts empty.
        if (engine::Node::Ptr title = parts.titleScreen(*this)) m_mainLayer->addChild(title);
        step("titleScreen");
    }
    m_scene->addChild(m_mainLayer);
    m_director->runWithScene(m_scene);
    step("runWithScene");

    if (!m_director->config().headless) {
        // Captures this, which is why the destructor resets the key handler.
        m_director->setKeyHandler([this](const std::string& key) {
            if (key == kRewardKey) deliverReward(kRewardKeyGems);
        });
    }

    m_sound->playBG(CommonUtils::bg_menu, kMenuMusicVolume);
    step("bg_menu");
    logLine("start-up done: seed " + std::to_string(m_seed) + ", language " + std::to_string(m_language) + ", folder " +
            m_docPath);
}

void App::setWorldMap(std::shared_ptr<::Map> map, std::shared_ptr<GemsRewardDisplay> display) {
    if (map) {
        // Passing the registered map again is allowed and just updates the display. A different
        // map returns early, leaving the old display in place too.
        if (m_registry.Map && m_registry.Map != map) {
            engine::logWarning("App: the world map is made once per run; a second one is not registered");
            return;
        }
        m_registry.Map = std::move(map);
    }
    m_rewardDisplay = std::move(display);
    if (m_bridge) m_bridge->setGemsRewardDisplay(m_rewardDisplay);
}

bool App::deliverReward(std::string_view text) {
    const bool credited = GF_CallbackGems(gemsRewardFromText(text));
    // Nothing says "credited" that is not stored: a failed save is said as such, and tried again
    // when the game exits.
    if (credited && m_bridge && !m_bridge->lastRewardSaved())
        engine::logError("offer-wall reward of " + std::string(text) +
                         " diamonds credited, but its save failed: it is not stored yet");
    else if (credited)
        logLine("offer-wall reward of " + std::string(text) + " diamonds credited");
    return credited;
}

void App::deliverRewardLater(std::string text, double delaySeconds) {
    if (!m_alive) m_alive = std::make_shared<int>(0);
    // Owned by the App: a reward still pending when the App goes is dropped with it.
    m_director->scheduler().scheduleOnce([this, text = std::move(text)] { deliverReward(text); },
                                         static_cast<float>(delaySeconds),
                                         std::weak_ptr<const void>(m_alive));
}

App& app() {
    if (!s_current) throw std::logic_error("no game is running (no App)");
    return *s_current;
}

// These accessors return references into the running App or its director, so callers should fetch
// them anew and not keep them past the run.
Registry& GV_Instance() { return app().registry(); }

const std::string& GV_docPath() { return app().docPath(); }

const engine::Node::Ptr& mainLayer() { return app().mainLayer(); }

engine::Scheduler& scheduler() { return app().scheduler(); }

std::shared_ptr<TestStage>& G_testStage() { return app().testStage(); }

std::shared_ptr<EliminateAnimation> G_friuteEliminate() { return app().friuteEliminate(); }
