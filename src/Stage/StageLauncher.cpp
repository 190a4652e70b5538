/*
 * Starts a stage in a fixed order: check the App and the stage's definition, drop a bonus that
 * does not fit, swap the screen, then take the heart and report the start. The heart and the
 * analytics event come after the swap, so a scene that could not be built costs no heart and
 * reports nothing.
 */
#include "StageLauncher.h"

#include "App.h"
#include "Constants.h"
#include "Logging.h"
#include "PlayerData.h"
#include "ScreenFlow.h"
#include "ShareKitManger.h"
#include "StageDataPlayer.h"
#include "TestStage.h"
#include "engine/Log.h"

namespace StageLauncher {

std::shared_ptr<TestStage> startStage(int stageId, int bonusCount) {
    App* a = App::current();
    if (!a || !a->mainLayer()) {
        engine::logError("StageLauncher: no running game to start stage ", stageId, " in");
        return nullptr;
    }
    const auto& progress = a->registry().stageDataPlayer;
    // A missing progress object counts like an unknown stage: both leave the record empty.
    const auto record = progress ? progress->stageInfoForId(stageId) : std::nullopt;
    if (!record) {
        engine::logError("StageLauncher: stage ", stageId, " has no definition; it is not started");
        return nullptr;
    }
    if (bonusCount != 0 && record->level.gameMode != Constants::FarmBossMode) {
        engine::logWarning("StageLauncher: stage ", stageId, " is no boss stage; its boss bonus ", bonusCount,
                           " is dropped");
        bonusCount = 0;
    }

    std::shared_ptr<TestStage> stage;
    // The callback fills `stage` by reference, so it has to run before replaceScreen returns.
    const bool shown = ScreenFlow::replaceScreen(*a->mainLayer(), [&] {
        stage = std::make_shared<TestStage>(stageId, bonusCount);
        // The set-up already runs as the current stage.
        a->testStage() = stage;
        return stage->createLayer();
    });
    if (!shown) {
        engine::logError("StageLauncher: the stage scene of stage ", stageId, " could not be built");
        // Can be non-null although no scene is shown, so a caller cannot take a non-null result as
        // success.
        return stage;
    }

    if (stageId >= Constants::kFirstHeartStage) {
        if (const auto& player = a->registry().playerData) {
            // The stage is already on screen here, so an empty heart count can only be logged.
            if (player->getHearts().hearts > 0)
                player->subHearts(1);
            else
                engine::logWarning("StageLauncher: no heart left for stage ", stageId,
                                   "; it starts without taking one");
        }
    }
    if (a->bridge()) a->bridge()->AnalysisUMData(Constants::START_STAGE);
    logLine("stage " + std::to_string(stageId) + " started (bonus " + std::to_string(bonusCount) + ")");
    return stage;
}

}  // namespace StageLauncher
