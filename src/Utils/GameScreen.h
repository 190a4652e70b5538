// What the game tells the engine about its screen: the portrait design area every layout of the
// game is made for, and the window's title. Every director the game's code runs on (the game, its
// tools, tests and benchmarks) is configured through here.
#pragma once

#include "engine/Director.h"

namespace GameScreen {

/// The portrait design area, in design units; a board cell is 80 of them.
inline constexpr engine::Size kDesignSize{640.f, 1136.f};
/// The window's title.
inline constexpr const char* kTitle = "Plovenda Farm";
/// The game's folder under the user's data directory (saves, settings, the bridge log).
inline constexpr const char* kDataFolder = "plovenda-farm";

/// `base` laid out in the game's design area, with the game's title when it names none.
inline engine::DirectorConfig config(engine::DirectorConfig base = {}) {
    base.designSize = kDesignSize;
    if (base.title.empty()) base.title = kTitle;
    return base;
}

/// Headless with no renderer in the game's design area: tests, tools and benchmarks.
inline engine::DirectorConfig logicOnly() { return config(engine::DirectorConfig::logicOnly()); }

}  // namespace GameScreen
