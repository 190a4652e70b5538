#include "StageStartup.h"

#include "FruitFactoryPlayer.h"
#include "ParticleAnimationPlayer.h"
#include "TestComboAnimation.h"
#include "TopEffectPool.h"

void addStageParts(StartupParts& parts) {
    parts.fruitFactoryPlayer = [](App&) { return std::make_shared<FruitFactoryPlayer>(); };
    parts.particleAnimationPlayer = [](App&) { return ParticleAnimationPlayer::create(); };
    parts.topEffectPool = [](App&) { return TopEffectPool::create(); };
    // Read the burst's file now, so the first four of a stage does not wait for it.
    parts.comboBurst = [](App&) { TestComboAnimation::preload(); };
}
