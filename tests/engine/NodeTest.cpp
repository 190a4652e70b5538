// Nodes: child order by z, draw order and cascaded opacity/tint, transforms and space conversions,
// enter/exit/cleanup delivered exactly once across removal and re-adding, node timers.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "TestDesign.h"
#include "engine/Actions.h"
#include "engine/Director.h"
#include "engine/LayerColor.h"
#include "engine/Log.h"
#include "engine/Node.h"
#include "engine/Renderer.h"
#include "engine/Scheduler.h"

namespace engine {
namespace {

// Frame counts below rest on this step: 30 frames make half a second, and a 0.1 s one-shot comes
// due on the sixth frame.
constexpr float kStep = 1.f / 60.f;

// Draws nothing; visit only needs something to hand down.
class NullRenderer : public Renderer {
public:
    void beginFrame(Color4B) override {}
    void endFrame() override {}
    void drawTriangles(const Texture*, const Vertex*, int, const int*, int) override {}
    void pushClip(const Rect&) override {}
    void popClip() override {}
    // Both texture calls hand back null, so this renderer only suits nodes that draw without a
    // texture, as the recording nodes do.
    TexturePtr loadTexture(const std::string&) override { return nullptr; }
    TexturePtr createTexture(int, int, const uint8_t*) override { return nullptr; }
    Image readPixels() override { return {}; }
    bool savePNG(const std::string&) override { return false; }
    Size designSize() const override { return engine_test::kDesignSize; }
    Vec2 windowToDesign(Vec2 p) const override { return p; }
    int drawCallCount() const override { return 0; }
};

// Records its draws (with the state it was handed) and the hooks around its children.
class RecordingNode : public Node {
public:
    // Everything is kept by value, so a test can look at the state and transform after visit has
    // returned.
    struct Draw {
        std::string name;
        DrawState state;
        Affine toWorld;
    };
    // The node keeps a reference to the log, so the log must outlive it. Tests declare the log
    // before the nodes, which makes it the last to be destroyed.
    RecordingNode(std::string name, std::vector<Draw>& log) : m_log(log) { setName(std::move(name)); }
    static std::shared_ptr<RecordingNode> make(const std::string& name, std::vector<Draw>& log) {
        return std::make_shared<RecordingNode>(name, log);
    }
    void draw(Renderer&, const Affine& toWorld, const DrawState& state) override {
        m_log.push_back({getName(), state, toWorld});
    }
    // Off by default so that the log holds one entry per draw. Tests that read log[0] and log[1]
    // by index depend on that.
    bool recordHooks = false;

protected:
    void beforeVisitChildren(Renderer&, const Affine&) override {
        // Hook entries carry only a name with an opening or closing bracket, such as "[root" and
        // "root]". Their state and transform are left at defaults and mean nothing.
        if (recordHooks) m_log.push_back({"[" + getName(), {}, {}});
    }
    void afterVisitChildren(Renderer&, const Affine&) override {
        if (recordHooks) m_log.push_back({getName() + "]", {}, {}});
    }

private:
    std::vector<Draw>& m_log;
};

// Turns a child list into plain strings, so that a whole order can be compared at once and a
// failed comparison prints readable names.
std::vector<std::string> names(const std::vector<Node::Ptr>& nodes) {
    std::vector<std::string> out;
    for (const auto& n : nodes) out.push_back(n->getName());
    return out;
}

Node::Ptr named(const std::string& name) {
    auto n = Node::create();
    n->setName(name);
    return n;
}

// --- child order ----------------------------------------------------------------------------

TEST(NodeTree, ChildrenSortByZAndKeepOrderOfAddingOnTies) {
    // One step in building a child list. Steps run in order, and a reorder step finds its child by
    // name, so the name must have been added by an earlier step.
    struct Op {
        std::string name;
        int z;
        bool reorder;  // move an existing child instead of adding one
    };
    struct Case {
        const char* what;
        std::vector<Op> ops;
        std::vector<std::string> expected;
    };
    // Take a1, b0, c1, d0: the two at z 0 come first in adding order, then the two at z 1, giving
    // b, d, a, c. The last case guards against a reorder that takes the child out and puts it back
    // regardless: that would move a behind b although its z did not change.
    const std::vector<Case> cases = {
        {"equal z keeps adding order", {{"a", 0, false}, {"b", 0, false}, {"c", 0, false}}, {"a", "b", "c"}},
        {"z sorts", {{"a", 2, false}, {"b", -1, false}, {"c", 0, false}, {"d", -5, false}}, {"d", "b", "c", "a"}},
        {"ties after lower and before higher", {{"a", 1, false}, {"b", 0, false}, {"c", 1, false}, {"d", 0, false}},
         {"b", "d", "a", "c"}},
        {"reorder goes after those already at the new z",
         {{"a", 1, false}, {"b", 1, false}, {"c", 0, false}, {"c", 1, true}},
         {"a", "b", "c"}},
        {"reorder down", {{"a", 0, false}, {"b", 0, false}, {"c", 0, false}, {"c", -1, true}}, {"c", "a", "b"}},
        {"reorder to its own z changes nothing", {{"a", 0, false}, {"b", 0, false}, {"a", 0, true}}, {"a", "b"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto parent = Node::create();
        for (const auto& op : c.ops) {
            if (op.reorder) {
                // The child is already attached here, so the new z has to reach the parent's order
                // as well as the child's own field.
                parent->getChildByName(op.name)->setLocalZOrder(op.z);
            } else {
                parent->addChild(named(op.name), op.z);
            }
        }
        EXPECT_EQ(names(parent->getChildren()), c.expected);
        // Sorting moves entries around in the list; the link from child to parent has to survive
        // that.
        for (const auto& child : parent->getChildren()) EXPECT_EQ(child->getParent(), parent.get());
    }
}

TEST(NodeTree, AddChildUsesTheChildsOwnZAndTagUnlessGiven) {
    auto parent = Node::create();
    auto a = named("a");
    a->setLocalZOrder(3);
    a->setTag(11);
    // No z or tag is passed, so the 3 and 11 set beforehand must count. That puts a behind b,
    // which is added later but with z 1.
    parent->addChild(a);
    auto b = named("b");
    parent->addChild(b, 1, 22);
    EXPECT_EQ(names(parent->getChildren()), (std::vector<std::string>{"b", "a"}));
    EXPECT_EQ(parent->getChildByTag(11), a);
    EXPECT_EQ(parent->getChildByTag(22), b);
    EXPECT_EQ(parent->getChildByName("a"), a);
    EXPECT_EQ(parent->getChildByTag(99), nullptr);
    // The z given to addChild is stored in the child as well as used for sorting.
    EXPECT_EQ(b->getLocalZOrder(), 1);
    parent->removeChildByTag(22);
    EXPECT_EQ(names(parent->getChildren()), (std::vector<std::string>{"a"}));
    // The local pointer keeps b alive after the removal, so its cleared parent link can still be
    // read.
    EXPECT_EQ(b->getParent(), nullptr);
}

TEST(NodeTree, BadAddsAreLoggedAndIgnored) {
    std::vector<std::string> errors;
    // Only messages at Error level are collected, so other logging during the adds does not
    // disturb the count.
    setLogSink([&](LogLevel level, const std::string& text) {
        if (level == LogLevel::Error) errors.push_back(text);
    });
    auto first = Node::create();
    auto second = Node::create();
    auto child = Node::create();
    auto grandchild = Node::create();
    first->addChild(child);
    child->addChild(grandchild);
    second->addChild(child);         // already has a parent
    // Accepting this would close the loop first, child, grandchild, first. Walks along the tree
    // would not end, and nodes that own their children would keep each other alive.
    grandchild->addChild(first);     // an ancestor below its descendant
    child->addChild(child);          // itself
    first->addChild(nullptr);
    // The sink refers to the local errors vector, so it is replaced before that vector goes out of
    // scope.
    setLogSink(nullptr);
    // One error for each of the four refused adds. The two valid adds above them must log none.
    EXPECT_EQ(errors.size(), 4u);
    EXPECT_EQ(child->getParent(), first.get());
    EXPECT_EQ(second->getChildrenCount(), 0u);
    EXPECT_EQ(grandchild->getChildrenCount(), 0u);
    EXPECT_EQ(first->getParent(), nullptr);
}

TEST(NodeTree, NodeLivesWithoutParentAndCanBeAddedAgainElsewhere) {
    auto a = Node::create();
    auto b = Node::create();
    auto pooled = Node::create();
    a->addChild(pooled);
    pooled->removeFromParent();
    // Removal must clear the parent link, because addChild refuses a node that still has a parent.
    // Without it the later move to b would fail.
    EXPECT_EQ(pooled->getParent(), nullptr);
    EXPECT_EQ(a->getChildrenCount(), 0u);
    b->addChild(pooled);
    EXPECT_EQ(pooled->getParent(), b.get());
    pooled->removeFromParent();
    pooled->removeFromParent();  // no parent: nothing happens
    EXPECT_EQ(b->getChildrenCount(), 0u);
}

TEST(NodeTree, ChildHeldElsewhereOutlivesItsParent) {
    auto child = Node::create();
    {
        auto parent = Node::create();
        parent->addChild(child);
    }
    // The parent was destroyed at the end of the block. Its teardown has to clear this link, or
    // the child would be left pointing at freed memory.
    EXPECT_EQ(child->getParent(), nullptr);
}

TEST(NodeTree, LayerAndSceneFillTheDesignAreaFromTheBottomLeft) {
    // The director has to exist before the layer and scene are created, since they take their size
    // from it at creation.
    Director director{engine_test::inDesign(DirectorConfig::logicOnly())};
    auto layer = Layer::create();
    auto scene = Scene::create();
    EXPECT_EQ(layer->getContentSize(), engine_test::kDesignSize);
    EXPECT_EQ(layer->getAnchorPoint(), (Vec2{0.f, 0.f}));
    EXPECT_EQ(scene->getContentSize(), engine_test::kDesignSize);
    EXPECT_EQ(scene->getAnchorPoint(), (Vec2{0.f, 0.f}));
    EXPECT_EQ(layer->getBoundingBox(), (Rect{0.f, 0.f, 640.f, 1136.f}));
}

TEST(NodeTree, LayersTakeTheDesignAreaOfTheirProgramOrNoneWithoutADirector) {
    // This check must come before the director is constructed; from then on a new layer would get
    // the design area instead of a zero size.
    EXPECT_EQ(Layer::create()->getContentSize(), (Size{0.f, 0.f}));
    DirectorConfig landscape = DirectorConfig::logicOnly();
    // A size different from the one used by the other tests shows that it is read from the running
    // director and is not a built-in value.
    landscape.designSize = {1024.f, 768.f};
    Director director{landscape};
    EXPECT_EQ(director.getVisibleSize(), (Size{1024.f, 768.f}));
    EXPECT_EQ(Scene::create()->getContentSize(), (Size{1024.f, 768.f}));
    EXPECT_EQ(LayerColor::create({1, 2, 3, 255})->getContentSize(), (Size{1024.f, 768.f}));
}

// --- drawing --------------------------------------------------------------------------------

std::vector<std::string> drawNames(const std::vector<RecordingNode::Draw>& log) {
    std::vector<std::string> out;
    for (const auto& d : log) out.push_back(d.name);
    return out;
}

// Children with negative z are drawn before their parent and the others after it, and the rule
// applies again at each level. That is why over.under comes between zero' and over instead of at
// the very start.
TEST(NodeDraw, NegativeZUnderTheParentTheRestOverInTreeOrder) {
    std::vector<RecordingNode::Draw> log;
    auto root = RecordingNode::make("root", log);
    // Only root records its hooks. The expected list therefore shows the opening bracket before
    // even the negative children and the closing one after the last descendant.
    root->recordHooks = true;
    auto over = RecordingNode::make("over", log);
    root->addChild(RecordingNode::make("zero", log), 0);
    root->addChild(over, 2);
    root->addChild(RecordingNode::make("under2", log), -2);
    root->addChild(RecordingNode::make("under1", log), -1);
    root->addChild(RecordingNode::make("zero'", log), 0);
    over->addChild(RecordingNode::make("over.under", log), -1);
    over->addChild(RecordingNode::make("over.over", log), 1);
    auto hidden = RecordingNode::make("hidden", log);
    // An invisible node takes its whole subtree with it: neither hidden nor hidden.child, which is
    // itself visible, may show up in the log.
    hidden->setVisible(false);
    hidden->addChild(RecordingNode::make("hidden.child", log));
    root->addChild(hidden, 1);

    NullRenderer r;
    root->visit(r, Affine::identity(), DrawState{});
    EXPECT_EQ(drawNames(log), (std::vector<std::string>{"[root", "under2", "under1", "root", "zero", "zero'",
                                                         "over.under", "over", "over.over", "root]"}));
}

TEST(NodeDraw, OpacityAndTintCascadeUnlessTurnedOff) {
    struct Case {
        const char* what;
        bool cascadeOpacity, cascadeColor;
        float childOpacity;
        Color3B childColor;
    };
    // The parent is at half opacity with a red-ish tint, under a grandparent at half opacity.
    const float half = 127.f / 255.f;
    // Tints multiply per channel over 255: grandparent (255, 0, 128) times parent (128, 255, 128)
    // gives (128, 0, 64), the last from 128 * 128 / 255 = 64.25. With a cascade off, the child
    // gets what the grandparent handed down without the parent's share: half opacity instead of a
    // quarter, or (255, 0, 128) as tint.
    const std::vector<Case> cases = {
        {"both cascade", true, true, half * half, Color3B{128, 0, 64}},
        {"opacity stays", false, true, half, Color3B{128, 0, 64}},
        {"tint stays", true, false, half * half, Color3B{255, 0, 128}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<RecordingNode::Draw> log;
        auto grand = Node::create();
        grand->setOpacity(127);
        grand->setColor({255, 0, 128});
        auto parent = RecordingNode::make("parent", log);
        parent->setOpacity(127);
        parent->setColor({128, 255, 128});
        // The flags decide what the parent passes to its children, not how it draws itself. That
        // is why the checks on log[0] are the same for all cases.
        parent->setCascadeOpacityEnabled(c.cascadeOpacity);
        parent->setCascadeColorEnabled(c.cascadeColor);
        auto child = RecordingNode::make("child", log);
        child->setOpacity(255);
        grand->addChild(parent);
        parent->addChild(child);
        NullRenderer r;
        grand->visit(r, Affine::identity(), DrawState{});
        // Has to be an ASSERT: with fewer entries the indexing below would read past the end of
        // the log.
        ASSERT_EQ(log.size(), 2u);
        EXPECT_NEAR(log[0].state.opacity, half * half, 1e-5f);
        EXPECT_EQ(log[0].state.color, (Color3B{128, 0, 64}));
        EXPECT_NEAR(log[1].state.opacity, c.childOpacity, 1e-5f);
        EXPECT_EQ(log[1].state.color, c.childColor);
    }
}

TEST(NodeDraw, VisitHandsEachNodeItsWorldTransform) {
    std::vector<RecordingNode::Draw> log;
    auto parent = RecordingNode::make("p", log);
    parent->setPosition(100.f, 50.f);
    parent->setScale(2.f);
    auto child = RecordingNode::make("c", log);
    child->setPosition(10.f, 5.f);
    parent->addChild(child);
    NullRenderer r;
    // The transform given to visit is the outermost one and is applied after the parent's own.
    Affine offset;
    offset.tx = 1.f;
    parent->visit(r, offset, DrawState{});
    ASSERT_EQ(log.size(), 2u);
    const Vec2 origin = log[1].toWorld.apply({0.f, 0.f});
    // x is 1 from the offset, 100 from the parent and 10 * 2 from the scaled child position, so
    // 121. y is 50 + 5 * 2 = 60.
    EXPECT_NEAR(origin.x, 121.f, 1e-4f);
    EXPECT_NEAR(origin.y, 60.f, 1e-4f);
}

// --- transforms -----------------------------------------------------------------------------

void expectNear(Vec2 actual, Vec2 expected) {
    EXPECT_NEAR(actual.x, expected.x, 1e-3f);
    EXPECT_NEAR(actual.y, expected.y, 1e-3f);
}

// Cases can leave out trailing fields and then get scale 1 and no rotation. An empty {} for anchor
// or size means zero.
struct NodeSetup {
    Vec2 position;
    Vec2 anchor;
    Size size;
    float sx = 1.f, sy = 1.f;
    float rotation = 0.f;
};

// Sets each field of the setup explicitly, so the expected numbers do not depend on the defaults
// of a new node, its anchor included.
Node::Ptr build(const NodeSetup& s) {
    auto n = Node::create();
    n->setPosition(s.position);
    n->setAnchorPoint(s.anchor);
    n->setContentSize(s.size);
    n->setScale(s.sx, s.sy);
    n->setRotation(s.rotation);
    return n;
}

TEST(NodeTransform, LocalToParentTable) {
    struct Case {
        const char* what;
        NodeSetup node;
        Vec2 local, parent;
    };
    // The anchor, as a fraction of the size, is the point that lands on the position; scale and
    // then rotation act around it. For "scale about the anchor" the anchor is at (20, 10), so (40,
    // 20) is (20, 10) away, becomes (40, 30) after scaling and ends at (140, 130). "Scale then
    // rotate" tells the two orders apart: (1, 0) becomes (2, 0) and then (0, -2), while rotating
    // first would give (0, -1).
    const std::vector<Case> cases = {
        {"plain offset", {{10.f, 20.f}, {}, {}}, {1.f, 2.f}, {11.f, 22.f}},
        {"anchor centre", {{100.f, 100.f}, {0.5f, 0.5f}, {40.f, 20.f}}, {0.f, 0.f}, {80.f, 90.f}},
        {"anchor centre, centre point", {{100.f, 100.f}, {0.5f, 0.5f}, {40.f, 20.f}}, {20.f, 10.f}, {100.f, 100.f}},
        {"scale about the anchor", {{100.f, 100.f}, {0.5f, 0.5f}, {40.f, 20.f}, 2.f, 3.f}, {40.f, 20.f},
         {140.f, 130.f}},
        {"clockwise quarter turn (y up)", {{0.f, 0.f}, {}, {}, 1.f, 1.f, 90.f}, {1.f, 0.f}, {0.f, -1.f}},
        {"quarter turn maps up to right", {{0.f, 0.f}, {}, {}, 1.f, 1.f, 90.f}, {0.f, 1.f}, {1.f, 0.f}},
        {"counter-clockwise with a negative angle", {{5.f, 5.f}, {}, {}, 1.f, 1.f, -90.f}, {1.f, 0.f}, {5.f, 6.f}},
        {"half turn about the anchor", {{50.f, 50.f}, {0.5f, 0.5f}, {10.f, 10.f}, 1.f, 1.f, 180.f}, {10.f, 10.f},
         {45.f, 45.f}},
        {"45 degrees", {{0.f, 0.f}, {}, {}, 1.f, 1.f, 45.f}, {1.f, 0.f}, {0.70710678f, -0.70710678f}},
        {"scale then rotate", {{0.f, 0.f}, {}, {}, 2.f, 1.f, 90.f}, {1.f, 0.f}, {0.f, -2.f}},
        {"mirrored x", {{0.f, 0.f}, {1.f, 0.f}, {10.f, 10.f}, -1.f, 1.f}, {0.f, 0.f}, {10.f, 0.f}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto n = build(c.node);
        expectNear(n->getNodeToParentTransform().apply(c.local), c.parent);
        // A node without parent: its parent space is world space.
        expectNear(n->convertToWorldSpace(c.local), c.parent);
        // The reverse direction uses the same table. This works because no case has a zero scale,
        // so each transform can be inverted.
        expectNear(n->convertToNodeSpace(c.parent), c.local);
    }
}

// Compared with == and not with a tolerance. Three clockwise quarter turns take (2, 0) to (0, -2),
// (-2, 0) and (0, 2); adding the position gives exactly (3, 6), with no rounding left over from
// the sine and cosine.
TEST(NodeTransform, QuarterTurnsAreExact) {
    auto n = build({{3.f, 4.f}, {}, {}, 1.f, 1.f, 270.f});
    const Vec2 p = n->convertToWorldSpace({2.f, 0.f});
    EXPECT_EQ(p, (Vec2{3.f, 6.f}));
}

TEST(NodeTransform, NestedWorldAndNodeSpaces) {
    // A board rotated and scaled inside a moved layer, with a centred piece on it.
    auto layer = build({{100.f, 200.f}, {}, engine_test::kDesignSize});
    auto board = build({{50.f, 50.f}, {0.5f, 0.5f}, {100.f, 100.f}, 2.f, 2.f, 90.f});
    auto piece = build({{10.f, 0.f}, {0.5f, 0.5f}, {20.f, 20.f}});
    layer->addChild(board);
    board->addChild(piece);

    // piece local (10,10) is its anchor → board (10,0) → board centred at (50,50), scaled 2,
    // turned clockwise: (10,0) - (50,50) = (-40,-50) → ×2 (-80,-100) → cw 90 (x,y)→(y,-x): (-100, 80)
    // → + (50,50) = (-50, 130) → layer + (100,200) = (50, 330).
    expectNear(piece->convertToWorldSpace({10.f, 10.f}), {50.f, 330.f});
    // The AR variants measure from the anchor instead of the bottom left corner. The piece's
    // anchor is at local (10, 10), so (0, 0) here is the same point as (10, 10) above.
    expectNear(piece->convertToWorldSpaceAR({0.f, 0.f}), {50.f, 330.f});
    expectNear(piece->convertToNodeSpace({50.f, 330.f}), {10.f, 10.f});
    expectNear(piece->convertToNodeSpaceAR({50.f, 330.f}), {0.f, 0.f});

    // Round trips through every level.
    for (Vec2 p : {Vec2{0.f, 0.f}, Vec2{-13.f, 7.5f}, Vec2{640.f, 1136.f}}) {
        // The order of conversion is swapped between the two lines, so both world to node to world
        // and node to world to node are covered.
        expectNear(piece->convertToWorldSpace(piece->convertToNodeSpace(p)), p);
        expectNear(board->convertToNodeSpace(board->convertToWorldSpace(p)), p);
    }
    // A transform times its inverse must leave a point where it was, whichever point is picked.
    const Affine w = piece->getNodeToWorldTransform() * piece->getWorldToNodeTransform();
    expectNear(w.apply({123.f, -45.f}), {123.f, -45.f});
}

// With scale 0 the matrix has determinant 0, and dividing by it would yield infinity or NaN. The
// test asks only for finite numbers and does not fix which ones.
TEST(NodeTransform, ZeroScaleHasNoInverseButDoesNotBlowUp) {
    auto n = build({{5.f, 5.f}, {}, {10.f, 10.f}, 0.f, 0.f});
    const Vec2 p = n->convertToNodeSpace({1.f, 1.f});
    EXPECT_TRUE(std::isfinite(p.x));
    EXPECT_TRUE(std::isfinite(p.y));
}

TEST(NodeTransform, BoundingBoxTable) {
    struct Case {
        const char* what;
        NodeSetup node;
        Rect expected;
    };
    // The box is in the parent's space and its size stays positive: a scale of -1 makes the node
    // span -10 to 0, reported as origin -10 and width 10. A quarter turn swaps 30 by 40 into 40 by
    // 30 around (100, 100), so the origin is (80, 85). For the turned square of side 2 the box
    // reaches half a diagonal, 1.414, to each side.
    const std::vector<Case> cases = {
        {"plain", {{10.f, 20.f}, {}, {30.f, 40.f}}, {10.f, 20.f, 30.f, 40.f}},
        {"centred anchor", {{100.f, 100.f}, {0.5f, 0.5f}, {30.f, 40.f}}, {85.f, 80.f, 30.f, 40.f}},
        {"scaled", {{100.f, 100.f}, {0.5f, 0.5f}, {30.f, 40.f}, 2.f, 0.5f}, {70.f, 90.f, 60.f, 20.f}},
        {"negative scale", {{0.f, 0.f}, {}, {10.f, 10.f}, -1.f, 1.f}, {-10.f, 0.f, 10.f, 10.f}},
        {"quarter turn", {{100.f, 100.f}, {0.5f, 0.5f}, {30.f, 40.f}, 1.f, 1.f, 90.f}, {80.f, 85.f, 40.f, 30.f}},
        {"eighth turn of a square", {{0.f, 0.f}, {0.5f, 0.5f}, {2.f, 2.f}, 1.f, 1.f, 45.f},
         {-1.41421356f, -1.41421356f, 2.82842712f, 2.82842712f}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Rect b = build(c.node)->getBoundingBox();
        EXPECT_NEAR(b.origin.x, c.expected.origin.x, 1e-3f);
        EXPECT_NEAR(b.origin.y, c.expected.origin.y, 1e-3f);
        EXPECT_NEAR(b.size.width, c.expected.size.width, 1e-3f);
        EXPECT_NEAR(b.size.height, c.expected.size.height, 1e-3f);
    }
}

// --- lifecycle ------------------------------------------------------------------------------

DirectorConfig nodeTestConfig() {
    // The lifecycle tests only need the scene tree, the timers and the actions, so frames are
    // stepped with rendering switched off.
    DirectorConfig c = engine_test::inDesign();
    c.headless = true;
    c.render = false;
    return c;
}

// A running total of notifications, not a state: a node that joined twice and left once reads 2,
// 1, 0. The defaulted == lets EXPECT_EQ compare all three at once.
struct Counts {
    int enter = 0, exit = 0, cleanup = 0;
    bool operator==(const Counts&) const = default;
};

// Lets gtest print the three numbers when a comparison fails. It has to stay in the same namespace
// as Counts to be found.
std::ostream& operator<<(std::ostream& os, const Counts& c) {
    return os << "{enter " << c.enter << ", exit " << c.exit << ", cleanup " << c.cleanup << "}";
}

// Counts its notifications both through the event handler and through overrides that call the base.
class CountingNode : public Node {
public:
    static std::shared_ptr<CountingNode> make() {
        auto n = std::make_shared<CountingNode>();
        // The handler belongs to the node, so it captures a raw pointer. A shared_ptr here would
        // make the node own itself and it would not be destroyed.
        n->setEventHandler([raw = n.get()](NodeEvent e) {
            if (e == NodeEvent::Enter) ++raw->events.enter;
            if (e == NodeEvent::Exit) ++raw->events.exit;
            if (e == NodeEvent::Cleanup) ++raw->events.cleanup;
        });
        return n;
    }
    // The base call comes first, so afterEnter acts on the tree only after the node's own entering
    // has been carried out.
    void onEnter() override {
        Node::onEnter();
        ++overrides.enter;
        // Most nodes leave afterEnter empty, and calling an empty std::function throws.
        if (afterEnter) afterEnter();
    }
    void onExit() override {
        ++overrides.exit;
        Node::onExit();
    }
    void cleanup() override {
        ++overrides.cleanup;
        Node::cleanup();
    }
    // The two counters are fed by separate routes, events through the handler and overrides
    // through the virtual calls, so a notification lost or doubled on one route shows up as a
    // difference.
    Counts events, overrides;
    std::function<void()> afterEnter;
};

class NodeLifecycle : public ::testing::Test {
public:
    // The members are already built when this body runs, and the scene is running from here on,
    // before any frame is stepped.
    NodeLifecycle() { director.runWithScene(scene); }
    void frames(int n) {
        for (int i = 0; i < n; ++i) director.stepFrame(kStep);
    }
    // Must stay declared before scene: members are built in this order, and Scene::create takes
    // its size from the director. At teardown the scene reference is released first, while the
    // director still exists.
    Director director{nodeTestConfig()};
    std::shared_ptr<Scene> scene = Scene::create();
};

void expectCounts(const CountingNode& n, Counts c) {
    EXPECT_EQ(n.events, c);
    EXPECT_EQ(n.overrides, c);
}

TEST_F(NodeLifecycle, EnterAndExitOncePerJoinAndLeaveWithAndWithoutCleanup) {
    auto node = CountingNode::make();
    auto child = CountingNode::make();
    auto grandchild = CountingNode::make();
    node->addChild(child);
    child->addChild(grandchild);
    // Being in a tree is not enough to enter; the tree has to hang below a running scene.
    expectCounts(*node, {0, 0, 0});  // not on the running scene yet

    struct Step {
        const char* what;
        std::function<void()> act;
        Counts expected;  // for each of the three
        bool running;
    };
    // The steps build on each other and the expected counts are totals since the start, so neither
    // can be reordered alone. Calling cleanup directly counts again, to 2, as it is not limited to
    // one call per node. In the last step the new parent is a temporary that is gone after the
    // statement, and nothing is notified.
    const std::vector<Step> steps = {
        {"added to the scene", [&] { scene->addChild(node); }, {1, 0, 0}, true},
        {"removed without cleanup", [&] { node->removeFromParent(false); }, {1, 1, 0}, false},
        {"added again", [&] { scene->addChild(node); }, {2, 1, 0}, true},
        {"removed with cleanup", [&] { node->removeFromParent(true); }, {2, 2, 1}, false},
        {"cleaned up again while off the scene", [&] { node->cleanup(); }, {2, 2, 2}, false},
        {"added below a parent that is not running", [&] { Node::create()->addChild(node); }, {2, 2, 2}, false},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.what);
        s.act();
        // Expecting the same numbers from all three levels shows that enter, exit and cleanup each
        // reach the whole subtree.
        for (const auto* n : {node.get(), child.get(), grandchild.get()}) {
            expectCounts(*n, s.expected);
            EXPECT_EQ(n->isRunning(), s.running);
        }
    }
}

TEST_F(NodeLifecycle, SubtreeEntersWhenItsParentJoinsTheScene) {
    auto holder = Node::create();
    auto a = CountingNode::make();
    auto b = CountingNode::make();
    holder->addChild(a);
    a->addChild(b);
    scene->addChild(holder);
    expectCounts(*a, {1, 0, 0});
    expectCounts(*b, {1, 0, 0});
    // A child added to a running node enters at once, and only once.
    auto late = CountingNode::make();
    // The parent b is already running, so addChild itself has to deliver the enter; no later walk
    // would do it.
    b->addChild(late);
    expectCounts(*late, {1, 0, 0});
    scene->removeAllChildren(true);
    // Only holder is a direct child of the scene. The others get their exit and cleanup through
    // it, two to four levels down.
    for (const auto* n : {a.get(), b.get(), late.get()}) expectCounts(*n, {1, 1, 1});
    EXPECT_EQ(holder->getParent(), nullptr);
}

TEST_F(NodeLifecycle, DirectorEntersAndLeavesItsScenes) {
    auto next = Scene::create();
    auto n = CountingNode::make();
    next->addChild(n);
    director.runWithScene(next);
    expectCounts(*n, {1, 0, 0});
    EXPECT_FALSE(scene->isRunning());
    // The director cleans up the scene it replaces, hence cleanup 1 for n. It also shows that a
    // scene which was replaced before can be run again.
    director.runWithScene(scene);
    expectCounts(*n, {1, 1, 1});
}

TEST_F(NodeLifecycle, CallbacksReshapingTheTreeDuringEnterAndExit) {
    auto parent = Node::create();
    auto first = CountingNode::make();
    auto second = CountingNode::make();
    auto third = CountingNode::make();
    auto added = CountingNode::make();
    parent->addChild(first);
    parent->addChild(second);
    parent->addChild(third);
    // On entering, the first child adds a sibling (which enters at once) and removes the second
    // (which therefore never enters).
    first->afterEnter = [&] {
        parent->addChild(added);
        second->removeFromParent(true);
    };
    scene->addChild(parent);
    expectCounts(*first, {1, 0, 0});
    // Cleanup is 1 although the node did not enter, because the removal asked for it. Exit stays
    // 0, since only a node that has entered can leave.
    EXPECT_EQ(second->events, (Counts{0, 0, 1}));
    EXPECT_FALSE(second->isRunning());
    expectCounts(*third, {1, 0, 0});
    expectCounts(*added, {1, 0, 0});

    // On leaving, an exit handler removes a sibling that has not left yet: it leaves once.
    first->setEventHandler([&](NodeEvent e) {
        if (e == NodeEvent::Exit) third->removeFromParent(false);
    });
    parent->removeFromParent(false);
    // Two paths lead to third's exit: its removal by the handler and the parent's walk over the
    // children. Only the first of them may deliver it.
    EXPECT_EQ(third->events.exit, 1);
    EXPECT_EQ(third->overrides.exit, 1);
    EXPECT_FALSE(third->isRunning());
    EXPECT_EQ(added->events.exit, 1);
    EXPECT_FALSE(added->isRunning());
}

TEST_F(NodeLifecycle, ChildReaddedByAnEnterCallbackEntersOnce) {
    auto parent = Node::create();
    auto first = CountingNode::make();
    auto second = CountingNode::make();
    parent->addChild(first);
    parent->addChild(second);
    // Taken off and put back (now running, so it enters at once) before its turn comes.
    first->afterEnter = [&] {
        second->removeFromParent(false);
        parent->addChild(second);
    };
    scene->addChild(parent);
    expectCounts(*second, {1, 0, 0});
    EXPECT_EQ(names(parent->getChildren()).size(), 2u);
}

TEST_F(NodeLifecycle, EnterHandlerRemovingItsOwnNodeStopsItsChildrenFromEntering) {
    auto holder = Node::create();
    auto n = Node::create();
    auto child = CountingNode::make();
    n->addChild(child);
    holder->addChild(n);
    n->setEventHandler([&](NodeEvent e) {
        // The node's own event comes before its children are entered, so after this removal the
        // rest of the entering has to be dropped. The local pointer keeps n alive throughout.
        if (e == NodeEvent::Enter) n->removeFromParent(false);
    });
    scene->addChild(holder);
    EXPECT_FALSE(n->isRunning());
    EXPECT_EQ(child->events, (Counts{0, 0, 0}));
}

TEST_F(NodeLifecycle, CleanupStopsActionsAndTimersButTheNodeStaysUsable) {
    auto n = Node::create();
    scene->addChild(n);
    int ticks = 0;
    // An interval of 0 means one call per frame, which makes ticks a plain frame counter.
    n->schedule([&](float) { ++ticks; }, 0.f);
    n->runAction(MoveBy::create(1.f, {60.f, 0.f}));
    frames(10);
    EXPECT_EQ(ticks, 10);
    n->removeFromParent(true);
    scene->addChild(n);
    // These frames show that cleanup ended the timer and the action for good: rejoining the scene
    // resumes neither. Ticks stay at 10 and x at 10, which is 10/60 of the 60 units.
    frames(10);
    EXPECT_EQ(ticks, 10);
    EXPECT_NEAR(n->getPositionX(), 10.f, 1e-3f);
    EXPECT_EQ(n->getNumberOfRunningActions(), 0u);

    n->schedule([&](float) { ++ticks; }, 0.f);
    n->runAction(MoveBy::create(0.5f, {10.f, 0.f}));
    frames(30);
    // The new timer adds 30 to the earlier 10. The new action lasts 0.5 s, exactly 30 frames, and
    // adds its full 10 units to x.
    EXPECT_EQ(ticks, 40);
    EXPECT_NEAR(n->getPositionX(), 20.f, 1e-3f);
}

TEST_F(NodeLifecycle, NodeTimersPauseOffTheSceneAndDieWithTheNode) {
    auto n = Node::create();
    int ticks = 0, once = 0;
    n->schedule([&](float) { ++ticks; }, 0.f);   // off the scene: held
    // The delay counts only time spent on the scene. The 20 frames before joining and the 20
    // during the later absence add nothing, so it fires after 5 + 1 frames.
    n->scheduleOnce([&] { ++once; }, 0.1f);
    frames(20);
    EXPECT_EQ(ticks, 0);
    EXPECT_EQ(once, 0);
    scene->addChild(n);
    frames(5);
    EXPECT_EQ(ticks, 5);
    EXPECT_EQ(once, 0);
    n->removeFromParent(false);
    frames(20);
    EXPECT_EQ(ticks, 5);
    scene->addChild(n);
    frames(1);
    EXPECT_EQ(once, 1);  // six frames on the scene in all

    const TimerId id = n->schedule([&](float) { ticks += 100; }, 0.f);
    n->unschedule(id);
    frames(1);
    // The first timer has now run for 5 + 1 + 1 frames. If the unscheduled one had still fired,
    // this would read 107.
    EXPECT_EQ(ticks, 7);

    // Leaving without cleanup keeps the timer on hold instead of ending it, so it is the
    // destruction of the node on the next line that has to remove it from the scheduler.
    n->removeFromParent(false);
    n.reset();
    frames(5);
    EXPECT_EQ(ticks, 7);
    EXPECT_EQ(director.scheduler().timerCount(), 0u);
}

// A timer's callback may take its own node away (off its parent, or with the whole scene); the
// node lives until the callback returns, as it does through its own actions' steps.
TEST_F(NodeLifecycle, ANodeOutlivesItsOwnTimerCallbackWhateverTheCallbackRemoves) {
    struct Case {
        const char* name;
        bool repeating;
        bool replaceScene;
    };
    const Case cases[] = {
        {"one-shot, off its parent", false, false},
        {"repeating, off its parent", true, false},
        {"one-shot, scene replaced", false, true},
    };
    for (const auto& c : cases) {
        // The weak pointer tells whether the node still exists without keeping it alive; a
        // shared_ptr in the test would hide the very thing being checked.
        std::weak_ptr<Node> weak;
        Node* raw = nullptr;
        {
            // The block ends the local references, leaving the director owning the scene and the
            // scene owning the node. Removing either inside the callback then drops the last owner
            // in the tree.
            auto shown = Scene::create();  // held by the director alone
            director.runWithScene(shown);
            auto n = Node::create();  // held by its scene alone
            shown->addChild(n);
            weak = n;
            raw = n.get();
        }
        int calls = 0;
        bool aliveAfterRemoval = false;
        // The references captured here stay valid because all frames of a case run before its loop
        // pass ends.
        auto body = [&, c] {
            ++calls;
            if (c.replaceScene)
                director.runWithScene(Scene::create());
            else
                raw->removeFromParent();
            // Read while the callback is still running and after the owner has let go, so
            // something else must be holding the node at this point.
            aliveAfterRemoval = !weak.expired();
            raw->setPosition(1.f, 2.f);  // a use-after-free under the sanitizers if it were gone
        };
        if (c.repeating)
            raw->schedule([body](float) { body(); }, 0.f);
        else
            raw->scheduleOnce(body, 0.f);
        // Three frames give the repeating timer two more chances to fire. Exactly one call is
        // allowed, since the removal must end the timer too.
        frames(3);
        EXPECT_EQ(calls, 1) << c.name;
        EXPECT_TRUE(aliveAfterRemoval) << c.name;
        EXPECT_TRUE(weak.expired()) << c.name << ": gone once the callback returned";
    }
    // The cases left other scenes running, so the fixture's own scene is put back before teardown.
    director.runWithScene(scene);
}

TEST_F(NodeLifecycle, PauseAndResumeHoldOnlyThisNode) {
    auto parent = Node::create();
    auto child = Node::create();
    parent->addChild(child);
    scene->addChild(parent);
    int parentTicks = 0, childTicks = 0;
    parent->schedule([&](float) { ++parentTicks; }, 0.f);
    child->schedule([&](float) { ++childTicks; }, 0.f);
    parent->pause();
    frames(3);
    EXPECT_EQ(parentTicks, 0);
    // The child keeps ticking: pause does not spread down the tree, unlike leaving the scene.
    EXPECT_EQ(childTicks, 3);
    parent->resume();
    frames(1);
    // One frame after resuming gives 1, not 4: the frames missed during the pause are not made up.
    EXPECT_EQ(parentTicks, 1);
}

TEST(NodeWithoutDirector, TimersAreLoggedAndRefused) {
    int errors = 0;
    // The comparison adds 1 for an error and 0 for any other level.
    setLogSink([&](LogLevel level, const std::string&) { errors += level == LogLevel::Error; });
    auto n = Node::create();
    // Timers need a scheduler, which comes with a director. Without one the call reports an error
    // and returns the id that stands for no timer, so callers can detect the refusal.
    EXPECT_EQ(n->schedule([](float) {}, 0.f), kNoTimer);
    EXPECT_EQ(n->scheduleOnce([] {}, 0.f), kNoTimer);
    n->onEnter();  // lifecycle works on its own
    EXPECT_TRUE(n->isRunning());
    n->onExit();
    n->cleanup();
    setLogSink(nullptr);
    // Two errors for the two refused timers, so entering, leaving and cleaning up without a
    // director must log none.
    EXPECT_EQ(errors, 2);
}

}  // namespace
}  // namespace engine
