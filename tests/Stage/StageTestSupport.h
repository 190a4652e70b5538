// Fixtures for stage-layer tests: a headless director running a scene with a top layer, a board
// that records the timeline's hand-over, and a board stand-in with real piece sprites.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "AnimationManager.h"
#include "BoardModel.h"
#include "BoardPieceSprite.h"
#include "BoardRandom.h"
#include "ChessBoxAnimation.h"
#include "FruitFactoryPlayer.h"
#include "GameScreen.h"
#include "NullBoardAnimationLayer.h"
#include "ParticleAnimationPlayer.h"
#include "TopEffectPool.h"
#include "engine/Director.h"
#include "engine/Node.h"

namespace stagetest {

constexpr float kDt = 1.f / 60.f;

/// Counts the timeline's hand-overs.
class CountingBoard final : public TimeLineBoard {
public:
    void GainFruitAnimation() override { ++handOvers; }
    int handOvers = 0;
};

/// A headless director (no renderer) running a scene whose child `top` stands for the stage's
/// top layer, and a timeline bound to a counting board. The process-wide pools are dropped after
/// each test, before the director goes.
class StageFixture : public ::testing::Test {
protected:
    void SetUp() override {
        director.runWithScene(scene);
        scene->addChild(top);
        timeline->init(board);
        timeline->initTimeLine();
    }
    void TearDown() override {
        FruitFactoryPlayer::resetInstance();
        TopEffectPool::resetInstance();
        ParticleAnimationPlayer::resetInstance();
    }
    /// Steps whole frames of 1/60 s.
    void frames(int n) {
        for (int i = 0; i < n; ++i)
            director.stepFrame(kDt);
    }
    void seconds(float s) { frames(static_cast<int>(s / kDt + 0.5f)); }

    engine::Director director{GameScreen::logicOnly()};
    std::shared_ptr<engine::Scene> scene = engine::Scene::create();
    engine::Node::Ptr top = engine::Layer::create();
    std::shared_ptr<CountingBoard> board = std::make_shared<CountingBoard>();
    std::shared_ptr<AnimationManager> timeline = std::make_shared<AnimationManager>();
};

/// Answers the lowest value asked for.
class LowRandom final : public BoardRandom {
public:
    int nextInt(int lo, int) override { return lo; }
};

/// Records the hatched animals the board queues; every other call does nothing.
class RecordingAnimLayer final : public NullBoardAnimationLayer {
public:
    void AddEggAnimal(int animal, float x, float y) override { animals.push_back({animal, x, y}); }

    struct Animal {
        int animal;
        float x, y;
    };
    std::vector<Animal> animals;
};

/// A board with a real model whose pieces have engine sprites (frame of their value).
class SpriteBoard final : public ChessBoxBoard {
public:
    SpriteBoard() {
        m_model.setAnimationLayer(&anim);
        for (int cell = 1; cell <= 64; ++cell) {
            auto& item = *m_model.cb_cgArray[cell].item;
            item.setValue(1 + (cell % 6));
            item.cg_Sprite =
                std::make_shared<BoardPieceSprite>("fruit_type_" + std::to_string(item.getValue()) + ".png");
        }
    }
    BoardModel& model() override { return m_model; }
    void DropCallbackFunction(bool) override {}
    void addAnimation(int, int) override {}
    void playAllDropAnim() override {}
    void pigFleeFinished(int) override {}

    /// The engine node of a cell's piece.
    engine::Node::Ptr piece(int cell) { return BoardPieceSprite::nodeOf(m_model.cb_cgArray[cell].item->cg_Sprite); }

    RecordingAnimLayer anim;

private:
    LowRandom m_random;
    BoardModel m_model{m_random};
};

}  // namespace stagetest
