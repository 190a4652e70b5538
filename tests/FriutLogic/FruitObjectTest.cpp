// The animated fruit objects on their real layouts: what each land effect leaves in the cell and
// by when (the board goes on after fixed delays), the pool hand-back, the sprayed blueberry, the
// unpooled soiling objects, and safety once the owner or the board is gone.
#include "FriutBase.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "AnimNodeTestSupport.h"
#include "engine/LayoutRunner.h"

namespace {

using animtest::FakeBoard;
using animtest::RecordingFruitOwner;

// Fruit objects are played on their real layouts while the test steps the clock, and a fake board
// and a recording owner show what they did. The usual path is makeFriutObject, createLayer, adding
// the node to the stage, then play with a sequence, a cell, an optional land change and the owner.
// When the last sequence ends, the object redraws and shows the piece from the board's record,
// takes its node off the stage and hands itself to the owner's pool. An object built with an end
// function calls that instead and leaves piece and pool alone. The board writes value and count
// beforehand; the fruit only reads them.
LanderChange change(bool landChange, int mode, bool addTwo = false, bool reshuffle = false) {
    LanderChange c;
    c.isRerfreshChess = reshuffle;
    c.islandchange = landChange;
    c.changeMode = mode;
    c.isNeedAddTwo = addTwo;
    return c;
}

class FruitObjectTest : public animtest::SceneFixture {
protected:
    // Each test starts with an owner that knows the board. Tests about a missing owner or board
    // build their own owner instead.
    FruitObjectTest() { owner->board = &board; }

    /// A fresh object of the kind with its node on the stage, as the pool hands it out.
    std::shared_ptr<FriutBase> fruit(int kind, std::function<void()> end = {}) {
        // Non-fatal checks are used because GoogleTest's ASSERT macros need a function returning
        // void. Callers therefore have to assert the returned pointer themselves before using it.
        auto object = makeFriutObject(kind, std::move(end));
        EXPECT_TRUE(object);
        if (!object) return nullptr;
        engine::Node::Ptr node = object->createLayer();
        EXPECT_TRUE(node) << "layout of kind " << kind;
        if (node) stage->addChild(node);
        return object;
    }

    // Declared before the owner, which points to it, so it is destroyed after the owner.
    FakeBoard board;
    std::shared_ptr<RecordingFruitOwner> owner = std::make_shared<RecordingFruitOwner>();
};

// One land effect from the board's tables. The board has already written the landing's result
// into the record (value and count) when the fruit starts; the fruit shows it: by the board's
// delay the piece is visible again with its picture and the badge of its count, and the record
// is as the board left it.
struct LandCase {
    const char* name;
    // The clean code, 1 to 6, even when the record's value is dirty; the dirty code is the kind
    // plus 6, as in kind 4 with value 10.
    int kind;
    int value;       // the record's value, as the board wrote it on landing
    int count;       // the record's count, as the board wrote it on landing
    // Differs from count where landing changed the count, so a badge that was not redrawn is
    // noticed.
    int shownCount;  // the count the piece's badge showed before it landed
    const char* sequence;
    std::optional<LanderChange> change;
    // One sequence has to fit into 0.2 (clear), 0.23 (dirty) or 0.3 (a plain fall). A fall
    // followed by dirty or clear gets 0.57.
    float boardDelay;  // what the board waits (0.2, 0.23, 0.3 or 0.57)
    // The badge shows the count less one: count 3 gives "+2", and count 1 gives an empty badge.
    const char* endBadge;
};

// Clean pieces fall with xialuo and dirty ones with xialuo_copy; swaps, reshuffles and cleaning
// play dirty or clear directly. The pair of lawn cases shows the count rule: a target coming from
// outside goes from 1 to 3, while one that was already on the lawn stays at 3.
const LandCase kLandCases[] = {
    {"clean fruit falls on dirt", 1, 7, 1, 3, "xialuo", change(true, Constants::NormalToDirt), 0.57f, ""},
    {"clean blueberry falls on dirt", 6, 12, 1, 2, "xialuo", change(true, Constants::NormalToDirt), 0.57f, ""},
    {"target fruit falls onto lawn", 2, 2, 3, 1, "xialuo", change(true, Constants::NormalToLawn, true), 0.3f, "+2"},
    {"fruit falls within the lawn", 2, 2, 3, 3, "xialuo", change(true, Constants::NormalToLawn, false), 0.3f, "+2"},
    {"dirty target fruit falls onto lawn", 3, 3, 3, 1, "xialuo_copy", change(true, Constants::DirtToLawn, true), 0.57f,
     "+2"},
    {"dirty fruit of no target falls onto lawn", 4, 4, 1, 1, "xialuo_copy",
     change(true, Constants::DirtToLawn, false), 0.57f, ""},
    {"clean fruit falls on normal ground", 5, 5, 2, 2, "xialuo", change(false, Constants::NonLandChange), 0.3f, "+1"},
    {"dirty fruit falls on dirt", 5, 11, 1, 1, "xialuo_copy", change(false, Constants::NonLandChange), 0.3f, ""},
    {"swap onto dirt", 4, 10, 1, 4, "dirty", change(true, Constants::NormalToDirt), 0.23f, ""},
    {"reshuffle onto dirt", 3, 9, 1, 2, "dirty", change(true, Constants::NormalToDirt, false, true), 0.23f, ""},
    {"dirty target swapped onto lawn", 1, 1, 3, 1, "clear", change(true, Constants::DirtToLawn, true), 0.2f, "+2"},
    {"a cleaned fruit keeps its count", 6, 6, 4, 4, "clear", std::nullopt, 0.2f, "+3"},
};

TEST_F(FruitObjectTest, LandEffectsShowTheCellAsTheBoardLeftItWithinItsDelay) {
    for (const LandCase& c : kLandCases) {
        SCOPED_TRACE(c.name);
        const int cell = 20;
        // The order matters: put draws the badge for the old count, and the next line changes the
        // record only. The badge is then out of date, as on a real landing, until the fruit
        // redraws it.
        board.put(cell, c.value, c.shownCount);
        board.piece(cell).setGoodsCount(c.count);
        // With the frame emptied, the picture expected below can only come from the fruit's own
        // redraw.
        board.sprite(cell).frame.clear();
        owner->pool.clear();
        auto object = fruit(c.kind);
        ASSERT_TRUE(object);
        object->play(c.sequence, cell, c.change, owner, false);

        step(0.05);
        EXPECT_FALSE(board.piece(cell).getCustomGoodsVisible()) << "the piece stays hidden while the fruit plays";
        // The clock stops one 60th of a second before the delay. For the 0.2 cases all of the work
        // must be done by about 0.183 seconds.
        step(c.boardDelay - 0.05 - 1.0 / 60);  // one frame of margin before the board goes on

        EXPECT_EQ(board.piece(cell).getValue(), c.value) << "the fruit writes nothing into the record";
        EXPECT_EQ(board.piece(cell).getGoodsCount(), c.count);
        EXPECT_EQ(board.sprite(cell).frame, BoardCode::frameName(c.value));
        EXPECT_EQ(board.sprite(cell).badge(), c.endBadge);
        EXPECT_TRUE(board.piece(cell).getCustomGoodsVisible());
        ASSERT_EQ(owner->pool.size(), 1u) << "back to the pool exactly once";
        EXPECT_EQ(owner->pool[0].object, object);
        EXPECT_EQ(owner->pool[0].kind, c.kind) << "the pool of the kind's clean code";
        EXPECT_EQ(object->layer->getParent(), nullptr);
        // A case that failed to hand its node back must not leave it playing in the next one.
        stage->removeAllChildren();
    }
}

TEST_F(FruitObjectTest, PlayStoresTheCallAndSaysWhetherItIsADropWay) {
    auto object = fruit(2);
    ASSERT_TRUE(object);
    struct Row {
        const char* sequence;
        bool dropWay;
    };
    // No time is stepped between the calls, so each play replaces a sequence still running, and
    // the stored call must be the newest one. Only clear and dirty count as no drop way here; even
    // the idle face_1 does.
    for (Row r : {Row{"xialuo", true}, Row{"xialuo_copy", true}, Row{"clear", false}, Row{"dirty", false},
                  Row{"face_1", true}}) {
        object->play(r.sequence, 9, change(true, Constants::NormalToDirt), owner, false);
        EXPECT_EQ(object->isDropWay, r.dropWay) << r.sequence;
        EXPECT_EQ(object->index, 9);
        // The owner is held weakly, so it has to be locked before it can be compared.
        EXPECT_EQ(object->callbackObj.lock(), owner);
        EXPECT_FALSE(object->islastdrop);
        EXPECT_EQ(object->mAnimationManager->runningSequenceName(), r.sequence);
    }
}

TEST_F(FruitObjectTest, CleanFruitLandingOnDirtPlaysDirtyNextAndShowsOnlyAtItsEnd) {
    const int cell = 12;
    board.put(cell, 7, 3);  // the board soiled it as it landed; the badge still shows its old count
    board.piece(cell).setGoodsCount(1);
    auto object = fruit(1);
    ASSERT_TRUE(object);
    object->play("xialuo", cell, change(true, Constants::NormalToDirt), owner, false);
    // The layout test below limits the fall to 0.25 seconds, so by now the follow-up has taken
    // over. The badge still shows the old count, as nothing is redrawn between the two sequences.
    step(0.25);
    EXPECT_EQ(object->mAnimationManager->runningSequenceName(), "dirty");
    EXPECT_FALSE(board.piece(cell).getCustomGoodsVisible()) << "hidden until the soiling ends";
    EXPECT_EQ(board.sprite(cell).badge(), "+2");
    EXPECT_TRUE(owner->pool.empty());
    // Now at 0.45 seconds: a fall of at most 0.25 plus a soiling of at most 0.18 ends by 0.43.
    step(0.2);
    EXPECT_TRUE(board.piece(cell).getCustomGoodsVisible());
    EXPECT_EQ(board.piece(cell).getValue(), 7);
    EXPECT_EQ(board.piece(cell).getGoodsCount(), 1);
    EXPECT_EQ(board.sprite(cell).badge(), "") << "the piece's own badge goes with its count";
}

TEST_F(FruitObjectTest, NodeBadgeIsGoneWhenTheNodeIsNextUsed) {
    auto object = fruit(4);
    ASSERT_TRUE(object);
    auto badge = engine::Node::create();
    // Stands in for the count badge hung on the fruit's node. If it survived the hand-back, the
    // next piece to use this node would show a foreign count.
    object->layer->addChild(badge, 0, COUNT_BADGE_TAG);
    board.put(30, 4, 3);
    object->play("xialuo", 30, change(true, Constants::NormalToDirt), owner, false);
    step(0.5);
    ASSERT_EQ(owner->pool.size(), 1u);
    EXPECT_EQ(object->layer->getChildByTag(COUNT_BADGE_TAG), nullptr);

    // The pool hands the same object out again: it plays and writes as a fresh one.
    stage->addChild(object->layer);
    board.put(31, 4, 1);
    object->play("xialuo", 31, std::nullopt, owner, false);
    step(0.3);
    // The recorder was not cleared, so two entries mean one hand-back for each play.
    EXPECT_EQ(owner->pool.size(), 2u);
    EXPECT_TRUE(board.piece(31).getCustomGoodsVisible());
    EXPECT_EQ(board.piece(31).getValue(), 4);
}

TEST_F(FruitObjectTest, IdleFacesGiveTheNodeBackAndShowThePiece) {
    // These three sequences end by themselves, unlike the poses in the next test, so each must
    // show the piece again and free its node.
    for (const char* face : {"face_1", "face_4", "face_5"}) {
        SCOPED_TRACE(face);
        owner->pool.clear();
        board.put(5, 3, 1);
        auto object = fruit(3);
        ASSERT_TRUE(object);
        object->play(face, 5, std::nullopt, owner, false);
        step(0.7);
        EXPECT_EQ(owner->pool.size(), 1u);
        EXPECT_TRUE(board.piece(5).getCustomGoodsVisible());
        EXPECT_EQ(board.piece(5).getValue(), 3);
    }
}

TEST_F(FruitObjectTest, PosesFireNothing) {
    board.put(5, 3, 1);
    // A pose is held until something else is played. If it handed the object back, the pool could
    // give away a node that is still in use.
    for (const char* pose : {"face", "dirty_1", "face_2", "face_3"}) {
        auto object = fruit(3);
        ASSERT_TRUE(object);
        object->play(pose, 5, std::nullopt, owner, false);
        step(0.5);
        EXPECT_TRUE(owner->pool.empty()) << pose;
        EXPECT_FALSE(board.piece(5).getCustomGoodsVisible()) << pose;
    }
}

TEST_F(FruitObjectTest, SprayedBlueberryOnPlainGroundShowsTheCountAndReturnsToItsPool) {
    const int cell = 44;
    board.put(cell, Constants::water, 3);  // the drop turned the piece into water as it landed
    // Emptied so that the "+2" below has to be drawn by the landing itself.
    board.sprite(cell).badges.clear();
    auto object = std::dynamic_pointer_cast<FriuteBlueberry>(fruit(6));
    ASSERT_TRUE(object);
    object->layer->addChild(engine::Node::create(), 0, WATER_DROP_BADGE_TAG);
    // The sixth argument exists for the blueberry and marks it as sprayed. No land change is
    // passed, so the fall is the whole effect and the 0.3 delay applies.
    object->play("xialuo", cell, std::nullopt, owner, false, true);
    step(0.3 - 1.0 / 60);
    EXPECT_EQ(board.sprite(cell).badge(), "+2");
    EXPECT_TRUE(board.piece(cell).getCustomGoodsVisible());
    EXPECT_EQ(board.piece(cell).getValue(), Constants::water) << "the drop writes no code";
    ASSERT_EQ(owner->pool.size(), 1u);
    EXPECT_EQ(owner->pool[0].kind, 6);
    // The water badge belongs to this one flight and must be off the node before the pool reuses
    // it.
    EXPECT_EQ(object->layer->getChildByTag(WATER_DROP_BADGE_TAG), nullptr);
}

TEST_F(FruitObjectTest, SprayedBlueberryOnDirtSoilsAndLeavesDirtyWater) {
    const int cell = 45;
    board.put(cell, Constants::dirty_water, 2);
    auto object = std::dynamic_pointer_cast<FriuteBlueberry>(fruit(6));
    ASSERT_TRUE(object);
    object->play("xialuo", cell, change(true, Constants::NormalToDirt), owner, false, true);
    // The same chain as for a plain fruit: the fall ends by 0.25 seconds and dirty follows. The
    // next step reaches 0.55, still inside the 0.57 delay.
    step(0.25);
    EXPECT_EQ(object->mAnimationManager->runningSequenceName(), "dirty");
    step(0.3);
    EXPECT_EQ(board.piece(cell).getValue(), Constants::dirty_water);
    EXPECT_EQ(board.piece(cell).getGoodsCount(), 2) << "a sprayed drop keeps the piece's count";
    EXPECT_TRUE(board.piece(cell).getCustomGoodsVisible());
    // Two sequences have ended by now, but only one hand-back may result; a second entry would let
    // the pool give the same object out twice.
    EXPECT_EQ(owner->pool.size(), 1u) << "only the drop's own callback gives it back";
}

TEST_F(FruitObjectTest, BlueberryPlayedWithoutTheFlagIsAPlainFruitAgain) {
    auto object = std::dynamic_pointer_cast<FriuteBlueberry>(fruit(6));
    ASSERT_TRUE(object);
    object->play("face", 1, std::nullopt, owner, false, true);
    EXPECT_TRUE(object->isExtrusion);
    board.put(3, 6, 1);
    // Called through the base type with five arguments, as code that treats all fruits alike does.
    // The flag left by the earlier play must be cleared, or a pooled blueberry would go on as a
    // sprayed one.
    std::static_pointer_cast<FriutBase>(object)->play("xialuo", 3, std::nullopt, owner, false);
    EXPECT_FALSE(object->isExtrusion) << "unset when not given";
    step(0.3);
    EXPECT_EQ(owner->pool.size(), 1u);
    EXPECT_TRUE(board.piece(3).getCustomGoodsVisible());
}

TEST_F(FruitObjectTest, ObjectWithAnEndFunctionIsRemovedNotPooledAndLeavesThePiece) {
    int ended = 0;
    board.put(50, 2, 3);
    auto object = fruit(2, [&] { ++ended; });
    ASSERT_TRUE(object);
    // Keeps the node reachable for the parent check, whatever the object does with its layer when
    // it ends.
    engine::Node::Ptr node = object->layer;
    object->play("dirty", 50, change(true, Constants::NormalToDirt), owner, false);
    step(0.23 - 1.0 / 60);
    EXPECT_EQ(ended, 1);
    EXPECT_EQ(node->getParent(), nullptr);
    EXPECT_TRUE(owner->pool.empty());
    // The piece stays as it was, hidden and with value and count unchanged, although a cell, a
    // land change and an owner were all passed. Showing it is left to the end function's side.
    EXPECT_EQ(board.piece(50).getValue(), 2);
    EXPECT_EQ(board.piece(50).getGoodsCount(), 3);
    EXPECT_FALSE(board.piece(50).getCustomGoodsVisible());
    step(1);
    EXPECT_EQ(ended, 1) << "the end function runs once";
}

TEST_F(FruitObjectTest, ObjectForgottenByItsCallerStillFinishes) {
    board.put(7, 5, 1);
    std::weak_ptr<FriutBase> weak;
    {
        auto object = fruit(5);
        ASSERT_TRUE(object);
        object->play("xialuo", 7, std::nullopt, owner, false);
        // Only a weak pointer leaves this block, so from here on the object lives through its node
        // on the stage, and later through the pool entry.
        weak = object;
    }
    owner->pool.clear();
    step(0.3);
    EXPECT_TRUE(board.piece(7).getCustomGoodsVisible()) << "the node keeps its object while it plays";
    ASSERT_EQ(owner->pool.size(), 1u);
    EXPECT_EQ(owner->pool[0].object, weak.lock());
}

TEST_F(FruitObjectTest, EndFunctionObjectForgottenByItsCallerIsDroppedWhenItEnds) {
    int ended = 0;
    std::weak_ptr<FriutBase> weak;
    {
        auto object = fruit(1, [&] { ++ended; });
        ASSERT_TRUE(object);
        // Plays a sequence without cell or owner, which is enough for an object whose only result
        // is its end function.
        object->DefaultPlay("dirty");
        weak = object;
    }
    EXPECT_FALSE(weak.expired());
    step(0.3);
    EXPECT_EQ(ended, 1);
    // While it plays, the object holds its node and the node holds the object. Ending has to break
    // that circle, or the two would keep each other alive for good.
    EXPECT_TRUE(weak.expired()) << "nothing holds the soiling object once it has ended";
}

TEST_F(FruitObjectTest, NodeTakenOffMidwayWritesNothing) {
    board.put(8, 1, 1);
    auto object = fruit(1);
    ASSERT_TRUE(object);
    object->play("xialuo", 8, change(true, Constants::NormalToDirt), owner, false);
    step(0.1);
    // Off the stage the node gets no more time, so the fall never reaches its end and neither the
    // soiling nor the hand-back runs.
    object->layer->removeFromParent();
    step(1);
    EXPECT_TRUE(owner->pool.empty());
    EXPECT_EQ(board.piece(8).getValue(), 1);
    EXPECT_FALSE(board.piece(8).getCustomGoodsVisible());
}

TEST_F(FruitObjectTest, OwnerOrBoardGoneMeansNothingIsWrittenAndNothingBreaks) {
    board.put(9, 3, 2);
    auto object = fruit(3);
    ASSERT_TRUE(object);
    auto gone = std::make_shared<RecordingFruitOwner>();
    gone->board = &board;
    object->play("xialuo", 9, change(true, Constants::NormalToLawn, true), gone, false);
    // The owner goes away in mid-fall. The object notices at its end that the weak pointer is
    // empty, and then touches neither the cell nor the stage.
    gone.reset();
    step(0.5);
    EXPECT_EQ(board.piece(9).getGoodsCount(), 2);
    EXPECT_FALSE(board.piece(9).getCustomGoodsVisible());

    // The layer outlives the board: the node still goes back, the cell is not touched.
    auto boardless = std::make_shared<RecordingFruitOwner>();
    ASSERT_NE(object->layer->getParent(), nullptr) << "with its owner gone the node stays where it was";
    // The same object is played again, now with an owner that has no board. The pool still gets it
    // back, because the hand-back depends on the owner alone.
    object->play("clear", 9, change(true, Constants::DirtToLawn, true), boardless, false);
    step(0.3);
    EXPECT_EQ(boardless->pool.size(), 1u);
    EXPECT_EQ(board.piece(9).getGoodsCount(), 2);
    EXPECT_TRUE(board.badgeCalls.empty());
}

TEST_F(FruitObjectTest, CellOffTheBoardIsLoggedAndLeftAlone) {
    auto object = fruit(2);
    ASSERT_TRUE(object);
    // Cells count from 1, so 0 names no piece. The bad index costs a log line and a skipped
    // redraw, but the object must still return to the pool.
    object->play("xialuo", 0, std::nullopt, owner, false);
    step(0.3);
    EXPECT_TRUE(log.contains("cell 0 is not on the board"));
    EXPECT_EQ(owner->pool.size(), 1u);
}

TEST_F(FruitObjectTest, FactoryMakesOneClassPerKind) {
    struct Row {
        int kind;
        const char* layout;
    };
    for (Row r : {Row{1, "apple_ani"}, Row{2, "orange_ani"}, Row{3, "grape"}, Row{4, "strawberry"}, Row{5, "lemon_ani"},
                  Row{6, "blueberry"}}) {
        auto object = makeFriutObject(r.kind);
        ASSERT_TRUE(object);
        EXPECT_EQ(object->layoutFile(), r.layout);
        ASSERT_TRUE(object->createLayer());
        EXPECT_EQ(object->recycleFriutType, r.kind);
        // The dirty code is always the kind plus 6, for example 3 and 9, while the pool is keyed
        // by the clean one.
        EXPECT_EQ(object->friutType, r.kind + 6);
        EXPECT_FALSE(object->callBackFunc);
    }
    EXPECT_TRUE(std::dynamic_pointer_cast<FriuteBlueberry>(makeFriutObject(6)));
    // Dirty codes are refused as well: 7 is the dirty form of kind 1, so a caller must reduce a
    // piece's value to its clean kind first.
    for (int bad : {0, 7, 701}) {
        log.clear();
        EXPECT_EQ(makeFriutObject(bad), nullptr);
        EXPECT_TRUE(log.contains("no fruit kind")) << bad;
    }
}

TEST_F(FruitObjectTest, ObjectNotHeldBySharedPtrBuildsNothing) {
    // An object on the stack has no shared owner, and the node needs one to keep its object alive
    // while playing. So createLayer returns null and logs the reason instead of building a node.
    FriuteApple loose;
    EXPECT_EQ(loose.createLayer(), nullptr);
    EXPECT_TRUE(log.contains("std::make_shared"));
    loose.DefaultPlay("face");  // no layout: logged, no crash
    EXPECT_TRUE(log.contains("no layout loaded"));
}

// The layouts' side of the contract: every sequence is there, none plays by itself, and each
// ends (with its follow-up) before the board goes on.
TEST_F(FruitObjectTest, FruitLayoutsKeepTheTimingContract) {
    for (int kind = 1; kind <= 6; ++kind) {
        auto object = makeFriutObject(kind);
        ASSERT_TRUE(object && object->createLayer());
        SCOPED_TRACE(object->layoutFile());
        const engine::LayoutRunner& runner = *object->mAnimationManager;
        // -1 means no sequence starts on its own, so nothing runs before play has stored the cell
        // and the owner.
        EXPECT_EQ(runner.autoPlaySequenceId(), -1);
        for (const char* s : {"face", "dirty_1", "face_2", "face_3", "xialuo", "xialuo_copy", "clear", "dirty", "face_1",
                              "face_4", "face_5"})
            EXPECT_GE(runner.sequenceDuration(s), 0.0) << s;
        // Each limit is the board's delay less 0.05 seconds, three frames at 60 per second. A
        // layout edited to run longer would let the board go on while the piece is still hidden.
        EXPECT_LE(runner.sequenceDuration("xialuo"), 0.3 - 0.05);
        EXPECT_LE(runner.sequenceDuration("xialuo_copy"), 0.3 - 0.05);
        EXPECT_LE(runner.sequenceDuration("dirty"), 0.23 - 0.05);
        EXPECT_LE(runner.sequenceDuration("clear"), 0.2 - 0.05);
        // The chained effects share the 0.57 delay, so fall and follow-up together may take 0.52
        // seconds.
        EXPECT_LE(runner.sequenceDuration("xialuo") + runner.sequenceDuration("dirty"), 0.57 - 0.05);
        EXPECT_LE(runner.sequenceDuration("xialuo_copy") + runner.sequenceDuration("clear"), 0.57 - 0.05);
    }
}

}  // namespace
