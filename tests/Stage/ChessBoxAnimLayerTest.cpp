// The board's animation layer on a headless stepped director: when removed pieces depart and when
// the board's pieces fall, where flights land and what they count, which sounds play, how a full
// pail's drops travel and land, the cell nodes' sequences, the single nodes, the hint pool and the
// pig's run, and that no pooled node is ever pooled twice or while it has a parent.
#include "ChessBoxAnimLayer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "ATC.h"
#include "ChessBoxStage.h"
#include "FarmFontEffectTipsNode.h"
#include "FruitFocusTips.h"
#include "GoodsSpriteTipsNode.h"
#include "engine/ActionManager.h"
#include "LogCapture.h"
#include "PigNode.h"
#include "SoundUtils.h"
#include "StageTestSupport.h"
#include "engine/Audio.h"
#include "engine/NumberPulseLabel.h"

namespace {

using stagetest::kDt;

/// A board over a real model that records when and how the layer calls it back.
class RecordingBoard final : public ChessBoxBoard {
public:
    // Every cell gets a plain fruit by 1 + cell % 6, so cell 1 holds 2, cell 5 holds 6 and cell 6
    // holds 1. Tests that care about a piece overwrite its value first. Positions come from the
    // model itself, so a piece stands exactly where centre() says its cell is.
    RecordingBoard() {
        for (int cell = 1; cell <= 64; ++cell) {
            CustomGoodsSprite& piece = *m_model.cb_cgArray[cell].item;
            piece.setValue(1 + (cell % 6));
            const GoodsPosition at = m_model.getXYWithIndex(cell);
            piece.setPosition(at.x, at.y);
        }
    }
    BoardModel& model() override { return m_model; }
    // Keeps only the flag of each call. A test can then check both how often the layer asked the
    // board to look again and with which argument.
    void DropCallbackFunction(bool first) override { checks.push_back(first); }
    void addAnimation(int cell, int newCount) override { badges.emplace_back(cell, newCount); }
    // Stores the director's running time, not a delay. A test that starts later than time zero has
    // to subtract its own start.
    void playAllDropAnim() override { dropTimes.push_back(engine::Director::current()->elapsed()); }
    void pigFleeFinished(int cell) override { fled.push_back(cell); }

    // Hands out the model's own piece, so a change made here is what the layer sees when it next
    // reads the cell.
    CustomGoodsSprite& piece(int cell) { return *m_model.cb_cgArray[cell].item; }
    engine::Vec2 centre(int cell) const {
        const GoodsPosition at = m_model.getXYWithIndex(cell);
        return {at.x, at.y};
    }

    std::vector<double> dropTimes;
    std::vector<int> fled;
    std::vector<bool> checks;
    std::vector<std::pair<int, int>> badges;

private:
    // Must stay declared before m_model. Members are initialised in declaration order, and the
    // model is built with a reference to this generator.
    stagetest::LowRandom m_random;
    BoardModel m_model{m_random};
};

/// The stage scene's counters, recorded; each boss landing deals `damagePerHit`.
class RecordingStage final : public ChessBoxStage {
public:
    void UpdateItemTargetCount(int kind, int count) override { counted.emplace_back(kind, count); }
    // The returned number is the damage of one landing, whatever the units in `count`. The layer
    // sums these into turnOnceTotalBloodvalue, so two landings at 3 make 6.
    int updateItemTargetForBoss(int kind, int count) override {
        bossCounted.emplace_back(kind, count);
        return damagePerHit;
    }
    void WildBoarHittedAnim() override { ++hits; }
    void WildBoarSubBloodAnim(int total) override { totals.push_back(total); }

    std::vector<std::pair<int, int>> counted, bossCounted;
    std::vector<int> totals;
    int hits = 0;
    int damagePerHit = 3;
};

/// Where the board layer and this layer stand in the scene: a point has the same coordinates in both.
constexpr engine::Vec2 kLayerAt{0, 200};

// Fixture that puts a real animation layer between a recording board and a recording stage. A test
// queues work on `anim`, steps the director with frames() or seconds(), then reads what the two
// recorders and the audio backend saw. The board and stage live for the whole test, while build()
// may replace the layer several times, so loops over cases clear the recorded lists they count.
class ChessBoxAnimLayerTest : public stagetest::StageFixture {
protected:
    void SetUp() override {
        StageFixture::SetUp();
        // Sounds are played through this shared object, so it is set to write to the test's own
        // backend. effects() later reads that backend's call list.
        CommonUtils::setSound(std::make_shared<SoundUtils>(audio));
    }
    void TearDown() override {
        // The layer gives its borrowed nodes back as it goes: before the pool and the director go.
        anim.reset();
        // The sound object is shared state outside the fixture. Without this it would keep this
        // test's backend alive and pass it on to whatever runs next.
        CommonUtils::setSound(nullptr);
        StageFixture::TearDown();
    }

    /// Builds the layer over the board for a stage of `mode` with target slots at world points.
    void build(std::string_view mode, std::vector<ItemTargetPos> targets = {}) {
        // The order matters for the last step: the layer is placed at kLayerAt under `top` and
        // given its slots before setTargetItemPos() works out the destinations. A slot at world
        // (520, 1150) then becomes (520, 950) in the layer, because the layer stands 200 units up.
        anim = ChessBoxAnimLayer::create();
        layerNode = anim->createLayer();
        layerNode->setPosition(kLayerAt);
        top->addChild(layerNode);
        anim->initData(std::move(targets), std::string(mode));
        // Both links hang on `anchor` rather than on the recorders, which are plain members and
        // not shared pointers. The links hold no ownership, so the layer can't keep the board or
        // the stage alive.
        anim->setCallBackListener(WeakLink<ChessBoxBoard>(board, anchor));
        anim->setStageProperty(WeakLink<ChessBoxStage>(stage, anchor));
        anim->setTargetItemPos();
    }
    /// A slot's world point for a point in the layer's coordinates.
    static engine::Vec2 world(engine::Vec2 local) { return local + kLayerAt; }

    /// The node the last AddGainFruitSp / AddEggAnimal queued.
    engine::Node::Ptr lastQueued() const { return anim->tabFruitList.back().itemSprite; }

    /// The effects played so far with the volume each was played at, in order.
    std::vector<std::pair<std::string, float>> effects() const {
        // Replays the backend's calls in order, carrying the last volume set forward to each
        // effect: a volume of 0.4 followed by a play gives the pair (name, 0.4). Counting starts
        // at 0.5, so after clearCalls() an effect with no volume call before it is reported at
        // 0.5, even if another volume had been set earlier.
        std::vector<std::pair<std::string, float>> out;
        float volume = 0.5f;
        for (const engine::AudioCall& call : audio->calls()) {
            if (call.op == "setEffectsVolume") volume = call.volume;
            if (call.op == "playEffect") out.emplace_back(call.name, volume);
        }
        return out;
    }

    /// Checks that no pooled fruit or hint node sits in its pool twice or with a parent.
    void expectPoolsSound() const {
        const auto pool = FruitFactoryPlayer::instance();
        // One set serves all six stacks, so a node that sits in two different stacks is caught as
        // well as one that sits twice in the same stack.
        std::set<const engine::Node*> seen;
        for (const auto* stack : {&pool->appleArray, &pool->radishArray, &pool->onionArray, &pool->strawberryArray,
                                  &pool->sunArray, &pool->waterArray}) {
            for (const auto& node : *stack) {
                EXPECT_TRUE(seen.insert(node.get()).second) << "a fruit node is pooled twice";
                EXPECT_EQ(node->getParent(), nullptr) << "a pooled fruit node has a parent";
            }
        }
        std::set<const engine::Node*> hints;
        for (const auto& node : anim->GoodsSpriteTipsArr) {
            EXPECT_TRUE(hints.insert(node.get()).second) << "a hint node is pooled twice";
            EXPECT_EQ(node->getParent(), nullptr) << "a pooled hint node has a parent";
        }
        // The hint pool keeps nodes and their objects in two parallel arrays. Unequal lengths
        // would mean that a node could later be handed out with another node's object.
        EXPECT_EQ(anim->GoodsSpriteTipsArr.size(), anim->GoodsSpriteTipsObjArr.size());
    }

    /// The text of the count badge (a label somewhere under the badge node), or nothing.
    static std::optional<std::string> badgeText(const engine::Node::Ptr& badge) {
        // Searches depth first: the node's own label, then each child in turn. An empty label
        // counts as no text and the search goes on below it. A missing badge gives nothing, so
        // callers may pass the result of getChildByTag() unchecked.
        if (!badge) return std::nullopt;
        if (auto text = engine::labelText(badge.get()); text && !text->empty()) return text;
        for (const auto& child : badge->getChildren())
            if (auto text = badgeText(child)) return text;
        return std::nullopt;
    }

    std::shared_ptr<engine::NullAudioBackend> audio = std::make_shared<engine::NullAudioBackend>();
    RecordingBoard board;
    RecordingStage stage;
    // Declared after the recorders and before `anim`. Members are destroyed in reverse order, so
    // the layer goes first, then the links end, and only then do the stage and the board go.
    std::shared_ptr<int> anchor = std::make_shared<int>(0);  // the layer's links to the two end with it
    std::shared_ptr<ChessBoxAnimLayer> anim;
    engine::Node::Ptr layerNode;
};

// --- when pieces depart and the board moves on ------------------------------------------------

TEST_F(ChessBoxAnimLayerTest, TheBoardMovesOnInWholeStepsOfThreeTenthsOfASecond) {
    struct Case {
        int entries;
        double delay;
    };
    // The table fits one step of 0.3 s for each full five entries, with at least one step. So 9
    // entries give 1 step, 14 give 2 (0.6 s), 15 give 3 (0.9 s) and 64 give 12 (3.6 s). The pairs
    // 9 and 10 and 14 and 15 sit on either side of a step, and 0 shows that an empty list still
    // moves the board on.
    for (const Case c :
         {Case{0, 0.3}, Case{1, 0.3}, Case{9, 0.3}, Case{10, 0.6}, Case{14, 0.6}, Case{15, 0.9}, Case{64, 3.6}}) {
        SCOPED_TRACE(c.entries);
        build(Constants::FarmClassicMode);
        // The board outlives each layer, so drops recorded for the last case would otherwise be
        // counted in this one.
        board.dropTimes.clear();
        for (int i = 0; i < c.entries; ++i) {
            const engine::Vec2 at = board.centre(1 + i);
            anim->AddGainFruitSp(1 + i % 6, at.x, at.y, 1, false);
        }
        // The clock runs on through all the cases, so each delay is measured from its own call.
        const double start = director.elapsed();
        anim->GainFruitAnimation();
        // Waits a little past the expected moment. A drop that came too late would leave the list
        // empty, and a second drop close behind it would show up in the size check.
        seconds(static_cast<float>(c.delay) + 0.2f);
        ASSERT_EQ(board.dropTimes.size(), 1u);
        // Timers fire on frame boundaries, so a drop may come up to one frame after its exact
        // delay. The extra millionth absorbs rounding.
        EXPECT_NEAR(board.dropTimes[0] - start, c.delay, kDt + 1e-6);
        anim.reset();
    }
}

TEST_F(ChessBoxAnimLayerTest, TargetKindsFlySixHundredthsApartWhileTheOthersPopAtOnce) {
    // Only kind 3 has a slot, which is what makes it a target kind here. Entries 0, 4 and 8 get
    // it, since i % 4 is 0 there, and the other nine entries have nowhere to fly.
    build(Constants::FarmClassicMode, {{3, world({100, 900})}});
    std::vector<engine::Node::Ptr> targets, others;
    for (int i = 0; i < 12; ++i) {
        const int value = (i % 4 == 0) ? 3 : 1 + (i % 2);  // three grapes among apples and oranges
        const engine::Vec2 at = board.centre(1 + i);
        anim->AddGainFruitSp(value, at.x, at.y, 1, false);
        (value == 3 ? targets : others).push_back(lastQueued());
    }
    ASSERT_EQ(targets.size(), 3u);
    anim->GainFruitAnimation();

    // Scale tells the two departures apart: a flight shrinks the node below 1, a pop first grows
    // it above 1, and a node still waiting stays at exactly 1.
    auto flying = [](const engine::Node::Ptr& n) { return n->getScale() < 1.f; };
    frames(1);
    EXPECT_TRUE(flying(targets[0])) << "the first target kind leaves at once";
    EXPECT_FALSE(flying(targets[1]));
    for (const auto& n : others)
        EXPECT_GT(n->getScale(), 1.f) << "the others pop at once";
    // Delays of 0.06 s and 0.12 s round up to whole frames of 1/60 s: frame 4 (0.067 s) and frame
    // 8 (0.133 s). The node's first visible step comes one frame later, at frames 5 and 9. The
    // checks here stand after frames 1, 3, 5, 7 and 9, just before and just after each change.
    frames(2);  // 0.05 s
    EXPECT_FALSE(flying(targets[1]));
    frames(2);                        // 0.083 s
    EXPECT_TRUE(flying(targets[1]));  // its timer fired at 0.067 s
    EXPECT_FALSE(flying(targets[2]));
    frames(2);  // 0.117 s
    EXPECT_FALSE(flying(targets[2]));
    frames(2);  // 0.15 s: its timer fired at 0.133 s, its first step follows a frame later
    EXPECT_TRUE(flying(targets[2]));

    seconds(0.6f);
    ASSERT_EQ(board.dropTimes.size(), 1u);
    // The time is compared with 0.6 directly because nothing stepped the director before the call,
    // so its clock was at zero.
    EXPECT_NEAR(board.dropTimes[0], 0.6, kDt + 1e-6) << "twelve entries: two steps";
    // Each grape reports its own landing with its own unit. Three entries of one kind give three
    // calls, not one call with 3, and the nine others report nothing.
    EXPECT_EQ(stage.counted, (std::vector<std::pair<int, int>>{{3, 1}, {3, 1}, {3, 1}}));
}

TEST_F(ChessBoxAnimLayerTest, AfterTheCartPiecesLeaveColumnByColumnAndTheNextCallIsNormalAgain) {
    build(Constants::FarmClassicMode);
    // Cells are numbered by row, eight to a row, so 25 and 32 are the first and the last cell of
    // row 4. With the row the same, only the column can account for the difference in departure
    // time.
    const engine::Vec2 col1 = board.centre(25), col8 = board.centre(32);
    anim->AddGainFruitSp(1, col1.x, col1.y, 1, false);
    const auto first = lastQueued();
    anim->AddGainFruitSp(2, col8.x, col8.y, 1, false);
    const auto last = lastQueued();
    // Has to be set before GainFruitAnimation(), which reads the mode and puts it back to normal
    // in the same call.
    anim->setChessAnimModeStatus(std::string(Constants::ChessStagePropertyMode));
    anim->GainFruitAnimation();
    EXPECT_EQ(anim->GainFruitMode, Constants::ChessNormalMode) << "the cart serves one call";

    // The time the cart needs to cross one column: its whole travel time scaled by the share of
    // its path that a column takes. Eight of these come to about 1.08 s, so one is about 0.135 s.
    // Column n leaves after n steps, so even column 1 waits for one.
    const float step = ATC::CART_ANIMMOVE_TIME * ATC::CART_GAINFRUIT_DELAYLENGTH / ATC::CART_ANIMMOVE_LENGTH;
    // A departure's first step comes a frame after its timer: allow two frames.
    seconds(step - 0.02f);
    EXPECT_EQ(first->getScale(), 1.f);
    seconds(0.06f);
    EXPECT_GT(first->getScale(), 1.f) << "column 1 leaves after one column's time";
    // Waits for what is left until eight steps have passed since time zero, less 0.02 s, so that
    // the check falls just before the last column's departure.
    seconds(static_cast<float>(8 * step - director.elapsed()) - 0.02f);
    EXPECT_EQ(last->getScale(), 1.f);
    seconds(0.06f);
    EXPECT_GT(last->getScale(), 1.f) << "column 8 leaves about 1.08 s after the call";

    seconds(1.5f - static_cast<float>(director.elapsed()));
    ASSERT_EQ(board.dropTimes.size(), 1u);
    EXPECT_NEAR(board.dropTimes[0], ATC::CART_ANIMMOVE_TIME, kDt + 1e-6) << "1.3 s whatever the entries";

    // The next call must run with no entries. Its delay is then the smallest normal one, 0.3 s,
    // which can't be mistaken for the cart's 1.3 s.
    anim->clearTabFruitList();
    const double again = director.elapsed();
    anim->GainFruitAnimation();
    seconds(0.5f);
    ASSERT_EQ(board.dropTimes.size(), 2u);
    EXPECT_NEAR(board.dropTimes[1] - again, 0.3, kDt + 1e-6);
}

TEST_F(ChessBoxAnimLayerTest, NothingFiresOnceTheLayerIsGone) {
    build(Constants::FarmClassicMode, {{1, world({100, 900})}});
    // Three entries of a target kind leave the layer in a mixed state after one frame: the first
    // apple is flying, the other two still wait for their timers, and the board's 0.3 s call is
    // pending. Destroying the layer has to settle all of these.
    for (int i = 0; i < 3; ++i) {
        const engine::Vec2 at = board.centre(1 + i);
        anim->AddGainFruitSp(1, at.x, at.y, 1, true);
    }
    anim->GainFruitAnimation();
    frames(1);
    anim.reset();
    // A full second is longer than any of the pending delays, so a timer or a flight that survived
    // the layer would have reported by now.
    seconds(1.f);
    EXPECT_TRUE(board.dropTimes.empty());
    EXPECT_TRUE(stage.counted.empty());
    // All three are counted, the one in flight as well as the two that never left. Layer
    // destruction gives back every borrowed node, not just those at rest.
    EXPECT_EQ(FruitFactoryPlayer::instance()->freeCount(1), 3u) << "the borrowed nodes went back to the pool";
    for (const auto& node : FruitFactoryPlayer::instance()->appleArray)
        EXPECT_EQ(node->getParent(), nullptr);
}

// --- sounds ---------------------------------------------------------------------------------------

TEST_F(ChessBoxAnimLayerTest, TheSoundCellPlaysItsKindsHarvestSoundUnlessABombBlastIsApplied) {
    struct Case {
        int value;
        int way;
        bool isplay;
        bool flies;
        // The effect and the volume it must be played at; no value means that the gain must be
        // silent.
        std::optional<std::pair<std::string, float>> heard;
    };
    // Rows with kinds 8 and 11 show that a soiled fruit sounds like its clean one: 8 plays the
    // orange sound. Kinds 3 and 6 have slots in this test and the others do not, so the table also
    // covers both flights and pops. The last four rows take away the sound flag or set the bomb's
    // way, and either alone is enough for silence.
    const std::vector<Case> cases = {
        {1, Constants::NormalEliminate, true, false, std::pair<std::string, float>{"ef_apple_three.mp3", 0.4f}},
        {8, Constants::NormalEliminate, true, false, std::pair<std::string, float>{"ef_orange_three.mp3", 0.6f}},
        {3, Constants::NormalEliminate, true, true, std::pair<std::string, float>{"ef_grape_three.mp3", 0.2f}},
        {4, Constants::NormalEliminate, true, false, std::pair<std::string, float>{"ef_strawberry_three.mp3", 0.2f}},
        {11, Constants::NormalEliminate, true, false, std::pair<std::string, float>{"ef_lemon_three.mp3", 0.13f}},
        {6, Constants::NormalEliminate, true, true, std::pair<std::string, float>{"ef_blueberry_three.mp3", 0.2f}},
        {1, Constants::NormalEliminate, false, false, std::nullopt},
        {3, Constants::NormalEliminate, false, true, std::nullopt},
        {1, Constants::BombBrokenEliminate, true, false, std::nullopt},
        {3, Constants::BombBrokenEliminate, true, true, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.value << " way " << c.way << " isplay " << c.isplay);
        build(Constants::FarmClassicMode, {{3, world({100, 900})}, {6, world({200, 900})}});
        // Cleared after build() and before the gain, so that the list holds only what this one
        // entry caused.
        audio->clearCalls();
        anim->SetEliminateWay(c.way);
        anim->clearTabFruitList();
        anim->AddGainFruitSp(c.value, 40, 40, 1, c.isplay);
        anim->GainFruitAnimation();
        // One frame is enough: the sound belongs to the departure and not to the landing.
        frames(1);
        const auto heard = effects();
        if (c.heard) {
            ASSERT_EQ(heard.size(), 1u);
            EXPECT_EQ(heard[0].first, c.heard->first);
            EXPECT_FLOAT_EQ(heard[0].second, c.heard->second);
        } else {
            EXPECT_TRUE(heard.empty());
        }
        seconds(0.5f);
        anim.reset();
    }
}

TEST_F(ChessBoxAnimLayerTest, AColourBombOrAnimalNeverPlaysAHarvestSound) {
    build(Constants::FarmClassicMode);
    // The call asks for one unit and for sound, and the queued entry carries neither. The colour
    // bomb overrides both arguments, so callers needn't treat it as a special case.
    anim->AddGainFruitSp(Constants::colorfulFruit, 40, 40, 1, true);
    EXPECT_EQ(anim->tabFruitList.back().count, 0) << "the colour bomb carries no units";
    EXPECT_FALSE(anim->tabFruitList.back().isplay);
    anim->AddEggAnimal(Constants::chicken, 120, 40);
    anim->AddEggAnimal(Constants::chickenEgg, 200, 40);                    // not an animal: nothing queued
    anim->AddGainFruitSp(Constants::GOODSTYPE_FLOWERS, 280, 40, 1, true);  // flowers leave on their own
    // Four calls, two entries: the colour bomb and the chicken. The egg and the flower are refused
    // without an error, so a caller can't assume that each call has added something to the back of
    // the list.
    ASSERT_EQ(anim->tabFruitList.size(), 2u);
    EXPECT_EQ(anim->tabFruitList.back().count, 1);
    anim->GainFruitAnimation();
    seconds(0.5f);
    EXPECT_TRUE(effects().empty());
    EXPECT_EQ(layerNode->getChildrenCount(), 0u) << "plain sprites are dropped when they end";
}

// --- where flights land and what they count ---------------------------------------------------

TEST_F(ChessBoxAnimLayerTest, ClassicFlightsLandOnTheirSlotAndCountTheirUnits) {
    build(Constants::FarmClassicMode, {{2, world({500, 900})}, {2, world({520, 950})}});
    // Destinations are kept by type, one point each, so a stage can't send the same type to two
    // slots.
    EXPECT_EQ(anim->destTargetPosList.at(2), (engine::Vec2{520, 950})) << "a later slot of one type replaces";
    const engine::Vec2 from = board.centre(10);
    // Four units on one entry are still one flight and one call, which reports the pair (2, 4).
    anim->AddGainFruitSp(2, from.x, from.y, 4, false);
    const auto node = lastQueued();
    anim->GainFruitAnimation();
    frames(1);
    // One frame in, the node has already moved right, toward x 520 from its cell in column 2. The
    // check catches a flight that starts on the wrong side.
    EXPECT_GT(node->getPositionX(), from.x);
    seconds(0.5f);
    // The position can still be read because the test holds its own pointer to the node and
    // pooling leaves the position alone. Parent and scale are reset, as the next borrower expects
    // a detached node at full size.
    EXPECT_EQ(node->getPosition(), (engine::Vec2{520, 950}));
    EXPECT_EQ(node->getParent(), nullptr);
    EXPECT_EQ(node->getScale(), 1.f);
    EXPECT_EQ(stage.counted, (std::vector<std::pair<int, int>>{{2, 4}}));
    EXPECT_EQ(FruitFactoryPlayer::instance()->freeCount(2), 1u);
    // A borrowed count of zero together with one free node means that the layer dropped its claim
    // when it gave the node back. If the claim stayed, the layer's end would give the same node
    // back again.
    EXPECT_EQ(anim->borrowedFruitCount(), 0u);
}

TEST_F(ChessBoxAnimLayerTest, FlightsBendTowardTheirDestinationsSideNeverAway) {
    build(Constants::FarmClassicMode, {{1, world({40, 900})}, {4, world({600, 900})}});
    // Cells 64 and 57 are the two ends of the bottom row. Each fruit must cross nearly the whole
    // width, so a bend to the wrong side would carry it visibly outside its starting column.
    const engine::Vec2 right = board.centre(64), left = board.centre(57);
    anim->AddGainFruitSp(1, right.x, right.y, 1, false);  // destination to the left
    const auto goingLeft = lastQueued();
    anim->AddGainFruitSp(4, left.x, left.y, 1, false);  // destination to the right
    const auto goingRight = lastQueued();
    anim->GainFruitAnimation();
    float maxLeft = goingLeft->getPositionX(), minRight = goingRight->getPositionX();
    bool leftBent = false, rightBent = false;
    // Thirty frames are 0.5 s, enough for both flights, though the second leaves about 0.067 s
    // after the first. The extremes are gathered on every frame because an outward bend shows only
    // in the middle of the path.
    for (int i = 0; i < 30; ++i) {
        frames(1);
        maxLeft = std::max(maxLeft, goingLeft->getPositionX());
        minRight = std::min(minRight, goingRight->getPositionX());
        // Halfway up the board the bent path is already well over to the destination's side.
        if (std::abs(goingLeft->getPositionY() - 500.f) < 40.f) leftBent = goingLeft->getPositionX() < right.x - 80.f;
        // Looks only at frames within 40 units of height 500. The flag is written anew on each of
        // them, so the last frame in that band decides.
        if (std::abs(goingRight->getPositionY() - 500.f) < 40.f) rightBent = goingRight->getPositionX() > left.x + 80.f;
    }
    EXPECT_LE(maxLeft, right.x + 0.01f) << "the control point lies toward the destination";
    EXPECT_GE(minRight, left.x - 0.01f);
    EXPECT_TRUE(leftBent);
    EXPECT_TRUE(rightBent);
    EXPECT_EQ(goingLeft->getPosition(), (engine::Vec2{40, 900}));
    EXPECT_EQ(goingRight->getPosition(), (engine::Vec2{600, 900}));
}

TEST_F(ChessBoxAnimLayerTest, BossFlightsGoFiftyUnitsAboveTheBoarAndAddUpTheTurnsDamage) {
    // The apple slot is there on purpose. In classic mode it would be the destination, so this
    // checks that the stage's mode takes precedence over a matching slot.
    build(Constants::FarmBossMode, {{1, world({100, 900})}, {Constants::WildBoar, world({320, 800})}});
    const engine::Vec2 a = board.centre(5), b = board.centre(6);
    anim->AddGainFruitSp(1, a.x, a.y, 2, true);
    const auto first = lastQueued();
    anim->AddGainFruitSp(1, b.x, b.y, 1, false);
    audio->clearCalls();
    anim->GainFruitAnimation();
    seconds(0.6f);
    // The boar's slot is (320, 800) in the layer, and the flight ends 50 above it, at (320, 850).
    EXPECT_EQ(first->getPosition(), (engine::Vec2{320, 850})) << "to the boar, never to the slot";
    EXPECT_TRUE(stage.counted.empty());
    // Boss landings pass kind and units to the boss counter only. The target counter stays empty,
    // so a fruit is never counted in both places.
    EXPECT_EQ(stage.bossCounted, (std::vector<std::pair<int, int>>{{1, 2}, {1, 1}}));
    EXPECT_EQ(stage.hits, 2);
    const auto heard = effects();
    EXPECT_EQ(std::count(heard.begin(), heard.end(), std::pair<std::string, float>{"ef_boss_attacked.mp3", 0.5f}), 1)
        << "the boar's hit sound follows the sound cell only";
    // Two landings at the stage's 3 each. The units, 2 and 1, play no part in the sum, as the
    // stage returns the same damage for both.
    EXPECT_EQ(anim->turnOnceTotalBloodvalue, 6);

    // Reports the sum and clears it. The second call then finds zero and stays silent, so the
    // total can't be shown twice or carried into the next turn.
    anim->subBossBloodAnim();
    EXPECT_EQ(stage.totals, std::vector<int>{6});
    anim->subBossBloodAnim();
    EXPECT_EQ(stage.totals, std::vector<int>{6}) << "a turn that dealt nothing shows nothing";
}

TEST_F(ChessBoxAnimLayerTest, AClassicStageShowsNoDamageTotal) {
    build(Constants::FarmClassicMode, {{1, world({100, 900})}});
    // The total is set by hand, since classic landings never add to it. With 5 waiting, only the
    // mode can be what keeps the stage from being told.
    anim->turnOnceTotalBloodvalue = 5;
    anim->subBossBloodAnim();
    EXPECT_TRUE(stage.totals.empty());
}

// --- flowers, pails and ice ---------------------------------------------------------------------

TEST_F(ChessBoxAnimLayerTest, AFlowerGrowsOnItsCellThenFliesAndItsStateGoes) {
    build(Constants::FarmClassicMode);
    const engine::Vec2 at = board.centre(27);
    // Cell nodes are found by a base number plus the cell, with a separate base for flowers, ice
    // and pails. The same number is the key of the state list.
    const int tag = ChessBoxAnimLayer::kFlowerTagBase + 27;
    anim->AddFlowerSp(27, BUD_STATUS, SEMI_BUD_STATUS, at.x, at.y);
    const auto node = layerNode->getChildByTag(tag);
    ASSERT_TRUE(node);
    EXPECT_EQ(node->getLocalZOrder(), 0);
    // The flower's calls work in two steps: AddFlowerSp() records the change and marks the cell,
    // and FlowerAnimation() plays what is marked and clears the mark.
    anim->FlowerAnimation();
    // Copies the pointer out of the list. The entry is erased when the flower has flown, so a
    // reference into it would not last to the end of the test.
    const auto flower = anim->tabFlowerList.at(tag).obj;
    EXPECT_EQ(flower->mAnimationManager->lastSequenceName(), "flower_1");
    EXPECT_FALSE(anim->tabFlowerList.at(tag).isUpdate);

    anim->AddFlowerSp(27, SEMI_BUD_STATUS, BLOOM_STATUS, at.x, at.y);
    EXPECT_EQ(layerNode->getChildByTag(tag), node) << "one node per cell";
    anim->FlowerAnimation();
    EXPECT_EQ(flower->mAnimationManager->lastSequenceName(), "flower_2");

    // This last state means that the flower leaves. Instead of a sequence for the next stage it
    // starts a flight, which counts one flower on landing although no slot of that type exists.
    anim->AddFlowerSp(27, BLOOM_STATUS, DEFAULT_FRUIT_ANIM_STATUS, at.x, at.y);
    anim->FlowerAnimation();
    seconds(0.5f);
    EXPECT_FALSE(layerNode->getChildByTag(tag));
    // A flown flower loses both its node and its entry, so a later flower on the same cell starts
    // afresh. Broken ice differs: its entry stays.
    EXPECT_EQ(anim->tabFlowerList.count(tag), 0u);
    EXPECT_EQ(node->getPosition(), ChessBoxAnimLayer::kDefaultDestination) << "no flower slot: the default point";
    EXPECT_EQ(stage.counted, (std::vector<std::pair<int, int>>{{Constants::GOODSTYPE_FLOWERS, 1}}));
}

TEST_F(ChessBoxAnimLayerTest, APailPlaysTheSequenceOfTheStageItLeaves) {
    struct Case {
        int pre, curr;
        const char* sequence;
        int sprays;
    };
    for (const Case c :
         {Case{EMPTY_STATUS, MIDDLEWATER_STATUS, "box_1", 0}, Case{MIDDLEWATER_STATUS, HIGHWATER_STATUS, "box_2", 0},
          Case{HIGHWATER_STATUS, EMPTY_STATUS, "box_3", 1}}) {
        SCOPED_TRACE(c.sequence);
        build(Constants::FarmClassicMode);
        audio->clearCalls();
        const engine::Vec2 at = board.centre(20);
        // The first call for a cell creates the node and leaves it unmarked, whatever the status.
        // Only a later call for the same cell counts as a change to be played.
        anim->AddPailSp(20, 0, EMPTY_STATUS, at.x, at.y);  // set-up: placed, not marked
        const auto& state = anim->tabPailList.at(ChessBoxAnimLayer::kPailTagBase + 20);
        EXPECT_FALSE(state.isUpdate);
        EXPECT_EQ(layerNode->getChildByTag(ChessBoxAnimLayer::kPailTagBase + 20)->getLocalZOrder(), 2);
        const auto pail = state.obj;
        const std::string before = pail->mAnimationManager->lastSequenceName();
        anim->PailAnimation();
        EXPECT_EQ(pail->mAnimationManager->lastSequenceName(), before) << "a placed pail plays nothing";

        // Changes the state in place and keeps the pail object. The sequence follows the stage
        // being left: leaving empty plays box_1, leaving middle box_2, and leaving high water
        // box_3, which alone makes the spray sound.
        anim->AddPailSp(20, c.pre, c.curr, at.x, at.y);
        EXPECT_EQ(anim->tabPailList.at(ChessBoxAnimLayer::kPailTagBase + 20).obj, pail);
        anim->PailAnimation();
        EXPECT_EQ(pail->mAnimationManager->lastSequenceName(), c.sequence);
        const auto heard = effects();
        EXPECT_EQ(std::count(heard.begin(), heard.end(), std::pair<std::string, float>{"ef_blueberry_fly.mp3", 0.5f}),
                  c.sprays);
        // Run again with nothing newly marked. The audio list wasn't cleared in between, so an
        // unchanged count proves that the second pass was silent.
        anim->PailAnimation();
        const auto again = effects();
        EXPECT_EQ(
            std::count_if(again.begin(), again.end(), [](const auto& e) { return e.first == "ef_blueberry_fly.mp3"; }),
            c.sprays)
            << "marked once, played once";
        anim.reset();
    }
}

TEST_F(ChessBoxAnimLayerTest, IceBreaksOnlyWhereItWasMarked) {
    build(Constants::FarmClassicMode);
    for (int cell : {9, 10}) {
        const engine::Vec2 at = board.centre(cell);
        anim->AddIceLander(cell, at.x, at.y, false);
        // Depth orders what shares a cell: flowers at 0, ice at 1, pails at 2, the focus marker at
        // 3 and the pig at 4.
        EXPECT_EQ(layerNode->getChildByTag(ChessBoxAnimLayer::kIceTagBase + cell)->getLocalZOrder(), 1);
    }
    // Marking is separate from adding, so a cell can carry ice for many passes before it breaks.
    // Cell 9 is the control: it goes through the same pass unmarked.
    anim->updateIceLander(10, true);
    anim->IceLanderAnimation();
    const auto& broken = anim->tabIceLanderList.at(ChessBoxAnimLayer::kIceTagBase + 10);
    const auto& whole = anim->tabIceLanderList.at(ChessBoxAnimLayer::kIceTagBase + 9);
    EXPECT_EQ(broken.obj->mAnimationManager->lastSequenceName(), "ice_broken");
    EXPECT_NE(whole.obj->mAnimationManager->lastSequenceName(), "ice_broken");
    EXPECT_FALSE(broken.isUpdate);
    seconds(2.f);
    EXPECT_FALSE(layerNode->getChildByTag(ChessBoxAnimLayer::kIceTagBase + 10)) << "a broken ice node goes";
    EXPECT_TRUE(layerNode->getChildByTag(ChessBoxAnimLayer::kIceTagBase + 9));
    // Code that looks for ice must ask the layer for the node. The list still has an entry for a
    // cell whose ice is gone.
    EXPECT_EQ(anim->tabIceLanderList.count(ChessBoxAnimLayer::kIceTagBase + 10), 1u) << "its state stays";
}

// --- water drops ------------------------------------------------------------------------------

class WaterDropTest : public ChessBoxAnimLayerTest {
protected:
    static constexpr int kPail = 20;  // row 3, column 4

    /// Overflows the pail toward `targets` as the board would: the targets' pieces already hold
    /// water (dirty water on dirt).
    void overflow(const std::vector<int>& targets) {
        // Prepares things in the order the layer needs: the pail is placed, then marked as
        // overflowing, then the model's target list is filled, and only then does PailAnimation()
        // read that list and send the drops. Called once per test, because `drops` is only ever
        // added to.
        build(Constants::FarmClassicMode);
        const engine::Vec2 at = board.centre(kPail);
        anim->AddPailSp(kPail, 0, EMPTY_STATUS, at.x, at.y);
        anim->AddPailSp(kPail, HIGHWATER_STATUS, EMPTY_STATUS, at.x, at.y);
        std::vector<WaterTarget>& list = board.model().cb_destinationWater[BoardModel::waterKey(kPail)];
        for (int cell : targets) {
            const engine::Vec2 c = board.centre(cell);
            list.push_back({cell, c.x, c.y});
            // The choice rests on the cell's ground at this moment, so a test that wants dirt must
            // set it before calling overflow().
            const bool dirt = board.model().cb_cgArray[cell].ground() == Constants::TERRAIN_DIRT;
            board.piece(cell).setOnlyValue(dirt ? Constants::dirty_water : Constants::water);
        }
        anim->PailAnimation();
        // Whatever is on the layer besides the pail is a drop. The drops come in the order of
        // `targets`, which lets the tests match them by index.
        for (const auto& child : layerNode->getChildren())
            if (child->getTag() != ChessBoxAnimLayer::kPailTagBase + kPail) drops.push_back(child);
    }
    /// Steps frames, keeping each drop's highest point.
    void fly(float s) {
        // Starts far below any real height, so the first sample always replaces it. A drop that
        // has left the layer is no longer sampled.
        peaks.assign(drops.size(), -1e9f);
        // The frame count is cut down to a whole number: 0.69 s is 41.4 frames, so 41 are stepped,
        // about 0.683 s.
        for (int i = 0; i < static_cast<int>(s / kDt); ++i) {
            frames(1);
            for (size_t d = 0; d < drops.size(); ++d)
                if (drops[d]->getParent()) peaks[d] = std::max(peaks[d], drops[d]->getPositionY());
        }
    }

    std::vector<engine::Node::Ptr> drops;
    std::vector<float> peaks;
};

TEST_F(WaterDropTest, ADropBelowInTheSameColumnRisesSixCellsFirstAndAnotherColumnArcs) {
    // The pail is in row 3, column 4. Cell 44 is row 6 of the same column, cell 50 is row 7,
    // column 2, and cell 4 is row 1, straight above. That gives one target for each of the three
    // kinds of path.
    overflow({44, 50, 4});  // below in column 4, another column, above in column 4
    ASSERT_EQ(drops.size(), 3u);
    const float pailY = board.centre(kPail).y;
    for (const auto& d : drops) {
        EXPECT_EQ(d->getPosition(), board.centre(kPail)) << "drops leave from the pail";
        EXPECT_EQ(d->getScale(), 0.f);
    }
    fly(0.69f);
    // Six cells of 80 units make the 480 of the rise. The lower bound of 400 leaves room for the
    // highest point falling between two frames.
    EXPECT_GT(peaks[0], pailY + 400.f) << "straight up 480 units, then down";
    EXPECT_LE(peaks[0], pailY + 480.01f);
    // A curve is drawn toward its control point without reaching it, so this peak lies well above
    // the pail and yet stays under the 480 that the straight rise reaches.
    EXPECT_GT(peaks[1], pailY + 100.f) << "an arc pulled toward the point 480 units above the pail";
    EXPECT_LT(peaks[1], pailY + 480.f);
    EXPECT_LE(peaks[2], board.centre(4).y + 0.01f) << "a cell above is reached by a straight move";
    EXPECT_EQ(drops[2]->getPositionX(), board.centre(4).x);
    // Three more frames bring the flight to about 0.73 s. By then all three drops stand exactly on
    // their cells, however different their paths were.
    frames(3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(drops[i]->getPosition(), board.centre(std::vector<int>{44, 50, 4}[i]));
}

TEST_F(WaterDropTest, ALandedDropShowsThePieceAsWaterAndGoesBackToThePool) {
    // Set before the overflow and kept through it, since build() replaces only the layer and
    // leaves the board as it is.
    board.piece(44).setGoodsCount(3);
    overflow({44});
    ASSERT_EQ(drops.size(), 1u);
    EXPECT_EQ(anim->borrowedFruitCount(), 1u);
    // Stops at 43 frames, just after the landing, while the landing animation still plays. Later
    // the drop would already be back in the pool without its badge.
    fly(0.72f);
    EXPECT_FALSE(board.piece(44).getCustomGoodsVisible()) << "hidden while the drop lands";
    EXPECT_EQ(board.piece(44).getValue(), Constants::water);
    const auto badge = drops[0]->getChildByTag(WATER_DROP_BADGE_TAG);
    ASSERT_TRUE(badge) << "count 3 shows +2 on the drop";
    EXPECT_EQ(badgeText(badge), "+2");
    seconds(1.f);
    EXPECT_TRUE(board.piece(44).getCustomGoodsVisible());
    EXPECT_EQ(board.piece(44).getValue(), Constants::water);
    // The badge shows one less than the count, since the piece itself stands for one unit: 3 gives
    // +2. The drop's landing changes what the piece looks like, never how many units it holds.
    EXPECT_EQ(board.piece(44).getGoodsCount(), 3) << "the count is kept";
    EXPECT_EQ(anim->borrowedFruitCount(), 0u);
    EXPECT_EQ(FruitFactoryPlayer::instance()->freeCount(6), 1u);
    // A badge left on a pooled node would turn up on the next drop that borrows it, whatever that
    // piece's count.
    EXPECT_FALSE(drops[0]->getChildByTag(WATER_DROP_BADGE_TAG)) << "pooled without its badge";
    expectPoolsSound();
}

TEST_F(WaterDropTest, OnDirtTheDropLeavesDirtyWater) {
    // Comes before overflow(), which reads the ground to decide between water and dirty water.
    board.model().cb_cgArray[44].landtype[2] = Constants::TERRAIN_DIRT;
    overflow({44});
    seconds(2.f);
    EXPECT_EQ(board.piece(44).getValue(), Constants::dirty_water);
    EXPECT_TRUE(board.piece(44).getCustomGoodsVisible());
    EXPECT_EQ(anim->borrowedFruitCount(), 0u);
}

TEST_F(WaterDropTest, APieceRemovedOrChangedSinceTheOverflowIsLeftAlone) {
    overflow({44, 50});
    // The two pieces fail in different ways. Cell 44 still has the water value but is marked as
    // cleared, and cell 50 is present but no longer holds water. A landing must check both the
    // status and the value before it touches the piece.
    board.piece(44).setGoodsMoveStatus(CLEAR_STATUS);  // harvested while the drop flew
    board.piece(50).setValue(3);                       // re-drawn as a grape
    board.piece(50).setCustomGoodsVisible(true);
    fly(0.75f);
    EXPECT_EQ(board.piece(50).getValue(), 3);
    EXPECT_TRUE(board.piece(50).getCustomGoodsVisible()) << "the piece is not touched";
    EXPECT_TRUE(board.piece(44).getCustomGoodsVisible());
    EXPECT_EQ(anim->borrowedFruitCount(), 0u) << "both drops went straight back";
    // A drop with no piece to serve skips the landing animation and is pooled at once, so both are
    // free at 0.75 s, when an ordinary landing would still be playing.
    EXPECT_EQ(FruitFactoryPlayer::instance()->freeCount(6), 2u);
    expectPoolsSound();
}

// --- fruit animations over a cell -------------------------------------------------------------

TEST_F(ChessBoxAnimLayerTest, ALandingFruitCarriesTheCountBadgeOfACleanPiece) {
    struct Case {
        int value, pieceValue, count;
        std::optional<std::string> badge;
    };
    // A badge needs three things: a clean fruit landing, a clean piece under it and a count above
    // 1. The first row has them all and shows 4 - 1, or +3. Each of the others lacks at least one.
    for (const Case& c : {Case{2, 2, 4, std::string("+3")}, Case{2, 2, 1, std::nullopt}, Case{2, 8, 4, std::nullopt},
                          Case{8, 8, 4, std::nullopt}}) {
        SCOPED_TRACE(testing::Message() << c.value << " on " << c.pieceValue << " count " << c.count);
        build(Constants::FarmClassicMode);
        board.piece(12).setValue(c.pieceValue);
        board.piece(12).setGoodsCount(c.count);
        // Hidden first, so that finding the piece visible later proves that the end of the
        // animation showed it.
        board.piece(12).setCustomGoodsVisible(false);
        const engine::Vec2 at = board.centre(12);
        anim->FruitAnimationForSelf(12, c.value, at.x, at.y,
                                    BoardCode::isPlainFruit(c.value) ? "xialuo" : "xialuo_copy", std::nullopt, false);
        ASSERT_EQ(layerNode->getChildrenCount(), 1u);
        const auto node = layerNode->getChildren()[0];
        EXPECT_EQ(badgeText(node->getChildByTag(COUNT_BADGE_TAG)), c.badge);
        seconds(0.6f);
        EXPECT_TRUE(board.piece(12).getCustomGoodsVisible()) << "the fruit's end shows the piece";
        EXPECT_EQ(anim->borrowedFruitCount(), 0u);
        // Badges are taken off on the way to the pool, as the node may next land on a piece with a
        // count of 1.
        EXPECT_FALSE(node->getChildByTag(COUNT_BADGE_TAG));
        expectPoolsSound();
        anim.reset();
    }
}

TEST_F(ChessBoxAnimLayerTest, AFruitGivenBackTwiceIsPooledOnce) {
    build(Constants::FarmClassicMode);
    anim->AddGainFruitSp(5, 40, 40, 1, false);
    // A copy of the entry, because the test goes on using its node and object after handing them
    // back to the layer.
    const GainFruitEntry entry = anim->tabFruitList.back();
    ASSERT_TRUE(entry.itemObj);
    anim->recycleFruit(entry.itemSprite, entry.itemObj, 5);
    // The second call finds the node already returned and does nothing. Pooled twice, the node
    // could be lent to two cells at once.
    anim->recycleFruit(entry.itemSprite, entry.itemObj, 5);
    EXPECT_EQ(entry.itemSprite->getParent(), nullptr);
    EXPECT_EQ(FruitFactoryPlayer::instance()->freeCount(5), 1u);
    // Its pop was stopped with it: nothing is given back again when it would have ended.
    anim->GainFruitAnimation();
    // A pop would have ended within this time and returned the node itself. The free count stays
    // at 1, so the first return also ended the layer's interest in the node.
    seconds(0.6f);
    EXPECT_EQ(FruitFactoryPlayer::instance()->freeCount(5), 1u);
    expectPoolsSound();
}

TEST_F(ChessBoxAnimLayerTest, APropsEggAnimationWritesItsCellThroughTheLayersBoard) {
    struct Case {
        int value;
        const char* sequence;
        int after;
    };
    // Each egg moves on by one stage: the whole chicken egg becomes a broken one, and the
    // grass-covered dinosaur egg becomes a bare one.
    for (const Case& c : {Case{Constants::chickenEgg, "catepillar_1_1", Constants::chickenBrokenEgg},
                          Case{Constants::dinosaurGrassEgg, "catepillar_2_3", Constants::dinosaurEgg}}) {
        SCOPED_TRACE(c.sequence);
        build(Constants::FarmClassicMode);
        board.checks.clear();
        board.piece(30).setValue(c.value);
        board.piece(30).setCustomGoodsVisible(false);
        const engine::Vec2 at = board.centre(30);
        anim->EggBrokenAnimForSelf(30, c.value, at.x, at.y, c.sequence, true, true);
        ASSERT_EQ(layerNode->getChildrenCount(), 1u);
        EXPECT_EQ(layerNode->getChildren()[0]->getPosition(), at);
        seconds(1.5f);
        EXPECT_EQ(layerNode->getChildrenCount(), 0u);
        EXPECT_EQ(board.piece(30).getValue(), c.after);
        EXPECT_TRUE(board.piece(30).getCustomGoodsVisible());
        // Exactly one call, with false. The board must hear of the change to check for matches,
        // and a second call would start that check twice.
        EXPECT_EQ(board.checks, std::vector<bool>{false});
        anim.reset();
    }
}

TEST_F(ChessBoxAnimLayerTest, AHatchingFromAPropQueuesItsAnimal) {
    build(Constants::FarmClassicMode);
    const engine::Vec2 at = board.centre(30);
    anim->EggBrokenAnimForSelf(30, Constants::chickenBrokenEgg, at.x, at.y, "catepillar_1_2", true, false);
    seconds(1.f);
    // Stops the test here if nothing was queued, since front() on an empty list is undefined.
    ASSERT_FALSE(anim->tabFruitList.empty());
    EXPECT_EQ(anim->tabFruitList.front().value, Constants::chicken);
    // The animal joins the same queue as harvested fruit, so it leaves with the next
    // GainFruitAnimation() call and not by itself.
    EXPECT_EQ(anim->tabFruitList.front().count, 1);
}

// --- single nodes -----------------------------------------------------------------------------

TEST_F(ChessBoxAnimLayerTest, ThereIsOnlyEverOneFocusMarker) {
    build(Constants::FarmClassicMode);
    anim->SetFruitFocusTipsAnim(40, 600, std::string(Constants::NormalFocusTipsType));
    // Held for the whole test, so that later checks can compare identity: the marker is moved,
    // removed and re-added, but never replaced by another node.
    const auto marker = layerNode->getChildByTag(ChessBoxAnimLayer::kFocusTipsTag);
    ASSERT_TRUE(marker);
    anim->SetFruitFocusTipsAnim(120, 600, std::string(Constants::EradicateFocusTipsType));
    std::vector<engine::Node::Ptr> markers;
    for (const auto& child : layerNode->getChildren())
        if (child->getTag() == ChessBoxAnimLayer::kFocusTipsTag) markers.push_back(child);
    ASSERT_EQ(markers.size(), 1u);
    EXPECT_EQ(markers[0], marker);
    EXPECT_EQ(marker->getPosition(), (engine::Vec2{120, 600}));
    EXPECT_EQ(marker->getLocalZOrder(), 3);
    // The type picks the sequence, so a reused marker has to change its animation as well as its
    // place.
    EXPECT_EQ(anim->focusTip.tipsObj->mAnimationManager->runningSequenceName(), "focusTipsAnim_chanzi");
    seconds(2.f);
    EXPECT_EQ(marker->getParent(), layerNode.get()) << "the marker pulses until taken off";

    anim->RemoveFruitFocusTipsAnim();
    EXPECT_FALSE(layerNode->getChildByTag(ChessBoxAnimLayer::kFocusTipsTag));
    // Removing a marker that is already off the layer does nothing, so callers needn't track
    // whether one is shown.
    anim->RemoveFruitFocusTipsAnim();
    anim->SetFruitFocusTipsAnim(200, 520, std::string(Constants::CartFocusTipsType));
    EXPECT_EQ(layerNode->getChildByTag(ChessBoxAnimLayer::kFocusTipsTag), marker) << "kept and re-added";
    EXPECT_EQ(anim->focusTip.tipsObj->mAnimationManager->runningSequenceName(), "focusTipsAnim_tuolaji");
}

TEST_F(ChessBoxAnimLayerTest, ThePraiseTextPlaysItsWordAndGoesAtItsEnd) {
    build(Constants::FarmClassicMode);
    for (const char* word : {"Good", "Excellent", "Prefect", "Amazing"}) {
        SCOPED_TRACE(word);
        // The word is also the name of the sequence, so it must match the animation's own spelling
        // to the letter.
        anim->SetFontEffect(word, 320, 320);
        const auto text = layerNode->getChildByTag(ChessBoxAnimLayer::kFontEffectTag);
        ASSERT_TRUE(text);
        EXPECT_EQ(text, anim->fontEffect.fontNode);
        EXPECT_EQ(anim->fontEffect.fontObj->mAnimationManager->runningSequenceName(), word);
        // The text is still there after 0.5 s and gone after 1.1 s, so its end removes it and no
        // caller has to.
        seconds(0.5f);
        EXPECT_TRUE(layerNode->getChildByTag(ChessBoxAnimLayer::kFontEffectTag));
        seconds(0.6f);
        EXPECT_FALSE(layerNode->getChildByTag(ChessBoxAnimLayer::kFontEffectTag));
    }
    anim->SetFontEffect("Good", 320, 320);
    anim->SetFontEffect("Amazing", 320, 320);  // the second replaces the first
    int shown = 0;
    for (const auto& child : layerNode->getChildren())
        shown += child->getTag() == ChessBoxAnimLayer::kFontEffectTag;
    EXPECT_EQ(shown, 1);
}

TEST_F(ChessBoxAnimLayerTest, ASecondReshuffleNoticeIsNotAddedWhileTheFirstShows) {
    build(Constants::FarmClassicMode);
    anim->refreshChessAnim();
    anim->refreshChessAnim();
    int notices = 0;
    // The notice is looked for under `top`, since it is added to the layer's parent and not to the
    // layer. From there it is centred on the screen and escapes the layer's offset of 200.
    for (const auto& child : top->getChildren())
        notices += child->getTag() == ChessBoxAnimLayer::kRefreshTag;
    EXPECT_EQ(notices, 1);
    const auto notice = top->getChildByTag(ChessBoxAnimLayer::kRefreshTag);
    EXPECT_EQ(notice->getPosition(), (engine::Vec2{320, 568})) << "the centre of the layer's parent";
    seconds(1.4f);
    EXPECT_FALSE(top->getChildByTag(ChessBoxAnimLayer::kRefreshTag));
    // The guard is whether a notice is on show, not whether one was ever made, so a later
    // reshuffle gets its own.
    anim->refreshChessAnim();
    EXPECT_TRUE(top->getChildByTag(ChessBoxAnimLayer::kRefreshTag));
}

TEST_F(ChessBoxAnimLayerTest, TheEndOfThePigsRunRefillsItsCellOnce) {
    build(Constants::FarmClassicMode);
    anim->PigFleeAnimInChess();  // no pig yet: nothing
    anim->PigHitedStun();
    const engine::Vec2 at = board.centre(38);
    anim->AddPigAnimInChess(at.x, at.y);
    // Only a point was passed in; the layer works out the cell from it. That index is what the
    // board is told when the pig has gone.
    EXPECT_EQ(anim->pigPig.pigIndex, 38);
    const auto pig = layerNode->getChildByTag(ChessBoxAnimLayer::kPigTag);
    ASSERT_TRUE(pig);
    EXPECT_EQ(pig->getLocalZOrder(), 4);
    EXPECT_EQ(anim->pigPig.pigObj->mAnimationManager->lastSequenceName(), "pigeat");
    anim->PigHitedStun();
    EXPECT_EQ(anim->pigPig.pigObj->mAnimationManager->lastSequenceName(), "pigyun");
    seconds(1.f);
    EXPECT_TRUE(board.fled.empty()) << "a stunned pig sits on";

    anim->PigFleeAnimInChess();
    seconds(0.5f);
    EXPECT_TRUE(board.fled.empty());
    // The run takes between 0.5 s and 1 s. The board hears of it at the end, so the cell isn't
    // refilled while the pig is still on it.
    seconds(0.5f);
    EXPECT_EQ(board.fled, std::vector<int>{38});
    EXPECT_FALSE(layerNode->getChildByTag(ChessBoxAnimLayer::kPigTag));
    // Neither a new flight nor a repeated end callback reports the cell again. A second report
    // would refill a cell that already has a new piece.
    anim->PigFleeAnimInChess();  // off the layer: nothing
    anim->pigFleeEnded();
    seconds(1.f);
    EXPECT_EQ(board.fled, std::vector<int>{38});

    const engine::Vec2 next = board.centre(7);
    anim->AddPigAnimInChess(next.x, next.y);
    EXPECT_EQ(layerNode->getChildByTag(ChessBoxAnimLayer::kPigTag), pig) << "one pig per stage, re-added";
    // The node is the old one but the index is new. A stale index would send the next refill to
    // cell 38.
    EXPECT_EQ(anim->pigPig.pigIndex, 7);
}

// --- hints --------------------------------------------------------------------------------------

TEST_F(ChessBoxAnimLayerTest, AHintBadgeShowsTheExtraUnitsAndIsGoneWhenTheNodeIsNextUsed) {
    build(Constants::FarmClassicMode);
    board.piece(9).setValue(1);
    board.piece(9).setGoodsCount(4);
    board.piece(9).setCustomGoodsVisible(false);
    const engine::Vec2 at = board.centre(9);
    // The last argument is the tag under which the caller will find this hint again. The same
    // number is the key in cb_fruitObj.
    anim->GoodsSpriteTipsAnim(9, 1, at.x, at.y, "apple", 5209);
    const auto node = layerNode->getChildByTag(5209);
    ASSERT_TRUE(node);
    EXPECT_EQ(badgeText(node->getChildByTag(COUNT_BADGE_TAG)), "+3");
    EXPECT_EQ(anim->cb_fruitObj.at(5209)->mAnimationManager->runningSequenceName(), "apple_move");
    // Nothing waits for a wiggle to the frame: a window at rest steps it at the decoration rate.
    EXPECT_EQ(director.actionManager().activeCount(false), 0u);
    EXPECT_GT(director.actionManager().activeCount(true), 0u);
    seconds(0.7f);
    EXPECT_FALSE(node->getParent()) << "the wiggle ended";
    // The hint stands in for the hidden piece, so the end of the wiggle must bring the piece back
    // as well as pool the node.
    EXPECT_TRUE(board.piece(9).getCustomGoodsVisible());
    ASSERT_EQ(anim->GoodsSpriteTipsArr.size(), 1u);
    EXPECT_FALSE(node->getChildByTag(COUNT_BADGE_TAG));

    board.piece(10).setValue(8);
    board.piece(10).setGoodsCount(4);  // a dirty piece shows no badge
    const engine::Vec2 at10 = board.centre(10);
    anim->GoodsSpriteTipsAnim(10, 8, at10.x, at10.y, "orangezang", 5219);
    // Identity matters here: if this were a new node, the missing badge would say nothing about
    // the clean-up of the old one.
    EXPECT_EQ(layerNode->getChildByTag(5219), node) << "the pooled node is reused";
    EXPECT_FALSE(node->getChildByTag(COUNT_BADGE_TAG));
    EXPECT_TRUE(anim->GoodsSpriteTipsArr.empty());

    // Cut short by a clean-up, the node goes back without its badge as well.
    board.piece(11).setValue(2);
    board.piece(11).setGoodsCount(5);
    const engine::Vec2 at11 = board.centre(11);
    anim->GoodsSpriteTipsAnim(11, 2, at11.x, at11.y, "orange", 5230);
    const auto other = layerNode->getChildByTag(5230);
    ASSERT_TRUE(other);
    EXPECT_EQ(badgeText(other->getChildByTag(COUNT_BADGE_TAG)), "+4");
    // Each tag gives cell, value and node tag. Both wiggles are still running, so this is the
    // early way back to the pool, and it must strip the badge just as the natural end does.
    anim->CleanPreTipsFruit({{10, 8, 5219}, {11, 2, 5230}});
    ASSERT_EQ(anim->GoodsSpriteTipsArr.size(), 2u);
    for (const auto& pooled : anim->GoodsSpriteTipsArr)
        EXPECT_FALSE(pooled->getChildByTag(COUNT_BADGE_TAG));
}

TEST_F(ChessBoxAnimLayerTest, CleaningHintsStopsTheWigglesAndSkipsThoseThatEnded) {
    build(Constants::FarmClassicMode);
    for (int cell : {1, 2}) {
        board.piece(cell).setCustomGoodsVisible(false);
        const engine::Vec2 at = board.centre(cell);
        anim->GoodsSpriteTipsAnim(cell, board.piece(cell).getValue(), at.x, at.y,
                                  BoardModel::hintSequenceName(board.piece(cell).getValue()), 5200 + cell);
    }
    const std::vector<HintTag> tags = {{1, board.piece(1).getValue(), 5201}, {2, board.piece(2).getValue(), 5202}};
    anim->CleanPreTipsFruit(tags);
    // Cutting a wiggle short still shows the piece at once, because the end that would have shown
    // it will not come.
    EXPECT_TRUE(board.piece(1).getCustomGoodsVisible());
    EXPECT_TRUE(board.piece(2).getCustomGoodsVisible());
    EXPECT_EQ(anim->GoodsSpriteTipsArr.size(), 2u);
    EXPECT_TRUE(anim->cb_fruitObj.empty());

    // The wiggles were cut short: their ends never fire (the pieces stay as the board leaves them).
    board.piece(1).setCustomGoodsVisible(false);
    seconds(1.f);
    EXPECT_FALSE(board.piece(1).getCustomGoodsVisible());
    EXPECT_EQ(anim->GoodsSpriteTipsArr.size(), 2u);

    // A hint whose wiggle has ended is skipped: no node is touched, the piece shows once.
    board.piece(3).setCustomGoodsVisible(false);
    const engine::Vec2 at = board.centre(3);
    // Borrows one of the two pooled nodes and gives it back at its end, so the pool goes from 2 to
    // 1 and back to 2.
    anim->GoodsSpriteTipsAnim(3, board.piece(3).getValue(), at.x, at.y,
                              BoardModel::hintSequenceName(board.piece(3).getValue()), 5203);
    seconds(0.7f);
    ASSERT_TRUE(board.piece(3).getCustomGoodsVisible());
    ASSERT_EQ(anim->GoodsSpriteTipsArr.size(), 2u);
    // The tag is out of date, as the hint's entry is already gone. Cleaning it must leave the pool
    // at 2; a third entry would be the same node pooled twice.
    anim->CleanPreTipsFruit({{3, board.piece(3).getValue(), 5203}});
    EXPECT_EQ(anim->GoodsSpriteTipsArr.size(), 2u);
    expectPoolsSound();
}

TEST_F(ChessBoxAnimLayerTest, TheHintPoolRefusesANodeTwiceAndTakesItOffItsParent) {
    build(Constants::FarmClassicMode);
    auto [node, object] = anim->getNewGoodsSprite();
    ASSERT_TRUE(node);
    // Given a parent on purpose, since a node in the pool with a parent could not be added
    // elsewhere by its next user.
    layerNode->addChild(node);
    anim->freeGoodsSprite(node, object);
    anim->freeGoodsSprite(node, object);
    // Both ways into the pool must refuse a node that is already there, so the two are tried on
    // the same one.
    anim->recycleGoodsSprite(node, object);
    EXPECT_EQ(anim->GoodsSpriteTipsArr.size(), 1u);
    EXPECT_EQ(node->getParent(), nullptr);
    auto [again, againObj] = anim->getNewGoodsSprite();
    // Node and object come back as the pair they went in as, which shows that the two arrays stay
    // in step.
    EXPECT_EQ(again, node);
    EXPECT_EQ(againObj, object);
}

// --- the whole of a busy pass leaves the pools sound ---------------------------------------------

TEST_F(ChessBoxAnimLayerTest, ABusyPassLeavesEveryPoolSound) {
    // Three rounds run over the same layer, so nodes pooled in one round are lent again in the
    // next. A fault in giving them back would then have a chance to show as a double entry.
    build(Constants::FarmClassicMode, {{1, world({100, 900})}});
    for (int round = 0; round < 3; ++round) {
        // Entries stay in the list after they have left, so without this the next round would send
        // off nodes that are already back in the pool.
        anim->clearTabFruitList();
        for (int cell = 1; cell <= 16; ++cell) {
            const engine::Vec2 at = board.centre(cell);
            // Kinds run from 1 to 12, clean and dirty alike. Only kind 1, on cell 12, has a slot
            // to fly to, so a single flight runs among fifteen pops.
            anim->AddGainFruitSp(1 + cell % 12, at.x, at.y, 1, cell % 3 == 0);
        }
        anim->GainFruitAnimation();
        for (int cell = 17; cell <= 24; ++cell) {
            const engine::Vec2 at = board.centre(cell);
            const int value = board.piece(cell).getValue();
            // The value is read before this change, so the animation is given the fruit as it was
            // while the piece already holds its soiled form.
            board.piece(cell).setValue(BoardCode::dirtyForm(value));  // the board soils it as it lands
            board.piece(cell).setCustomGoodsVisible(false);
            anim->FruitAnimationForSelf(cell, value, at.x, at.y, "xialuo",
                                        LanderChange{false, true, Constants::NormalToDirt, false}, false);
        }
        for (int cell = 25; cell <= 28; ++cell) {
            const engine::Vec2 at = board.centre(cell);
            anim->GoodsSpriteTipsAnim(cell, board.piece(cell).getValue(), at.x, at.y,
                                      BoardModel::hintSequenceName(board.piece(cell).getValue()), 5300 + cell);
        }
        frames(10);
        // Ten frames in, two of the four hints are cut short while cells 27 and 28 wiggle to their
        // own end. Both ways back to the pool are thus used in the same round.
        anim->CleanPreTipsFruit({{25, 0, 5325}, {26, 0, 5326}});
        // Long enough for the 16 entries' board call, due at 0.9 s, and for the rest of the
        // round's animations, so no round starts over the leftovers of another.
        seconds(1.5f);
    }
    // Checked before the pools: a node still on loan would be missing from its stack, and the
    // search for duplicates alone would not notice it.
    EXPECT_EQ(anim->borrowedFruitCount(), 0u);
    for (int cell = 17; cell <= 24; ++cell) {
        EXPECT_TRUE(BoardCode::isDirtyFruit(board.piece(cell).getValue())) << cell;
        EXPECT_TRUE(board.piece(cell).getCustomGoodsVisible()) << cell;
    }
    expectPoolsSound();
}

}  // namespace
