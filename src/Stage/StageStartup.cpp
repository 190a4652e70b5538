#include "StageStartup.h"

#include "FruitFactoryPlayer.h"
#include "ParticleAnimationPlayer.h"
#include "TeachBase.h"
#include "TeachDataPlayer.h"
#include "TestComboAnimation.h"
#include "TopEffectPool.h"

void addStageParts(StartupParts& parts) {
    parts.fruitFactoryPlayer = [](App&) { return std::make_shared<FruitFactoryPlayer>(); };
    parts.particleAnimationPlayer = [](App&) { return ParticleAnimationPlayer::create(); };
    parts.topEffectPool = [](App&) { return TopEffectPool::create(); };
    // Read the burst's file now, so the first four of a stage does not wait for it.
    parts.comboBurst = [](App&) { TestComboAnimation::preload(); };
    // The tutorial record comes from the data layer; the overlays it makes are this layer's.
    if (const auto makeRecord = parts.teachDataPlayer) {
        parts.teachDataPlayer = [makeRecord](App& app) {
            std::shared_ptr<TeachDataPlayer> record = makeRecord(app);
            if (record) record->setOverlayFactory(&TeachChanzi::make);
            return record;
        };
    }
}
