// The player record: defaults, hearts and their recovery by the wall clock (also across restarts and
// with the clock set back), refills, the two balances, and loading old and damaged files.
#include "PlayerData.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

#include "DataTestSupport.h"

namespace {

using data_test::DataTest;
using data_test::kT0;

// The store and the clock come from DataTest and outlast a single PlayerData, so building a second
// player over them acts out a restart.
class PlayerDataTest : public DataTest {
protected:
    // The callback keeps `this`, so a player must not outlive its fixture. The event name arrives
    // as a view and is copied into a string, since the view may not outlast the call.
    std::unique_ptr<PlayerData> make() {
        return std::make_unique<PlayerData>(m_store, m_clock, [this](std::string_view e) { m_events.emplace_back(e); });
    }
    /// A player whose saved record is `info` (written as an earlier run would have).
    std::unique_ptr<PlayerData> makeWith(const PlayerInfo& info) {
        m_store->put("pNormalLayer", info.toRecord());
        auto p = make();
        // Loading can itself write and send events, for instance when a heart is due. Both tallies
        // are emptied so that a test counts only what follows; a test about the load itself has to
        // use make().
        m_store->resetCounts();
        m_events.clear();
        return p;
    }
    int writes() const { return m_store->writes("pNormalLayer"); }
    PlayerInfo onDisk() const { return PlayerData::infoFromRecord(m_store->onDisk("pNormalLayer", "playInfo"), 0); }
    static PlayerInfo hearts(int n, int64_t timeStamp) {
        PlayerInfo p;
        p.playerHeart = n;
        p.timeStamp = timeStamp;
        return p;
    }

    std::vector<std::string> m_events;
};

TEST_F(PlayerDataTest, FirstStartHasTheDefaultsWrittenAtOnce) {
    auto p = make();
    const PlayerInfo& info = p->getPlayerInfo();
    EXPECT_EQ(info.playerHeart, 5);
    EXPECT_EQ(info.playerBeans, 2000);
    EXPECT_EQ(info.playerGolds, 50);
    EXPECT_EQ(info.timeStamp, 0);
    EXPECT_TRUE(info.SettingInfo.settingBgMusic);
    EXPECT_TRUE(info.SettingInfo.setttingEffectMusic);
    EXPECT_TRUE(info.isNewPlayer);
    EXPECT_EQ(writes(), 1);
    EXPECT_EQ(onDisk(), PlayerInfo{});
    EXPECT_TRUE(m_events.empty());
    // Field names as the record keeps them.
    const SaveValue disk = m_store->onDisk("pNormalLayer", "playInfo");
    // Looks at the raw value, since a round trip through PlayerInfo would pass even if reading and
    // writing had both moved to another name. The odd spelling is part of the file format.
    EXPECT_TRUE(disk.get("SettingInfo").get("setttingEffectMusic").isBool());
    EXPECT_TRUE(disk.get("isNewPlayer").isBool());
}

TEST_F(PlayerDataTest, AGoodFileLoadsAsStoredWithoutAWrite) {
    PlayerInfo stored;
    stored.playerBeans = 31;
    stored.playerGolds = 7;
    stored.SettingInfo.settingBgMusic = false;
    stored.isNewPlayer = false;
    m_store->put("pNormalLayer", stored.toRecord());
    // Plain make() here: makeWith() would reset the counter and hide a write done by the load.
    auto p = make();
    EXPECT_EQ(p->getPlayerInfo(), stored);
    EXPECT_EQ(writes(), 0);
}

// --- hearts over time ---

constexpr int64_t kOff = std::numeric_limits<int64_t>::min();

struct HeartStep {
    int64_t at;  // seconds after kT0
    // Hearts first, then seconds to the next one. The seconds are 0 when the hearts are full and
    // also at the exact start of a period: {4, 0} at 0 s, {4, 599} one second later.
    HeartsState expect;
    int64_t timeStampAfter;  // seconds after kT0, or kOff for 0 (clock off)
    int events;              // "recovery_heart" events sent by this read
    int writes;
};

struct HeartCase {
    const char* name;
    int hearts;
    int64_t timeStamp;  // seconds after kT0
    std::vector<HeartStep> reads;
};

class HeartRecoveryTable : public PlayerDataTest, public ::testing::WithParamInterface<HeartCase> {};

TEST_P(HeartRecoveryTable, CreditsOneHeartPer600SecondsAsTheyAreRead) {
    const HeartCase& c = GetParam();
    auto p = makeWith(hearts(c.hearts, kT0 + c.timeStamp));
    for (const HeartStep& s : c.reads) {
        SCOPED_TRACE(testing::Message() << "at T+" << s.at);
        m_clock->setWallSeconds(static_cast<double>(kT0 + s.at));
        m_events.clear();
        m_store->resetCounts();
        // getHearts() is the call that credits the hearts due, so it must come before the checks
        // of the time stamp, events and writes it causes.
        EXPECT_EQ(p->getHearts(), s.expect);
        // An offset of 0 means kT0 itself, so a clock that is off needs a marker of its own, kept
        // out of the sum.
        EXPECT_EQ(p->getPlayerInfo().timeStamp, s.timeStampAfter == kOff ? 0 : kT0 + s.timeStampAfter);
        EXPECT_EQ(static_cast<int>(m_events.size()), s.events);
        for (const std::string& e : m_events)
            EXPECT_EQ(e, "recovery_heart");
        EXPECT_EQ(writes(), s.writes);
    }
}

// TwoCreditedAfter25Minutes shows the sum: 1500 s hold two whole periods, so 2 hearts become 4 and
// the start moves by 1200, not 1500. The 300 s left over still count, and 300 remain. Two hearts
// at once send one event. A day holds 144 periods, yet the hearts stop at 5 and the clock goes
// off. With the clock set back to -3600 the start follows it there without giving a heart, so the
// next one is due 600 s later, at -3000.
INSTANTIATE_TEST_SUITE_P(
    Hearts, HeartRecoveryTable,
    ::testing::Values(HeartCase{"OneMissing",
                                4,
                                0,
                                {{0, {4, 0}, 0, 0, 0},
                                 {1, {4, 599}, 0, 0, 0},
                                 {599, {4, 1}, 0, 0, 0},
                                 {600, {5, 0}, kOff, 1, 1},
                                 {5000, {5, 0}, kOff, 0, 0}}},
                      HeartCase{"TwoCreditedAfter25Minutes",
                                2,
                                0,
                                {{1500, {4, 300}, 1200, 1, 1}, {1799, {4, 1}, 1200, 0, 0}, {1800, {5, 0}, kOff, 1, 1}}},
                      HeartCase{"EmptyForADay", 0, 0, {{86400, {5, 0}, kOff, 1, 1}}},
                      HeartCase{
                          "ClockSetBackTakesNothing",
                          3,
                          0,
                          {{-3600, {3, 0}, -3600, 0, 1}, {-3599, {3, 599}, -3600, 0, 0}, {-3000, {4, 0}, -3000, 1, 1}}},
                      HeartCase{"ClockBackWhileFullChangesNothing", 5, 0, {{-999999, {5, 0}, kOff, 0, 0}}}),
    [](const auto& tp) { return std::string(tp.param.name); });

TEST_F(PlayerDataTest, HeartsRecoverWhileTheAppIsClosed) {
    {
        // The inner scope destroys this player before the next is built, so the hearts can pass
        // between them only through the file.
        auto p = make();
        EXPECT_EQ(p->subHearts(5), 0);
    }
    // 1217 s are two full periods and 17 s: two hearts come back and 583 s remain to the third.
    m_clock->advance(2 * 600 + 17);
    auto p = make();  // the recovery runs at load
    // Checked on the record before getHearts() is called, since that call would credit the hearts
    // itself and hide a load that had not.
    EXPECT_EQ(p->getPlayerInfo().playerHeart, 2);
    EXPECT_EQ(p->getHearts(), (HeartsState{2, 600 - 17}));
    EXPECT_EQ(onDisk().playerHeart, 2);
}

TEST_F(PlayerDataTest, TakingFromFullStartsTheClockAndTakingTooManyChangesNothing) {
    auto p = make();
    m_store->resetCounts();
    EXPECT_EQ(p->subHearts(1), 4);
    EXPECT_EQ(p->getPlayerInfo().timeStamp, now());
    EXPECT_EQ(writes(), 1);
    m_clock->advance(100);
    // A period is already running, so its start stays 100 s back. Starting it again with each
    // heart taken would throw away the time already waited.
    EXPECT_EQ(p->subHearts(2), 2);
    EXPECT_EQ(p->getPlayerInfo().timeStamp, now() - 100);  // the period goes on
    // Two hearts are left: 3 is more than that, and 0 and -1 are no amounts to take. The answer is
    // the hearts remaining either way, so a refusal shows only as an unchanged count.
    for (int n : {3, 0, -1}) {
        m_store->resetCounts();
        EXPECT_EQ(p->subHearts(n), 2) << n;
        EXPECT_EQ(writes(), 0) << n;
    }
}

TEST_F(PlayerDataTest, AStageHeartReturnedKeepsTheRunningPeriod) {
    // 200 s of the period have passed. The returned heart brings 3 to 4, still below five, so the
    // next one must remain 400 s away.
    auto p = makeWith(hearts(3, kT0 - 200));
    EXPECT_EQ(p->addHearts(1), 4);
    EXPECT_EQ(p->getPlayerInfo().timeStamp, kT0 - 200);
    EXPECT_EQ(m_events, std::vector<std::string>{"recovery_heart"});
    EXPECT_EQ(writes(), 1);
    EXPECT_EQ(p->addHearts(0), 4);
    EXPECT_EQ(p->addHearts(-2), 4);
    EXPECT_EQ(writes(), 1);
    EXPECT_EQ(m_events.size(), 1u);
}

struct BuyCase {
    const char* name;
    int hearts;
    int64_t golds;
    BuyHeartsResult answer;
    int heartsAfter;
    int64_t goldsAfter;
};

class BuyHeartsTable : public PlayerDataTest, public ::testing::WithParamInterface<BuyCase> {};

TEST_P(BuyHeartsTable, RefillCosts12DiamondsWhateverIsMissing) {
    const BuyCase& c = GetParam();
    // Missing hearts need a running clock and full ones need it off; another pairing would be
    // repaired by the load. Starting at kT0 leaves no heart due.
    PlayerInfo info = hearts(c.hearts, c.hearts < 5 ? kT0 : 0);
    info.playerGolds = c.golds;
    auto p = makeWith(info);
    EXPECT_EQ(p->getHeartsPrice(), 12);
    EXPECT_EQ(p->buyHearts(), c.answer);
    EXPECT_EQ(p->getPlayerInfo().playerHeart, c.heartsAfter);
    EXPECT_EQ(p->getGolds(), c.goldsAfter);
    if (c.heartsAfter == 5) {
        EXPECT_EQ(p->getPlayerInfo().timeStamp, 0);
    }
    EXPECT_EQ(onDisk().playerGolds, c.goldsAfter);
}

// The price is flat: 20 - 12 = 8 for one missing heart, 12 - 12 = 0 for five. 11 diamonds fall one
// short and stay untouched, and full hearts cost nothing although 50 would pay.
INSTANTIATE_TEST_SUITE_P(Refill, BuyHeartsTable,
                         ::testing::Values(BuyCase{"FourHearts20Diamonds", 4, 20, BuyHeartsDone, 5, 8},
                                           BuyCase{"NoHeartsExactly12", 0, 12, BuyHeartsDone, 5, 0},
                                           BuyCase{"Only11Diamonds", 4, 11, BuyHeartsFailed, 4, 11},
                                           BuyCase{"HeartsFull", 5, 50, BuyHeartsFull, 5, 50}),
                         [](const auto& tp) { return std::string(tp.param.name); });

TEST_F(PlayerDataTest, RefillAnswersMinus200WhenTheRecoveryAlreadyFilledTheHearts) {
    // The period began 600 s ago, so the load credits the fifth heart and the refill takes no
    // diamonds. The answer is compared as a number to pin the value itself, not just the
    // enumerator.
    auto p = makeWith(hearts(4, kT0 - 600));
    EXPECT_EQ(static_cast<int>(p->buyHearts()), -200);
    EXPECT_EQ(p->getGolds(), 50);
}

// --- balances ---

struct BalanceCase {
    const char* name;
    // Runs one operation; its result is compared with `answer`, which tells acceptance and not
    // change: taking a missing amount answers true and alters nothing.
    std::function<bool(PlayerData&)> op;
    bool answer;
    int64_t beans;
    int64_t golds;
    int writes;
};

class BalanceTable : public PlayerDataTest, public ::testing::WithParamInterface<BalanceCase> {};

TEST_P(BalanceTable, ChangesOnlyValidAmountsAndSavesEachChange) {
    const BalanceCase& c = GetParam();
    auto p = makeWith(PlayerInfo{});
    EXPECT_EQ(c.op(*p), c.answer);
    EXPECT_EQ(p->getBeans(), c.beans);
    EXPECT_EQ(p->getGolds(), c.golds);
    EXPECT_EQ(writes(), c.writes);
    EXPECT_EQ(onDisk().playerBeans, c.beans);
}

// A missing amount (nullopt) is refused when adding but accepted as nothing to do when taking. The
// limits are tried from both sides: 2000 beans can all be taken, 2001 cannot. The exchange of 28
// diamonds for 3000 beans gives 50 - 28 = 22 and 2000 + 3000 = 5000.
INSTANTIATE_TEST_SUITE_P(
    Balances, BalanceTable,
    ::testing::Values(
        BalanceCase{"AddBeans", [](PlayerData& p) { return p.addBeans(250); }, true, 2250, 50, 1},
        BalanceCase{"AddBeansMissing", [](PlayerData& p) { return p.addBeans(std::nullopt); }, false, 2000, 50, 0},
        BalanceCase{"AddBeansZero", [](PlayerData& p) { return p.addBeans(0); }, false, 2000, 50, 0},
        BalanceCase{"AddBeansNegative", [](PlayerData& p) { return p.addBeans(-500); }, false, 2000, 50, 0},
        BalanceCase{"AddGolds", [](PlayerData& p) { return p.addGolds(4); }, true, 2000, 54, 1},
        BalanceCase{"AddGoldsNegative", [](PlayerData& p) { return p.addGolds(-60); }, false, 2000, 50, 0},
        BalanceCase{"AddGoldsZero", [](PlayerData& p) { return p.addGolds(0); }, false, 2000, 50, 0},
        BalanceCase{"SubBeansAll", [](PlayerData& p) { return p.subBeans(2000); }, true, 0, 50, 1},
        BalanceCase{"SubBeansTooMany", [](PlayerData& p) { return p.subBeans(2001); }, false, 2000, 50, 0},
        BalanceCase{"SubBeansMissing", [](PlayerData& p) { return p.subBeans(std::nullopt); }, true, 2000, 50, 0},
        BalanceCase{"SubBeansNegative", [](PlayerData& p) { return p.subBeans(-5); }, false, 2000, 50, 0},
        BalanceCase{"SubGolds", [](PlayerData& p) { return p.subGolds(50); }, true, 2000, 0, 1},
        BalanceCase{"SubGoldsTooMany", [](PlayerData& p) { return p.subGolds(51); }, false, 2000, 50, 0},
        BalanceCase{"SubGoldsNegative", [](PlayerData& p) { return p.subGolds(-1); }, false, 2000, 50, 0},
        // An exchange takes the diamonds and gives the beans in one write, or changes nothing.
        BalanceCase{"Exchange", [](PlayerData& p) { return p.exchangeGoldsForBeans(28, 3000); }, true, 5000, 22, 1},
        BalanceCase{"ExchangeEveryDiamond", [](PlayerData& p) { return p.exchangeGoldsForBeans(50, 1000); }, true, 3000,
                    0, 1},
        BalanceCase{"ExchangeTooFewDiamonds", [](PlayerData& p) { return p.exchangeGoldsForBeans(51, 10000); }, false,
                    2000, 50, 0},
        BalanceCase{"ExchangeNoDiamonds", [](PlayerData& p) { return p.exchangeGoldsForBeans(0, 1000); }, false, 2000,
                    50, 0},
        BalanceCase{"ExchangeNegativeBeans", [](PlayerData& p) { return p.exchangeGoldsForBeans(10, -1000); }, false,
                    2000, 50, 0}),
    [](const auto& tp) { return std::string(tp.param.name); });

TEST_F(PlayerDataTest, AnExchangeWhoseBeansWouldPassTheCapTakesNoDiamonds) {
    // Beans above the cap would be dropped: the diamonds must not be paid for them.
    PlayerInfo nearCap;
    nearCap.playerBeans = PlayerData::kMaxBalance - 2999;
    auto p = makeWith(nearCap);
    EXPECT_FALSE(p->exchangeGoldsForBeans(28, 3000));
    EXPECT_EQ(p->getGolds(), 50);
    EXPECT_EQ(p->getBeans(), PlayerData::kMaxBalance - 2999);
    EXPECT_EQ(writes(), 0);

    // Beans that just fit are taken in full.
    nearCap.playerBeans = PlayerData::kMaxBalance - 3000;
    // Replaces the file and loads it into a second player. `p` still holds the older record, and
    // saving through it from here on would overwrite the file `q` works with.
    auto q = makeWith(nearCap);
    EXPECT_TRUE(q->exchangeGoldsForBeans(28, 3000));
    EXPECT_EQ(q->getGolds(), 22);
    EXPECT_EQ(q->getBeans(), PlayerData::kMaxBalance);
}

struct PlayerWriteCase {
    const char* name;
    int hearts;
    int64_t golds;
    std::function<void(PlayerData&)> op;
    int writes;
};

class PlayerWriteTable : public PlayerDataTest, public ::testing::WithParamInterface<PlayerWriteCase> {};

TEST_P(PlayerWriteTable, ReadsAndRefusedChangesNeverWrite) {
    const PlayerWriteCase& c = GetParam();
    PlayerInfo info = hearts(c.hearts, c.hearts < 5 ? kT0 : 0);
    info.playerGolds = c.golds;
    auto p = makeWith(info);
    c.op(*p);
    EXPECT_EQ(writes(), c.writes);
    // File and live record must agree, so a refused change may not leave something in memory that
    // is waiting for a later save.
    EXPECT_EQ(onDisk(), p->getPlayerInfo());
}

// The row Reads starts with 3 hearts whose period has just begun, so getHearts() has nothing to
// credit and nothing to save. saveChange() writes even when nothing has changed.
INSTANTIATE_TEST_SUITE_P(
    Writes, PlayerWriteTable,
    ::testing::Values(
        PlayerWriteCase{"Reads", 3, 50,
                        [](PlayerData& p) {
                            p.getHearts();
                            p.getHeartsSubCount();
                            p.getBeans();
                            p.getGolds();
                            p.getPlayerInfo();
                        },
                        0},
        PlayerWriteCase{"RefillWithFullHearts", 5, 50, [](PlayerData& p) { p.buyHearts(); }, 0},
        PlayerWriteCase{"RefillShortOfDiamonds", 2, 11, [](PlayerData& p) { p.buyHearts(); }, 0},
        // The diamonds taken and the hearts filled are each saved as they change.
        PlayerWriteCase{"Refill", 2, 12, [](PlayerData& p) { p.buyHearts(); }, 2},
        PlayerWriteCase{"TakeTooManyHearts", 2, 50, [](PlayerData& p) { p.subHearts(3); }, 0},
        PlayerWriteCase{"TutorialForwarders", 5, 50,
                        [](PlayerData& p) {
                            p.endTeach();
                            p.addCurTeachStep();
                            p.playKong();
                            p.getCurTeachStep();
                        },
                        0},
        PlayerWriteCase{"SaveChange", 5, 50, [](PlayerData& p) { p.saveChange(); }, 1}),
    [](const auto& tp) { return std::string(tp.param.name); });

TEST_F(PlayerDataTest, SoundSwitchesChangedThroughTheLiveRecordPersistOnSave) {
    auto p = make();
    // getPlayerInfo() hands out the record itself, so this assignment changes the player at once
    // but not the file; the caller has to call saveChange().
    p->getPlayerInfo().SettingInfo.setttingEffectMusic = false;
    EXPECT_TRUE(onDisk().SettingInfo.setttingEffectMusic);
    p->saveChange();
    EXPECT_FALSE(make()->getPlayerInfo().SettingInfo.setttingEffectMusic);
}

// --- old and damaged files ---

struct PlayerLoadCase {
    const char* name;
    // A raw value and not a PlayerInfo, because the rows need missing fields and wrong kinds that
    // the struct cannot hold.
    SaveValue record;
    PlayerInfo expected;  // timeStamp -1 stands for "now"
};

PlayerInfo makeInfo(int hearts, int64_t beans, int64_t golds, int64_t ts, bool music = true, bool effects = true,
                    bool newPlayer = true) {
    PlayerInfo p;
    p.playerHeart = hearts;
    p.playerBeans = beans;
    p.playerGolds = golds;
    p.timeStamp = ts;
    p.SettingInfo = {music, effects};
    p.isNewPlayer = newPlayer;
    return p;
}

class PlayerLoadTable : public PlayerDataTest, public ::testing::WithParamInterface<PlayerLoadCase> {};

TEST_P(PlayerLoadTable, MergesDefaultsClampsAndRewritesTheRepairedRecord) {
    m_store->put("pNormalLayer", GetParam().record);
    auto p = make();
    PlayerInfo expected = GetParam().expected;
    if (expected.timeStamp == -1) expected.timeStamp = now();
    EXPECT_EQ(p->getPlayerInfo(), expected);
    EXPECT_EQ(onDisk(), expected);
    EXPECT_GT(m_log.count(engine::LogLevel::Warning), 0u);
}

// A field of the wrong kind gets its default, a number out of range gets the nearest limit: -40
// beans become 0, not 2000, and 9 hearts become 5, with the clock switched off because they are
// full. Half hearts are not rounded: 2.5 counts as no valid number and gives 5. Settings merge one
// by one, so the saved music switch stays off while the absent effects switch turns on. Missing
// hearts with no start time begin a period now.
INSTANTIATE_TEST_SUITE_P(
    Files, PlayerLoadTable,
    ::testing::Values(
        PlayerLoadCase{"OlderFileWithoutSettings",
                       SaveTable{{"playerHeart", 5}, {"playerBeans", 900}, {"playerGolds", 3}}, makeInfo(5, 900, 3, 0)},
        PlayerLoadCase{"OnlyHalfTheSettings",
                       SaveTable{{"playerHeart", 5},
                                 {"playerBeans", 1},
                                 {"playerGolds", 2},
                                 {"timeStamp", 0},
                                 {"SettingInfo", SaveTable{{"settingBgMusic", false}}},
                                 {"isNewPlayer", false}},
                       makeInfo(5, 1, 2, 0, false, true, false)},
        PlayerLoadCase{"HeartsAboveFive", SaveTable{{"playerHeart", 9}, {"timeStamp", kT0 - 50}},
                       makeInfo(5, 2000, 50, 0)},
        PlayerLoadCase{"NegativeBalances", SaveTable{{"playerBeans", -40}, {"playerGolds", -1}}, makeInfo(5, 0, 0, 0)},
        PlayerLoadCase{"WrongKinds", SaveTable{{"playerHeart", "three"}, {"playerBeans", true}, {"SettingInfo", 7}},
                       makeInfo(5, 2000, 50, 0)},
        PlayerLoadCase{"MissingHeartsWithTheClockOff", SaveTable{{"playerHeart", 2}, {"timeStamp", 0}},
                       makeInfo(2, 2000, 50, -1)},
        PlayerLoadCase{"FractionalHearts", SaveTable{{"playerHeart", 2.5}}, makeInfo(5, 2000, 50, 0)}),
    [](const auto& tp) { return std::string(tp.param.name); });

TEST_F(PlayerDataTest, DamagedFilesGiveTheDefaultsWrittenAtOnce) {
    for (const std::string& bytes : {std::string(), std::string("{ not enciphered"), std::string(64, 'x')}) {
        m_store->putBytes("pNormalLayer", bytes);
        // Reset before make(), so that the write counted is the one done by the load.
        m_store->resetCounts();
        auto p = make();
        EXPECT_EQ(p->getPlayerInfo(), PlayerInfo{});
        EXPECT_EQ(writes(), 1);
        EXPECT_EQ(onDisk(), PlayerInfo{});
    }
}

TEST_F(PlayerDataTest, AClampedHugeBalanceReadsBackAsItWasWritten) {
    // A forged 1e308 is clamped to the cap, and the cap survives the 14 digits of the save file.
    m_store->put("pNormalLayer", SaveTable{{"playerGolds", 1e308}, {"playerBeans", 1e15}});
    EXPECT_EQ(make()->getGolds(), PlayerData::kMaxBalance);
    EXPECT_EQ(onDisk().playerGolds, PlayerData::kMaxBalance);
    EXPECT_EQ(onDisk().playerBeans, PlayerData::kMaxBalance);
    auto again = make();
    EXPECT_EQ(again->getGolds(), PlayerData::kMaxBalance);
    // At the cap there is no room: 5 more leave the balance where it was instead of passing the
    // limit.
    again->addGolds(5);
    EXPECT_EQ(onDisk().playerGolds, PlayerData::kMaxBalance);
}

TEST_F(PlayerDataTest, ReadsThePlainForm) {
    m_store->putPlain("pNormalLayer", "playInfo", makeInfo(5, 77, 8, 0, true, false).toRecord());
    EXPECT_EQ(make()->getPlayerInfo(), makeInfo(5, 77, 8, 0, true, false));
}

}  // namespace
