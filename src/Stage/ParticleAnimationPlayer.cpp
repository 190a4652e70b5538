/*
 * Builds particle systems from a table of named configurations and returns them positioned but
 * without a parent, so the caller attaches them.
 */
#include "ParticleAnimationPlayer.h"

#include "App.h"
#include "engine/Log.h"

const std::map<std::string, ParticleConfigEntry>& ParticleResource() {
    static const std::map<std::string, ParticleConfigEntry> table = {
        {"refreshChess", {"yuanquan.plist", 2.f}},
        {"magicAnim", {"magic.plist", 0.6f}},
        {"StarAnim", {"StarParticle.plist", 0.6f}},
    };
    return table;
}

std::shared_ptr<ParticleAnimationPlayer> ParticleAnimationPlayer::create() {
    auto player = std::make_shared<ParticleAnimationPlayer>();
    // This fills config_res, the table CreateParticleAnimation searches; players should therefore
    // come from create().
    player->initDatas();
    return player;
}

std::shared_ptr<ParticleAnimationPlayer> ParticleAnimationPlayer::instance() {
    return runInstance<ParticleAnimationPlayer>([](App& a) -> auto& { return a.registry().particleAnimationPlayer; },
                                                [] { return create(); });
}

void ParticleAnimationPlayer::resetInstance() { dropRunFallback<ParticleAnimationPlayer>(); }

// The table is copied, so a change to one player's entries leaves the shared one alone.
void ParticleAnimationPlayer::initDatas() { config_res = ParticleResource(); }

engine::ParticleSystem::Ptr ParticleAnimationPlayer::CreateParticleAnimation(const ParticleRequest& request) {
    auto it = config_res.find(request.type);
    if (it == config_res.end()) {
        engine::logWarning("ParticleAnimationPlayer: no particle configuration \"", request.type,
                           "\"; an empty system stands in");
        engine::ParticleConfig none;
        // With no particles allowed and the system stopped, an unknown name still yields an object
        // the caller can position and attach.
        none.maxParticles = 0;
        auto empty = engine::ParticleSystem::createWithConfig(none);
        empty->stopSystem();
        empty->setPosition(request.pos);
        return empty;
    }
    auto system = engine::ParticleSystem::create(it->second.fileName);
    system->setPosition(request.pos);
    // The first configured time sticks: after "refreshChess" sets 2, a later "StarAnim" does not
    // change it to 0.6.
    if (!time) time = it->second.time;
    return system;
}
