// The world map's part of start-up: the title screen is the first screen on the root layer, and the
// world map is what the stage's result screens go back to (their retry opens its stage-start popup,
// their give-up and close show its layer, their balance changes refresh its display).
#pragma once

#include "App.h"

/// Fills the title screen's maker and makes the world map the stage-end screens' world.
void addMapParts(StartupParts& parts);

/// `--stage N`: leaves the title for the map as a touch on it would (without the login reward) and
/// starts the stage as its popup's Play does; the stage's exits then reach the map. Nothing (logged)
/// outside a run.
void startStageFromTitle(int stageId, int bonusLevel);
