// plovenda: the game. Start-up builds the App in its fixed order with the title screen as the first
// screen, then the loop delivers touches, timers, animation ends and offer-wall rewards. `--stage N`
// leaves the title for the map and opens the stage right after start-up.
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "App.h"
#include "BoardRandom.h"
#include "DataStartup.h"
#include "FolderSaveStore.h"
#include "FruitChessBox.h"
#include "GameOptions.h"
#include "GameScreen.h"
#include "ItemsManager.h"
#include "MapStartup.h"
#include "PlayerData.h"
#include "StageDataPlayer.h"
#include "StageStartup.h"
#include "TeachDataPlayer.h"
#include "TestStage.h"
#include "engine/Clock.h"
#include "engine/Director.h"
#include "engine/FileSystem.h"
#include "engine/Scheduler.h"
#include "engine/RunOptions.h"

namespace {

// The saved progress as one line: the frontier and the stars of every stage won.
std::string progressLine(const StageDataPlayer& progress) {
    std::ostringstream line;
    line << "progress: frontier " << progress.getCurentStageId() << " stars";
    bool any = false;
    for (int id = 1; id <= progress.getStageTotalCount(); ++id) {
        if (const int stars = progress.StageStarInfo(id)) {
            line << (any ? "," : " ") << id << ":" << stars;
            any = true;
        }
    }
    if (!any) line << " none";
    return line.str();
}

// The sound switches as stored.
std::string soundLine(PlayerData& player) {
    const SoundSettings& s = player.getPlayerInfo().SettingInfo;
    return std::string("sound: music ") + (s.settingBgMusic ? "on" : "off") + " effects " +
           (s.setttingEffectMusic ? "on" : "off");
}

// The stages whose tutorial is finished.
std::string tutorialsLine(const TeachDataPlayer& teach) {
    std::string line = "tutorials: finished";
    if (teach.teachData().empty()) return line + " none";
    bool first = true;
    for (const int id : teach.teachData()) {
        line += (first ? " " : ",") + std::to_string(id);
        first = false;
    }
    return line;
}

// The stage on the screen, if any, with its moves left.
std::string stageLine(App& game) {
    const auto& stage = game.testStage();
    if (!stage || !stage->layer || stage->layer->getParent() != game.mainLayer().get() || !stage->fruitChessBox)
        return "stage: none";
    return "stage: " + std::to_string(stage->stageId) + " moves left " +
           std::to_string(stage->fruitChessBox->cb_remainNumberOfTurns);
}

// The props inventory as one line: each kind's charges and the seconds until its next charge.
std::string propsLine(ItemsManager& items) {
    std::ostringstream line;
    line << "props:";
    for (const auto& [type, record] : items.itemsData()) {
        const ItemCount count = items.getItemByType(type)->getCount();
        line << " " << type << ":" << count.count << ":" << count.secondsLeft;
    }
    return line.str();
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    const GameOptionsParse gameOptions = takeGameOptions(args);
    if (!gameOptions.error.empty()) {
        std::cerr << "plovenda: " << gameOptions.error << "\n"
                  << engine::runOptionsUsage("plovenda")
                  << " [--stage N [--bonus B]] [--test-clock WHEN] [--reward-at T:N]...\n";
        return 2;
    }
    // The engine reads what is left.
    std::vector<std::string> engineArgs{argc > 0 ? argv[0] : "plovenda"};
    engineArgs.insert(engineArgs.end(), gameOptions.rest.begin(), gameOptions.rest.end());
    std::vector<char*> engineArgv;
    for (std::string& a : engineArgs)
        engineArgv.push_back(a.data());
    const GameOptions options = gameOptions.options;

    std::shared_ptr<App> game;
    // The owners' save files; what fails to save is tried again at exit.
    std::shared_ptr<FolderSaveStore> saves;
    bool unsaved = false;

    engine::AppSpec spec;
    spec.program = "plovenda";
    spec.title = GameScreen::kTitle;
    spec.dataFolder = GameScreen::kDataFolder;
    spec.designSize = GameScreen::kDesignSize;
    spec.makeScene = [&game, &saves, options](const engine::RunOptions& run) {
        AppConfig config;
        config.seed = run.seed;
        // A test's day: the wall clock starts at the set time and runs on with the run's own time.
        if (options.testClock) {
            // The director is looked up at each read: one that stopped on an error goes before the
            // App that may still read the clock, which then stands at the last time it saw.
            config.clock = std::make_shared<engine::SetClock>(
                static_cast<double>(*options.testClock), [last = 0.0]() mutable {
                    if (const engine::Director* director = engine::Director::current()) last = director->elapsed();
                    return last;
                });
        }
        try {
            game = std::make_shared<App>(config);
            saves = std::make_shared<FolderSaveStore>(engine::FileSystem::writableDir());
            StartupParts parts = dataStartupParts(saves);
            addStageParts(parts);
            parts.boardRandom = [](App& app) { return std::make_shared<PcgBoardRandom>(app.boardSeed()); };
            addMapParts(parts);
            game->start(parts);
        } catch (...) {
            game.reset();  // before the director goes
            throw;
        }
        // Rewards from the command line arrive as the native side's do: on the loop, after start-up.
        for (const std::string& reward : run.rewards)
            game->deliverRewardLater(reward);
        for (const TimedReward& reward : options.rewardsAt)
            game->deliverRewardLater(reward.count, reward.time);
        // A stage asked for opens on the first frame, as the map and its popup would open it.
        if (options.stage) {
            game->director().scheduler().scheduleOnce(
                [stage = *options.stage, bonus = options.bonus] { startStageFromTitle(stage, bonus); }, 0.f,
                std::weak_ptr<const void>(game));
        }
        return game->scene();
    };
    spec.atExit = [&game, &saves, &unsaved](const engine::RunOptions&, engine::Director&) {
        // Nothing is reported as kept that is not on disk: what still cannot be saved is named,
        // and the exit code says so.
        for (const std::string& file : saves ? saves->retryFailedSaves() : std::vector<std::string>{}) {
            std::cerr << "plovenda: NOT SAVED: " << file
                      << "; the file keeps its last good copy (is the disk full, or the folder not writable?)\n";
            unsaved = true;
        }
        // What the game holds, and whether that is what its file holds.
        auto stored = [&saves](std::string_view base) { return saves && saves->isPending(base) ? " (not saved)" : ""; };
        if (game && game->registry().playerData) {
            const auto& player = game->registry().playerData;
            std::cout << "balances: beans " << player->getBeans() << " diamonds " << player->getGolds()
                      << stored(PlayerData::kSaveFile) << std::endl;
            std::cout << soundLine(*player) << stored(PlayerData::kSaveFile) << std::endl;
        }
        if (game && game->registry().stageDataPlayer)
            std::cout << progressLine(*game->registry().stageDataPlayer) << stored(StageDataPlayer::kSaveFile)
                      << std::endl;
        if (game && game->teachDataPlayer())
            std::cout << tutorialsLine(*game->teachDataPlayer()) << stored(TeachDataPlayer::kSaveFile) << std::endl;
        if (game) std::cout << stageLine(*game) << std::endl;
        if (game) std::cout << mapStateLine() << std::endl;
        if (game && game->registry().itemsManager)
            std::cout << propsLine(*game->registry().itemsManager) << stored(ItemsManager::kSaveFile) << std::endl;
        if (game) std::cout << mapDialogsLine() << std::endl;
        if (game) std::cout << taskStateLine() << std::endl;
        game.reset();
    };
    int rc = engine::runApp(static_cast<int>(engineArgv.size()), engineArgv.data(), spec);
    if (rc == 0 && unsaved) rc = 1;
    // The engine printed its own options; the game's follow.
    if (rc == 0 && engine::parseRunOptions(gameOptions.rest).options.value_or(engine::RunOptions{}).help)
        std::cout << gameOptionsHelp();
    return rc;
}
