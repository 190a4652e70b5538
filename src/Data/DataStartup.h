// The data owners as start-up makes them for the App's registry, wired to each other: one save store
// over the writable folder, the App's clock and random source, the player record paying for props
// and tasks, crediting offer-wall rewards and switching the sound, its analytics to the bridge.
#pragma once

#include <memory>

#include "App.h"

class SaveStore;

/// Fills in the makers of userDataPlayer, stageDataPlayer, playerData (with the reward wallet and
/// the sound switches), itemsManager, taskDataPlayer and the tutorial record; the other parts are
/// left as they are. The owners keep their files in `store` (null: the App's writable folder).
void addDataStartupParts(StartupParts& parts, std::shared_ptr<SaveStore> store = nullptr);

/// A table with only the data owners' makers.
StartupParts dataStartupParts(std::shared_ptr<SaveStore> store = nullptr);
