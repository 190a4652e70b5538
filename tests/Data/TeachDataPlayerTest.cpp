// The tutorial table and record: which stages teach, the finished set and its file, the mode flag,
// the one held overlay (never another stage's), and the forwarders.
#include "TeachDataPlayer.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>

#include "DataTestSupport.h"

namespace {

using data_test::DataTest;

/// Stands in for the stage layer's overlay: walks its steps and ends through the record.
class FakeOverlay : public TeachOverlay {
public:
    explicit FakeOverlay(TeachOverlayConfig config) : m_config(std::move(config)) {}
    // m_curStep counts from 1, so a four-step tutorial returns 2, 3 and 4 and then, on the fourth
    // call, nullopt. At the last step the counter stays put, so step() keeps a valid index.
    std::optional<int> addCurTeachStep() override {
        if (m_curStep >= static_cast<int>(m_config.inf.size())) {
            // Calls back into the record while the record may still be inside its own
            // addCurTeachStep. m_ended is written after the record has let go, so some shared_ptr
            // to this overlay has to outlive the call.
            m_config.parObj->endCurStage();  // drops this overlay in the record
            m_ended = true;
            return std::nullopt;
        }
        return ++m_curStep;
    }
    void playKong() override { ++m_kongs; }
    void dismiss() override { ++m_dismissed; }
    // A step that leaves isMove unset counts as no move; getSDIndex, by contrast, passes the unset
    // value on.
    bool isMove() const override { return step().isMove.value_or(false); }
    std::optional<std::array<int, 2>> getSDIndex() const override { return step().sdIndex; }

    // Needs a config with at least one step and m_curStep between 1 and the number of steps,
    // because the index is not checked.
    const TeachStep& step() const { return m_config.inf[static_cast<size_t>(m_curStep - 1)]; }

    TeachOverlayConfig m_config;
    int m_curStep = 1;
    int m_kongs = 0;
    int m_dismissed = 0;
    bool m_ended = false;
};

class TeachTest : public DataTest {
protected:
    // The counts are reset before construction, so writes() afterwards includes what the
    // constructor itself wrote. The store belongs to the fixture: a second make() in one test
    // reads what the first record saved, which is how a restart is played.
    std::unique_ptr<TeachDataPlayer> make() {
        m_store->resetCounts();
        return std::make_unique<TeachDataPlayer>(m_store, m_clock,
                                                 [this](const std::string& cls, const TeachOverlayConfig& config) {
                                                     // One entry per overlay really built, so the size of
                                                     // m_made tells a reused overlay from a new one.
                                                     m_made.push_back(cls);
                                                     return std::make_shared<FakeOverlay>(config);
                                                 });
    }
    int writes() const { return m_store->writes("TeachData"); }
    SaveValue onDisk() const { return m_store->onDisk("TeachData", "TeachData"); }
    // The cast is unchecked and the pointer is dereferenced, so pass only a non-null overlay that
    // came from the maker in make(). The reference is good only while someone owns the overlay.
    static FakeOverlay& fake(const std::shared_ptr<TeachOverlay>& o) { return static_cast<FakeOverlay&>(*o); }

    std::vector<std::string> m_made;
};

TEST(TeachInfoTable, FourteenStagesWithTheirLayoutsAndSteps) {
    struct Row {
        int stage;
        const char* layout;
        size_t steps;
    };
    const std::vector<Row> rows = {{1, "TeachLayer", 2},    {2, "Teachchanzi", 4},       {3, "Teachgouwuche", 4},
                                   {4, "Teachjiayi", 3},    {5, "Teachmofabang", 4},     {6, "Teachzhadan", 1},
                                   {12, "Teachhua", 1},     {27, "Teachxiaoji", 3},      {32, "Teachbingkuai", 1},
                                   {58, "Teachshuichi", 1}, {71, "Teachzangshuiguo", 3}, {74, "Teachlvdi", 1},
                                   {138, "Teachzhu", 1},    {158, "Teachnitu", 1}};
    // With the sizes equal and the rows' stages all different, a successful at() for each row
    // proves that the table holds these stages and no others. It is an ASSERT because the rows
    // mean little once the sizes differ.
    ASSERT_EQ(TeachInfo().size(), rows.size());
    for (const Row& r : rows) {
        const TeachEntry& e = TeachInfo().at(r.stage);
        EXPECT_EQ(e.overlayClass, "TeachChanzi");
        EXPECT_EQ(e.layoutName, r.layout) << r.stage;
        EXPECT_EQ(e.steps.size(), r.steps) << r.stage;
    }
}

TEST(TeachInfoTable, TaughtCellsAndPassThroughAreas) {
    using Cells = std::array<int, 2>;
    struct Row {
        int stage;
        // Counted from 1 as in m_curStep; the lookup below subtracts 1 for the vector index.
        size_t step;  // from 1
        const char* aniName;
        std::optional<std::string> boundBox;
        // Unset and false are different expectations here: stage 2 step 1 must leave isMove unset,
        // while step 2 must set it to false.
        std::optional<bool> isMove;
        std::optional<Cells> sdIndex;
    };
    // A selection of steps, not the whole table. The number at the start of aniName need not be
    // the stage: stage 5 uses "4_mo_2" and stage 32 uses "34_1", so these names can't be derived
    // from the key.
    const std::vector<Row> rows = {
        {1, 1, "1", "cz_1", true, Cells{52, 51}},
        {1, 2, "2", "cz_2", true, Cells{46, 47}},
        {2, 1, "2_1", "cz_1", {}, {}},
        {2, 2, "2_2", "cz_2", false, Cells{36, 36}},
        {2, 4, "2_4", {}, {}, {}},
        {3, 2, "3_2", "cz_2", false, Cells{11, 11}},
        {3, 4, "3_4", "cz_4", true, Cells{45, 37}},
        {4, 1, "4_jiayi_1", "cz_1", {}, {}},
        {5, 2, "4_mo_2", "cz_2", false, Cells{35, 35}},
        {6, 1, "5_1", "cz_1", true, Cells{37, 36}},
        {12, 1, "12_1", "cz_1", true, Cells{39, 38}},
        {27, 3, "27_3", {}, {}, {}},
        {32, 1, "34_1", {}, {}, {}},
        {58, 1, "61_1", {}, {}, {}},
        {71, 2, "71_2", "cz_2", {}, {}},
        {74, 1, "74_1", "cz_1", true, Cells{29, 37}},
        {138, 1, "138_1", {}, {}, {}},
        {158, 1, "158_1", "cz_1", true, Cells{6, 5}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << "stage " << r.stage << " step " << r.step);
        const TeachStep& s = TeachInfo().at(r.stage).steps.at(r.step - 1);
        EXPECT_EQ(s.aniName, r.aniName);
        EXPECT_EQ(s.boundBox, r.boundBox);
        EXPECT_EQ(s.isMove, r.isMove);
        EXPECT_EQ(s.sdIndex, r.sdIndex);
    }
}

TEST_F(TeachTest, FirstStartWritesTheEmptySetAndStageOneTeaches) {
    auto t = make();
    EXPECT_EQ(writes(), 1);
    // An empty table has to be on disk, which is not the same as having no record: the next start
    // then loads it without writing.
    EXPECT_EQ(onDisk(), SaveValue(SaveTable{}));
    EXPECT_FALSE(t->IsTeachModelFinish());
    auto overlay = t->getNewPlayerByStageId(1);
    ASSERT_TRUE(overlay);
    EXPECT_EQ(m_made, std::vector<std::string>{"TeachChanzi"});
    const TeachOverlayConfig& config = fake(overlay).m_config;
    EXPECT_EQ(config.parObj, t.get());
    EXPECT_EQ(config.layoutName, "TeachLayer");
    EXPECT_EQ(config.stageId, 1);
    EXPECT_EQ(config.inf, TeachInfo().at(1).steps);
    // Despite its name, true means that tutorial mode is on: it was false before the due stage was
    // asked for and turns true when the overlay is handed out.
    EXPECT_TRUE(t->IsTeachModelFinish());
    EXPECT_EQ(t->curId(), 1);
    // Stage 7 has no entry in the table. The request returns null and leaves curId at the last
    // stage that had a tutorial.
    EXPECT_EQ(t->getNewPlayerByStageId(7), nullptr);
    EXPECT_EQ(t->curId(), 1);
}

// Among the calls made here only TeachModelComplete clears the flag; asking for stage 9 neither
// sets nor clears it. abandonTutorial and beginStagePlay clear it too, as the tests further down
// check.
TEST_F(TeachTest, ModeFlagGoesOnWithADueTutorialAndOffOnlyThroughComplete) {
    auto t = make();
    t->getNewPlayerByStageId(9);  // no tutorial: mode stays off
    EXPECT_FALSE(t->IsTeachModelFinish());
    t->getNewPlayerByStageId(2);
    EXPECT_TRUE(t->IsTeachModelFinish());
    t->getNewPlayerByStageId(9);
    EXPECT_TRUE(t->IsTeachModelFinish());
    t->TeachModelComplete();
    EXPECT_FALSE(t->IsTeachModelFinish());
}

TEST_F(TeachTest, TheSameStageGetsTheSameOverlayAnotherStageNeverGetsIt) {
    auto t = make();
    auto first = t->getNewPlayerByStageId(2);
    // shared_ptr equality compares addresses, so this demands the very same overlay with its
    // progress, not an equal copy.
    EXPECT_EQ(t->getNewPlayerByStageId(2), first);
    auto other = t->getNewPlayerByStageId(3);
    ASSERT_TRUE(other);
    // Holding first keeps its memory in use, so a new overlay can't land on the same address and
    // the comparison is meaningful.
    EXPECT_NE(other, first);
    EXPECT_EQ(fake(other).m_config.stageId, 3);
    EXPECT_EQ(t->teachObj(), other);
    // Three requests so far but two overlays built: the repeated request for stage 2 did not reach
    // the maker.
    EXPECT_EQ(m_made.size(), 2u);
    // A stage without a due tutorial does not keep another stage's overlay alive either.
    EXPECT_EQ(t->getNewPlayerByStageId(7), nullptr);
    EXPECT_EQ(t->teachObj(), nullptr);
    EXPECT_FALSE(t->isMove());
}

TEST_F(TeachTest, AnAbandonedTutorialStaysDueAndIsAskedInVainUntilTheNextPlay) {
    auto t = make();
    auto first = t->getNewPlayerByStageId(5);
    // Moves the overlay off its first step by hand, so that finding step 1 after the next play
    // proves a fresh start.
    fake(first).m_curStep = 2;
    t->abandonTutorial();
    EXPECT_EQ(fake(first).m_dismissed, 1) << "its overlay leaves the screen";
    EXPECT_EQ(t->teachObj(), nullptr);
    EXPECT_FALSE(t->IsTeachModelFinish());
    EXPECT_FALSE(t->isMove());
    // The same play asks again (the board, at a touch): nothing, and the mode stays off.
    EXPECT_EQ(t->getNewPlayerByStageId(5), nullptr);
    EXPECT_FALSE(t->IsTeachModelFinish());
    EXPECT_FALSE(t->isFinished(5));
    // The next play of the stage starts it again at step 1.
    t->beginStagePlay();
    auto again = t->getNewPlayerByStageId(5);
    ASSERT_TRUE(again);
    EXPECT_NE(again, first);
    EXPECT_EQ(fake(again).m_curStep, 1);
    EXPECT_TRUE(t->IsTeachModelFinish());
}

TEST_F(TeachTest, ANewPlayDropsAnOverlayLeftFromTheLastOne) {
    auto t = make();
    auto left = t->getNewPlayerByStageId(1);
    // No abandonTutorial came first: beginStagePlay itself dismisses the held overlay, lets go of
    // it and switches the mode off. Stage 1 is not recorded as finished, so it is handed out again
    // below.
    t->beginStagePlay();
    EXPECT_EQ(fake(left).m_dismissed, 1);
    EXPECT_EQ(t->teachObj(), nullptr);
    EXPECT_FALSE(t->IsTeachModelFinish());
    EXPECT_NE(t->getNewPlayerByStageId(1), left);
}

TEST_F(TeachTest, EndTeachRecordsTheStageAndTakesTheOverlayOff) {
    auto t = make();
    auto overlay = t->getNewPlayerByStageId(3);
    // Ends the tutorial from outside: the stage is recorded and saved, and the overlay is
    // dismissed before the record drops it. The local overlay pointer keeps the fake readable for
    // the count.
    t->endTeach();
    EXPECT_TRUE(t->isFinished(3));
    EXPECT_EQ(fake(overlay).m_dismissed, 1);
    EXPECT_EQ(t->teachObj(), nullptr);
    EXPECT_EQ(t->getNewPlayerByStageId(3), nullptr);
    EXPECT_EQ(onDisk(), t->toRecord());
    t->endTeach();  // nothing held: nothing happens
    EXPECT_EQ(fake(overlay).m_dismissed, 1);
}

TEST_F(TeachTest, ForwardersFollowTheOverlayToTheEndAndThenDoNothing) {
    auto t = make();
    // Only a weak pointer is kept, since the returned shared_ptr dies with this statement. The
    // overlay therefore lives on through the record alone, and expired() below shows when the
    // record releases it.
    std::weak_ptr<TeachOverlay> watch = t->getNewPlayerByStageId(2);
    EXPECT_FALSE(t->isMove());  // step 1: tap the shovel, no cell
    EXPECT_EQ(t->getSDIndex(), std::nullopt);
    EXPECT_EQ(t->addCurTeachStep(), 2);
    EXPECT_FALSE(t->isMove());
    EXPECT_EQ(t->getSDIndex(), (std::array<int, 2>{36, 36}));
    t->playKong();
    EXPECT_EQ(fake(watch.lock()).m_kongs, 1);
    EXPECT_EQ(t->addCurTeachStep(), 3);
    EXPECT_EQ(t->addCurTeachStep(), 4);
    // Clears the count left from the first start, so the single write checked below belongs to the
    // ending tutorial.
    m_store->resetCounts();
    EXPECT_EQ(t->addCurTeachStep(), std::nullopt);  // past the last step: the overlay ends itself
    EXPECT_TRUE(watch.expired());
    EXPECT_EQ(writes(), 1);
    // The saved set uses the stage id as both key and value, so finishing stage 2 gives {2, 2}.
    EXPECT_EQ(onDisk(), SaveValue(SaveTable{{2, 2}}));
    // With no overlay held, each forwarder falls back to a neutral answer: nullopt, no action or
    // false.
    EXPECT_EQ(t->addCurTeachStep(), std::nullopt);
    t->playKong();
    EXPECT_FALSE(t->isMove());
    EXPECT_EQ(t->getNewPlayerByStageId(2), nullptr);
}

TEST_F(TeachTest, AFinishedTutorialStaysFinishedAfterARestart) {
    {
        auto t = make();
        t->getNewPlayerByStageId(1);
        t->endCurStage();
        EXPECT_EQ(onDisk(), SaveValue(SaveTable{{1, 1}}));
    }
    auto t = make();
    // make() cleared the counts just before loading, so zero means that a sound record is read
    // without being written back.
    EXPECT_EQ(writes(), 0);
    EXPECT_TRUE(t->isFinished(1));
    EXPECT_EQ(t->getNewPlayerByStageId(1), nullptr);
    EXPECT_FALSE(t->IsTeachModelFinish());
    EXPECT_TRUE(t->getNewPlayerByStageId(6));
}

// Which operations write the finished set: only a first start, a repaired file and a tutorial
// that ends for a stage not yet finished.
struct TeachWriteCase {
    // Becomes part of the generated test name, so it must be unique within the suite and hold only
    // letters, digits and underscores.
    const char* name;
    std::function<void(TeachDataPlayer&)> before;  // not counted
    std::function<void(TeachDataPlayer&)> op;
    int writes;
    std::set<int> finishedAfter;
};

class TeachWriteTable : public TeachTest, public ::testing::WithParamInterface<TeachWriteCase> {};

TEST_P(TeachWriteTable, OnlyAnEndedTutorialWrites) {
    const TeachWriteCase& c = GetParam();
    auto t = make();
    // Rows without preparation carry nullptr, and calling an empty std::function would throw.
    if (c.before) c.before(*t);
    // Discards the constructor's write and those of the preparation. In
    // EndAnAlreadyFinishedStageAgain the preparation saves stage 2 once, and only the second
    // endCurStage is counted, with 0 writes.
    m_store->resetCounts();
    c.op(*t);
    EXPECT_EQ(writes(), c.writes);
    EXPECT_EQ(t->teachData(), c.finishedAfter);
    // Checks the disk as well as the memory, so a row expecting 0 writes also proves that no
    // change was left unsaved.
    EXPECT_EQ(TeachDataPlayer::finishedFromRecord(onDisk()), c.finishedAfter);
}

// Serves as the operation in one row and as the preparation in others; stage 2 has a tutorial, so
// it leaves an overlay held.
const auto askTwo = [](TeachDataPlayer& t) { t.getNewPlayerByStageId(2); };

INSTANTIATE_TEST_SUITE_P(
    Writes, TeachWriteTable,
    ::testing::Values(
        TeachWriteCase{"AskForADueStage", nullptr, askTwo, 0, {}},
        TeachWriteCase{"AskForAStageWithoutTutorial", nullptr, [](TeachDataPlayer& tbl) { tbl.getNewPlayerByStageId(7); },
                       0, {}},
        TeachWriteCase{"AdvanceAStep", askTwo, [](TeachDataPlayer& tbl) { tbl.addCurTeachStep(); }, 0, {}},
        TeachWriteCase{"Forwarders", askTwo,
                       [](TeachDataPlayer& tbl) {
                           tbl.playKong();
                           tbl.isMove();
                           tbl.getSDIndex();
                       },
                       0, {}},
        TeachWriteCase{"ModeChanges", askTwo,
                       [](TeachDataPlayer& tbl) {
                           tbl.IsTeachModelFinish();
                           tbl.TeachModelComplete();
                       },
                       0, {}},
        TeachWriteCase{"AbandonTutorial", askTwo, [](TeachDataPlayer& tbl) { tbl.abandonTutorial(); }, 0, {}},
        TeachWriteCase{"BeginStagePlay", askTwo, [](TeachDataPlayer& tbl) { tbl.beginStagePlay(); }, 0, {}},
        TeachWriteCase{"SaveWithoutAChange", nullptr, [](TeachDataPlayer& tbl) { tbl.saveChange(); }, 0, {}},
        TeachWriteCase{"EndBeforeAnyStageWasAsked", nullptr, [](TeachDataPlayer& tbl) { tbl.endCurStage(); }, 0, {}},
        TeachWriteCase{"EndTheAskedStage", askTwo, [](TeachDataPlayer& tbl) { tbl.endCurStage(); }, 1, {2}},
        TeachWriteCase{"EndAnAlreadyFinishedStageAgain",
                       [](TeachDataPlayer& tbl) {
                           tbl.getNewPlayerByStageId(2);
                           tbl.endCurStage();
                       },
                       [](TeachDataPlayer& tbl) { tbl.endCurStage(); }, 0, {2}}),
    [](const auto& tp) { return std::string(tp.param.name); });

struct TeachLoadCase {
    const char* name;
    SaveValue record;
    std::set<int> finished;
    // True when the saved table differs from the id-to-id form the record writes, even if every id
    // in it is good.
    bool rewritten;
};

class TeachLoadTable : public TeachTest, public ::testing::WithParamInterface<TeachLoadCase> {};

TEST_P(TeachLoadTable, ReKeysTheSavedIdsAndDropsWhatIsNoStage) {
    // Has to come before make(), because the record loads its file while it is being constructed.
    m_store->put("TeachData", GetParam().record);
    auto t = make();
    EXPECT_EQ(t->teachData(), GetParam().finished);
    EXPECT_EQ(writes(), GetParam().rewritten ? 1 : 0);
    EXPECT_EQ(TeachDataPlayer::finishedFromRecord(onDisk()), GetParam().finished);
}

// Builds a plain list, where the key is the position rather than the id. For {1, 2} the two
// coincide and no rewrite is expected; for {12, 3} they don't, so the set is saved again under its
// own ids.
SaveValue ids(std::initializer_list<SaveValue> values) {
    SaveTable t;
    for (const SaveValue& v : values)
        t.append(v);
    return t;
}

// In JunkValues the text, the negative number and the fraction are dropped, leaving {1}, and the
// cleaned set is written. Empty is a valid record and stays untouched, unlike the damaged files in
// the next test.
INSTANTIATE_TEST_SUITE_P(
    Files, TeachLoadTable,
    ::testing::Values(TeachLoadCase{"Set", SaveTable{{1, 1}, {6, 6}}, {1, 6}, false},
                      TeachLoadCase{"ListOneTwo", ids({1, 2}), {1, 2}, false},
                      TeachLoadCase{"ListOutOfOrder", ids({12, 3}), {3, 12}, true},
                      TeachLoadCase{"JunkValues", SaveTable{{1, 1}, {"x", "y"}, {2, -4}, {3, 2.5}}, {1}, true},
                      TeachLoadCase{"Empty", SaveTable{}, {}, false}),
    [](const auto& tp) { return std::string(tp.param.name); });

TEST_F(TeachTest, DamagedFilesGiveTheEmptySetWrittenAtOnce) {
    for (const std::string& bytes : {std::string(), std::string("TeachData"), std::string(24, '\x11')}) {
        m_store->putBytes("TeachData", bytes);
        // Each round builds a new record and restarts the count, so the one write expected below
        // is per damaged file, not a total.
        auto t = make();
        EXPECT_TRUE(t->teachData().empty());
        EXPECT_EQ(writes(), 1);
        EXPECT_EQ(onDisk(), SaveValue(SaveTable{}));
    }
}

TEST_F(TeachTest, ReadsThePlainList) {
    m_store->putPlain("TeachData", "TeachData", ids({1, 2}));
    // The temporary record lives until the end of the full expression, so its set is still valid
    // during the comparison.
    EXPECT_EQ(make()->teachData(), (std::set<int>{1, 2}));
}

TEST_F(TeachTest, WithoutAnOverlayMakerNothingIsHandedOut) {
    // Stage 1 is due in a fresh store, so the null result comes from the omitted maker alone. The
    // mode must stay off too, since no overlay was handed out.
    TeachDataPlayer t(m_store, m_clock);
    EXPECT_EQ(t.getNewPlayerByStageId(1), nullptr);
    EXPECT_FALSE(t.IsTeachModelFinish());
    EXPECT_FALSE(t.isMove());
    EXPECT_EQ(t.addCurTeachStep(), std::nullopt);
}

}  // namespace
