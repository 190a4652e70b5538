// The particle player: particle systems made from a small table of named configurations. The win
// screen asks it for its star bursts ("StarAnim").
//
// One player serves the run: instance() answers the running App's registry entry (made there on the
// first call); with no App a process-wide one (resetInstance drops it).
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "engine/ParticleSystem.h"
#include "engine/Types.h"

/// One configuration: its particle file and how long its effect lasts, in seconds.
struct ParticleConfigEntry {
    std::string fileName;
    float time = 0.f;
};

/// The configurations by name.
const std::map<std::string, ParticleConfigEntry>& ParticleResource();

/// What a creator is asked for: a configuration name and where the system stands.
struct ParticleRequest {
    std::string type;
    engine::Vec2 pos;
};

class ParticleAnimationPlayer {
public:
    ParticleAnimationPlayer() = default;

    /// The run's player (the registry's `particleAnimationPlayer`), made and init-ed on first call.
    static std::shared_ptr<ParticleAnimationPlayer> instance();
    /// Forgets the process-wide player used when no App runs (tests).
    static void resetInstance();
    /// A new player with its table.
    static std::shared_ptr<ParticleAnimationPlayer> create();

    /// config_res becomes the table.
    void initDatas();
    /// A new particle system from the file of the request's type, at its pos, not added anywhere.
    /// The first request of a known type fixes `time`. An unknown type gives a stopped system that
    /// draws nothing (logged).
    engine::ParticleSystem::Ptr CreateParticleAnimation(const ParticleRequest& request);

    std::map<std::string, ParticleConfigEntry> config_res;
    /// Seconds, set by the first creation.
    std::optional<float> time;
    /// A shared batch node, for a batching creator no flow uses.
    engine::ParticleBatchNode::Ptr particleBatchNode;
};
