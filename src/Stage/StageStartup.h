// The stage layer's share of start-up: the fruit pool, the particle player and the flash pool for
// the registry, and the one load of the combo-burst layout in the main routine.
#pragma once

#include "App.h"

/// Fills in the makers fruitFactoryPlayer, particleAnimationPlayer, topEffectPool (its thirty
/// flashes made now) and comboBurst, and gives the tutorial record that `parts` makes (if any) the
/// stage layer's overlays; the other parts are left as they are.
void addStageParts(StartupParts& parts);
