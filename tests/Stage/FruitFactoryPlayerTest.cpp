// The fruit pool: one stack per kind, a new node (its layout loaded) only when the stack is empty,
// last returned first out, and nothing that would put one node on two cells.
#include "FruitFactoryPlayer.h"

#include <gtest/gtest.h>

#include "LogCapture.h"
#include "StageTestSupport.h"

namespace {

using stagetest::StageFixture;

// GoogleTest builds a new fixture object for each test, so each one starts with empty stacks and a
// made count of zero, and the exact counts below rely on that.
class FruitFactoryPlayerTest : public StageFixture {
protected:
    // A pool local to the test, apart from the one instance() hands out. As a member of the
    // derived class it is destroyed before the StageFixture part.
    FruitFactoryPlayer pool;
};

TEST_F(FruitFactoryPlayerTest, AnEmptyStackMakesTheKindsObjectWithItsLayoutLoaded) {
    struct Case {
        int kind;
        const char* layout;
    };
    // Each kind is asked for once and nothing is returned, so each request meets an empty stack
    // and the made count ends at 6.
    for (const Case c : {Case{1, "apple_ani"}, Case{2, "orange_ani"}, Case{3, "grape"}, Case{4, "strawberry"},
                         Case{5, "lemon_ani"}, Case{6, "blueberry"}}) {
        SCOPED_TRACE(c.kind);
        BoxFruit fruit = pool.getNewBoxFruit(c.kind);
        ASSERT_TRUE(fruit.node);
        ASSERT_TRUE(fruit.object);
        EXPECT_EQ(fruit.object->cleanCode(), c.kind);
        EXPECT_EQ(fruit.object->layoutFile(), c.layout);
        // Node and object are two handles on one fruit: the node handed out is the object's own
        // layer.
        EXPECT_EQ(fruit.node, fruit.object->layer);
        EXPECT_TRUE(fruit.object->mAnimationManager) << "the layout is loaded with the object as owner";
        EXPECT_EQ(fruit.node->getParent(), nullptr);
    }
    EXPECT_EQ(pool.madeCount(), 6u);
}

TEST_F(FruitFactoryPlayerTest, AReturnedFruitComesBackWithItsObjectAndNoNewLoad) {
    BoxFruit first = pool.getNewBoxFruit(4);
    pool.freeBoxFruit(first.node, 4, first.object);
    // Nodes and objects sit in parallel arrays, so both must grow and shrink together or a node
    // would come back with another fruit's object.
    ASSERT_EQ(pool.strawberryArray.size(), 1u);
    ASSERT_EQ(pool.strawberryObjArray.size(), 1u);

    BoxFruit again = pool.getNewBoxFruit(4);
    EXPECT_EQ(again.node, first.node);
    EXPECT_EQ(again.object, first.object);
    EXPECT_EQ(pool.madeCount(), 1u);
    EXPECT_TRUE(pool.strawberryArray.empty());
    EXPECT_TRUE(pool.strawberryObjArray.empty());
}

TEST_F(FruitFactoryPlayerTest, NodesReturnedAThenBComeOutBThenA) {
    BoxFruit a = pool.getNewBoxFruit(2);
    BoxFruit b = pool.getNewBoxFruit(2);
    // The first fruit is still out, so the second request has to make another; the order checks
    // below mean nothing unless the two differ.
    ASSERT_NE(a.node, b.node);
    pool.freeBoxFruit(a.node, 2, a.object);
    pool.freeBoxFruit(b.node, 2, b.object);

    BoxFruit out1 = pool.getNewBoxFruit(2);
    BoxFruit out2 = pool.getNewBoxFruit(2);
    EXPECT_EQ(out1.node, b.node);
    EXPECT_EQ(out1.object, b.object);
    EXPECT_EQ(out2.node, a.node);
    EXPECT_EQ(out2.object, a.object);
    // Empty again: the next one is new.
    EXPECT_NE(pool.getNewBoxFruit(2).node, a.node);
    // Two made at the start, none for the two reuses, and one more once the stack ran dry: 3.
    EXPECT_EQ(pool.madeCount(), 3u);
}

TEST_F(FruitFactoryPlayerTest, KindsOutsideOneToSixGetNothingAndStoreNothing) {
    BoxFruit apple = pool.getNewBoxFruit(1);
    for (int kind : {0, -1, 7, 12, 702}) {
        SCOPED_TRACE(kind);
        BoxFruit none = pool.getNewBoxFruit(kind);
        EXPECT_FALSE(none.node);
        EXPECT_FALSE(none.object);
        // A real apple is returned under a bad kind. It is not filed under its own kind 1 either,
        // so all six stacks stay at zero.
        pool.freeBoxFruit(apple.node, kind, apple.object);
        for (int k = 1; k <= 6; ++k)
            EXPECT_EQ(pool.freeCount(k), 0u);
    }
    EXPECT_EQ(pool.madeCount(), 1u);
}

TEST_F(FruitFactoryPlayerTest, ANodeReturnedTwiceIsHeldOnce) {
    test_support::LogCapture log;
    BoxFruit a = pool.getNewBoxFruit(5);
    pool.freeBoxFruit(a.node, 5, a.object);
    pool.freeBoxFruit(a.node, 5, a.object);
    EXPECT_EQ(pool.sunArray.size(), 1u);
    EXPECT_EQ(pool.sunObjArray.size(), 1u);
    EXPECT_TRUE(log.contains("came back twice"));

    // Otherwise two requests would get the same node.
    BoxFruit x = pool.getNewBoxFruit(5);
    // The first request empties the stack, so this one has to make a new fruit.
    BoxFruit y = pool.getNewBoxFruit(5);
    EXPECT_NE(x.node, y.node);
}

TEST_F(FruitFactoryPlayerTest, ANodeReturnedOnItsParentIsTakenOffFirst) {
    test_support::LogCapture log;
    BoxFruit a = pool.getNewBoxFruit(6);
    top->addChild(a.node, 3);
    pool.freeBoxFruit(a.node, 6, a.object);
    // The link must be gone on both sides: the node has no parent and the parent no longer lists
    // it as a child.
    EXPECT_EQ(a.node->getParent(), nullptr);
    EXPECT_EQ(top->getChildrenCount(), 0u);
    EXPECT_EQ(pool.waterArray.size(), 1u);
    EXPECT_TRUE(log.contains("still on a parent"));

    // It can be placed again by the next user.
    BoxFruit again = pool.getNewBoxFruit(6);
    top->addChild(again.node);
    EXPECT_EQ(again.node->getParent(), top.get());
}

TEST_F(FruitFactoryPlayerTest, AFruitReturnedUnderAnotherKindGoesToItsOwnStack) {
    test_support::LogCapture log;
    BoxFruit grape = pool.getNewBoxFruit(3);
    // A grape is kind 3, so it lands in the onion pair of arrays; the 1 passed here does not pick
    // the stack, it only shows up in the log.
    pool.freeBoxFruit(grape.node, 1, grape.object);
    EXPECT_TRUE(pool.appleArray.empty());
    EXPECT_EQ(pool.onionArray.size(), 1u);
    EXPECT_EQ(pool.onionObjArray.size(), 1u);
    EXPECT_TRUE(log.contains("came back as kind 1"));
}

TEST_F(FruitFactoryPlayerTest, AHalfReturnIsRefused) {
    test_support::LogCapture log;
    BoxFruit a = pool.getNewBoxFruit(1);
    pool.freeBoxFruit(a.node, 1, nullptr);
    pool.freeBoxFruit(nullptr, 1, a.object);
    EXPECT_TRUE(pool.appleArray.empty());
    EXPECT_TRUE(pool.appleObjArray.empty());
    // One warning for each refused call, the missing object and the missing node.
    EXPECT_EQ(log.count(engine::LogLevel::Warning), 2u);
}

TEST_F(FruitFactoryPlayerTest, HandedOutNodesStayAliveWhileTheirUserLetsGo) {
    // A weak pointer watches the node without owning it, so the check after the block shows that
    // something other than the caller's BoxFruit keeps it alive.
    std::weak_ptr<engine::Node> node;
    {
        BoxFruit a = pool.getNewBoxFruit(1);
        node = a.node;
    }
    EXPECT_FALSE(node.expired());
}

TEST_F(FruitFactoryPlayerTest, WithoutAnAppOnePoolServesTheProcess) {
    auto a = FruitFactoryPlayer::instance();
    EXPECT_EQ(FruitFactoryPlayer::instance(), a);
    // After a reset, the next instance() call yields a different pool from the one held in a.
    FruitFactoryPlayer::resetInstance();
    EXPECT_NE(FruitFactoryPlayer::instance(), a);
}

}  // namespace
