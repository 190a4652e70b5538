// plovenda: the game. Start-up builds the App in its fixed order, then the loop delivers touches,
// timers, animation ends and offer-wall rewards. Until the title screen exists the first screen on
// mainLayer is a title card.
#include <iostream>
#include <memory>
#include <string>

#include "App.h"
#include "BoardRandom.h"
#include "DataStartup.h"
#include "PlayerData.h"
#include "StageStartup.h"
#include "TitleScene.h"
#include "engine/DeviceLanguage.h"
#include "engine/RunOptions.h"

int main(int argc, char** argv) {
    std::shared_ptr<App> game;

    engine::AppSpec spec;
    spec.program = "plovenda";
    spec.title = "Plovenda Farm";
    spec.makeScene = [&game](const engine::RunOptions& options) {
        AppConfig config;
        config.seed = options.seed;
        try {
            game = std::make_shared<App>(config);
            StartupParts parts = dataStartupParts();
            addStageParts(parts);
            parts.boardRandom = [](App& app) { return std::make_shared<PcgBoardRandom>(app.boardSeed()); };
            parts.titleScreen = [](App& app) -> engine::Node::Ptr {
                return engine::TitleScene::create(std::string(engine::DeviceLanguage::isoName(app.language())));
            };
            game->start(parts);
        } catch (...) {
            game.reset();  // before the director goes
            throw;
        }
        // Rewards from the command line arrive as the native side's do: on the loop, after start-up.
        for (const std::string& reward : options.rewards)
            game->deliverRewardLater(reward);
        return game->scene();
    };
    spec.atExit = [&game](const engine::RunOptions&, engine::Director&) {
        if (game && game->registry().playerData) {
            const auto& player = game->registry().playerData;
            std::cout << "balances: beans " << player->getBeans() << " diamonds " << player->getGolds() << std::endl;
        }
        game.reset();
    };
    return engine::runApp(argc, argv, spec);
}
