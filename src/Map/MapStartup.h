// The world map's part of start-up: the title screen is the first screen on the root layer, and the
// world map is what the stage's result screens go back to (their retry opens its stage-start popup,
// their give-up and close show its layer, their balance changes refresh its display).
#pragma once

#include <string>

#include "App.h"

/// Fills the title screen's maker and makes the world map the stage-end screens' world.
void addMapParts(StartupParts& parts);

/// `--stage N`: leaves the title for the map as a touch on it would (without the login reward) and
/// starts the stage as its popup's Play does; the stage's exits then reach the map. Nothing (logged)
/// outside a run.
void startStageFromTitle(int stageId, int bonusLevel);

/// The world map as one line, for the end of a run: whether it is on screen, the stages open, the
/// badges with their stars, the stage the head stands on and the popup open over it:
/// "map: shown yes open 1-2 badges 1:2 head 2 popup 2" ("map: none" before it is made).
std::string mapStateLine();
/// The map's dialogs as one line, for the end of a run: the balances the map shows and the dialogs
/// and tips on the root layer, bottom first: "dialogs: map shows beans 5000 diamonds 2 open
/// exchange-confirmation" ("open none" when there are none).
std::string mapDialogsLine();
/// The task record as one line, for the end of a run: "tasks: login day 3 claimed yes daily A
/// 100/100 claimed yes B 0/150 no C 0/5 no week 1/10 no" ("tasks: none" without a record).
std::string taskStateLine();
