// Starting a stage as the stage-start popup does: the stage scene replaces what is on the root layer
// (the map comes off intact, anything else is cleaned up), stored as the running stage before it is
// built, and a stage from Constants::kFirstHeartStage up costs a heart.
#pragma once

#include <memory>

class TestStage;

namespace StageLauncher {

/// Opens stage `stageId` with the boss bonus level `bonusCount` on the running App's root layer.
/// Null (logged, nothing changed) when there is no App or the stage has no definition. A boss
/// bonus on a stage that is not a boss stage is dropped (logged). Without a heart left the stage
/// starts anyway and takes none (logged): the heart refill belongs to the world map.
std::shared_ptr<TestStage> startStage(int stageId, int bonusCount = 0);

}  // namespace StageLauncher
