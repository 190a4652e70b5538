// Shared by the fruit-object, node and egg-layer tests: a running headless scene on the game's
// real layouts, a board over a BoardModel whose pieces have recording sprites, and recorders of
// the animation layer as the fruit objects and the egg layers call it.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "BoardModel.h"
#include "BoardTestSupport.h"
#include "ChessBoxAnimation.h"
#include "FriutBase.h"
#include "GameScreen.h"
#include "LayoutBinding.h"
#include "LogCapture.h"
#include "engine/Director.h"
#include "engine/Layout.h"
#include "engine/Node.h"

namespace animtest {

/// A piece picture that remembers its frame, visibility and the badge it carries.
class RecordingSprite final : public PieceSprite {
public:
    void setFrame(const std::string& f) override { frame = f; }
    void setPosition(float, float) override {}
    void setVisible(bool v) override { visible = v; }
    bool isVisible() const override { return visible; }
    void removeChildByTag(int tag) override { badges.erase(tag); }
    void removeAllChildren() override { badges.clear(); }

    /// The text of the count badge, "" when there is none.
    std::string badge() const {
        auto it = badges.find(COUNT_BADGE_TAG);
        return it == badges.end() ? "" : it->second;
    }

    std::string frame;
    bool visible = true;
    std::map<int, std::string> badges;  // tag -> text
};

/// The board as the fruit objects and egg layers reach it, over a real BoardModel.
class FakeBoard final : public ChessBoxBoard {
public:
    FakeBoard() : random(7), board(random) {
        for (int c = 1; c <= 64; ++c) {
            auto sprite = std::make_shared<RecordingSprite>();
            sprites[c] = sprite;
            board.cb_cgArray[c].item->cg_Sprite = sprite;
        }
    }
    BoardModel& model() override { return board; }
    void DropCallbackFunction(bool first) override { checks.push_back(first); }
    /// The badge as the match resolution draws it: "+" and newCount − 1, none for 1.
    void addAnimation(int cell, int newCount) override {
        badgeCalls.emplace_back(cell, newCount);
        RecordingSprite& s = *sprites[cell];
        s.badges.erase(COUNT_BADGE_TAG);
        if (newCount - 1 > 0) s.badges[COUNT_BADGE_TAG] = "+" + std::to_string(newCount - 1);
    }
    void playAllDropAnim() override {}
    void pigFleeFinished(int) override {}

    CustomGoodsSprite& piece(int cell) { return *board.cb_cgArray[cell].item; }
    RecordingSprite& sprite(int cell) { return *sprites[cell]; }
    /// A piece as a land effect leaves it before the animation: value, count, hidden.
    void put(int cell, int value, int count = 1) {
        CustomGoodsSprite& p = piece(cell);
        p.setValue(value);
        p.setGoodsCount(count);
        addAnimation(cell, count);
        badgeCalls.clear();
        p.setCustomGoodsVisible(false);
    }

    boardtest::ConstantRandom random;
    BoardModel board;
    std::map<int, std::shared_ptr<RecordingSprite>> sprites;
    std::vector<bool> checks;
    std::vector<std::pair<int, int>> badgeCalls;
};

/// The animation layer as a fruit object calls it: recycleFruit takes the node off (with clean-up,
/// as the real layer does) and notes what went back to which pool.
class RecordingFruitOwner final : public FruitAnimOwner {
public:
    struct Recycled {
        std::shared_ptr<FriutBase> object;
        int kind;
    };
    void recycleFruit(const engine::Node::Ptr& node, const std::shared_ptr<FriutBase>& object, int kind) override {
        if (node) node->removeFromParent();
        pool.push_back({object, kind});
    }
    ChessBoxBoard* fruitBoard() override { return board; }

    ChessBoxBoard* board = nullptr;
    std::vector<Recycled> pool;
};

/// A running headless scene with the game's assets; the layer the nodes are added to.
class SceneFixture : public ::testing::Test {
protected:
    SceneFixture() {
        layoutControllers().clear();
        director.runWithScene(scene);
        scene->addChild(stage);
    }
    ~SceneFixture() override { layoutControllers().clear(); }

    /// Steps the director by whole frames of 1/60 s.
    void step(double seconds) { director.stepSeconds(seconds); }

    test_support::LogCapture log;  // first in, last out: the director's teardown may still log
    engine::Director director{GameScreen::logicOnly()};
    std::shared_ptr<engine::Scene> scene = engine::Scene::create();
    engine::Node::Ptr stage = engine::Node::create();
};

}  // namespace animtest
