// The props inventory: defaults, use and recovery by the wall clock (also with the clock set back),
// purchases in diamonds and beans, which operations write the file, and old and damaged files.
#include "ItemsManager.h"

#include <gtest/gtest.h>

#include "DataTestSupport.h"
#include "Logging.h"

namespace {

using data_test::DataTest;
using data_test::kT0;

// Drives the inventory together with a player's balances and a settable clock over one save
// folder, and checks answers, file content and write counts side by side. `make()` builds a
// manager from whatever the file holds, so calling it a second time in a test stands for a restart
// and shows whether a change reached the disk. Writes are counted for the inventory's own file, so
// saves of the player's balances don't disturb the numbers. Tests that count writes reset the
// counter after their preparation, because building the first manager already writes the defaults.
class ItemsTest : public DataTest {
protected:
    void SetUp() override {
        DataTest::SetUp();
        m_player = std::make_shared<PlayerData>(m_store, m_clock);
    }
    std::unique_ptr<ItemsManager> make() { return std::make_unique<ItemsManager>(m_store, m_clock, m_player); }
    int writes() const { return m_store->writes("ItemsData"); }
    SaveValue onDisk() const { return m_store->onDisk("ItemsData", "itemsData"); }

    std::shared_ptr<PlayerData> m_player;
};

TEST_F(ItemsTest, FirstStartHoldsTheDefaultsWrittenAtOnce) {
    auto m = make();
    const std::vector<std::pair<int, int>> counts = {{101, 3}, {102, 1}, {201, 0}, {202, 0},
                                                     {203, 1}, {204, 1}, {205, 1}, {206, 1}};
    for (const auto& [type, count] : counts) {
        // The second number is the seconds left until a charge comes back. It is 0 for 201 and 202
        // too, although they are empty, because those kinds don't recover.
        EXPECT_EQ(m->getItemByType(type)->getCount(), (ItemCount{count, 0})) << type;
        EXPECT_EQ(m->getItemByType(type)->getType(), type);
    }
    // One write for all eight kinds, made while the manager was built; the reads above add none.
    EXPECT_EQ(writes(), 1);
    const SaveValue disk = onDisk();
    EXPECT_EQ(disk.get(101).get("name"), SaveValue("铲子"));
    EXPECT_EQ(disk.get(101).get("beansPrice"), SaveValue(250));
    // A kind without a price in beans has no such field in the file, rather than a zero.
    EXPECT_TRUE(disk.get(202).get("beansPrice").isNil());
    EXPECT_EQ(disk.get(204).get("name"), SaveValue("任务道具+1"));
    // The file parsed on its own gives the same records as a restarted manager holds.
    EXPECT_EQ(ItemsManager::recordsFromSave(disk, 0), make()->itemsData());
}

TEST_F(ItemsTest, DefaultTableMatchesThePropKinds) {
    struct Row {
        int type, count, maxCount, maxRecoverCount, price;
        std::optional<int> beansPrice;
        int recoverTime;
    };
    const std::vector<Row> rows = {{101, 3, 3, 1, 12, 250, 21600},          {102, 1, 1, 1, 14, std::nullopt, 43200},
                                   {201, 0, 1, 0, 6, std::nullopt, 43200},  {202, 0, 1, 0, 10, std::nullopt, 43200},
                                   {203, 1, 1, 1, 12, std::nullopt, 43200}, {204, 1, 1, 1, 15, std::nullopt, 43200},
                                   {205, 1, 1, 1, 19, std::nullopt, 43200}, {206, 1, 1, 1, 17, std::nullopt, 43200}};
    // Has to stop the test on a mismatch, as the loop below indexes `rows` with the position in
    // the other table.
    ASSERT_EQ(ItemsManager::ItemsInfo().size(), rows.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        // Compared position by position, so the order of the kinds is checked as well as their
        // values.
        const ItemRecord& r = ItemsManager::ItemsInfo()[i];
        EXPECT_EQ(r.type, rows[i].type);
        EXPECT_EQ(r.count, rows[i].count) << r.type;
        EXPECT_EQ(r.maxCount, rows[i].maxCount) << r.type;
        EXPECT_EQ(r.maxRecoverCount, rows[i].maxRecoverCount) << r.type;
        EXPECT_EQ(r.price, rows[i].price) << r.type;
        EXPECT_EQ(r.beansPrice, rows[i].beansPrice) << r.type;
        EXPECT_EQ(r.recoverTime, rows[i].recoverTime) << r.type;
        // Zero means that no countdown is running.
        EXPECT_EQ(r.timeStamp, 0);
    }
}

// --- use and recovery ---

struct CountRead {
    int64_t at;  // seconds after the last use
    // Charges held, then seconds until the next one; {0, 43199} is an empty kind with 43199
    // seconds to wait.
    ItemCount expect;
    // Writes of the inventory file caused by this one read. A read writes when it changes the
    // record, as when a charge comes back.
    int writes;
};

struct RecoveryCase {
    const char* name;
    int type;
    int uses;  // charges used, the last at kT0
    // Carried out in order on the same item, so each read starts from the state the one before it
    // left.
    std::vector<CountRead> reads;
};

class RecoveryTable : public ItemsTest, public ::testing::WithParamInterface<RecoveryCase> {};

TEST_P(RecoveryTable, AnEmptyKindRegainsOneChargeAfterItsRecoveryTime) {
    const RecoveryCase& c = GetParam();
    auto m = make();
    auto item = m->getItemByType(c.type);
    for (int i = 0; i < c.uses; ++i)
        ASSERT_TRUE(item->subCount(1));
    for (const CountRead& r : c.reads) {
        SCOPED_TRACE(testing::Message() << "at +" << r.at);
        // Sets the time counted from kT0, not from the previous read, which lets a case put the
        // clock before the moment of use.
        m_clock->setWallSeconds(static_cast<double>(kT0 + r.at));
        // Drops the writes of the uses and of earlier reads.
        m_store->resetCounts();
        // Reading is what brings a due charge back: no timer runs, and `getCount` compares the
        // time stamp with the clock.
        EXPECT_EQ(item->getCount(), r.expect);
        EXPECT_EQ(writes(), r.writes);
    }
    // The restarted inventory agrees.
    EXPECT_EQ(make()->getItemByType(c.type)->getCount(), item->getCount());
}

// The cart, used at kT0, has 1 second left at +43199 and its charge at +43200, saved once. The
// shovel holds 3 but recovers only to 1, and only from empty: with 2 of 3 used it stays at 1
// however long it waits. With the clock set back to -5000, the stamp at kT0 lies in the future, so
// the wait starts again from the new time, which is the one write there. The charge is then due at
// -5000 + 43200, not 43200 after kT0.
INSTANTIATE_TEST_SUITE_P(
    Props, RecoveryTable,
    ::testing::Values(
        RecoveryCase{
            "CartAfterTwelveHours",
            203,
            1,
            {{0, {0, 43200}, 0}, {1, {0, 43199}, 0}, {43199, {0, 1}, 0}, {43200, {1, 0}, 1}, {90000, {1, 0}, 0}}},
        RecoveryCase{
            "ShovelRecoversToOneNotThree", 101, 3, {{21599, {0, 1}, 0}, {21600, {1, 0}, 1}, {999999, {1, 0}, 0}}},
        RecoveryCase{"ShovelPartlyUsedDoesNotRecover", 101, 2, {{999999, {1, 0}, 0}}},
        RecoveryCase{"ClockSetBackTakesNothing",
                     205,
                     1,
                     {{-5000, {0, 43200}, 1}, {-4999, {0, 43199}, 0}, {-5000 + 43200, {1, 0}, 1}}}),
    [](const auto& tp) { return std::string(tp.param.name); });

TEST_F(ItemsTest, RecoveryCountsWhileTheAppIsClosed) {
    {
        auto m = make();
        // The use stores its time stamp in the file, and that is all the next manager needs to
        // work out the time passed.
        m->getItemByType(206)->subCount(1);
    }
    m_clock->advance(43200 + 5);
    // 43205 seconds have gone by, 5 more than the recovery time, so the charge is there at the
    // first read.
    EXPECT_EQ(make()->getItemByType(206)->getCount(), (ItemCount{1, 0}));
}

TEST_F(ItemsTest, BoughtAtStartKindsNeverRecover) {
    auto m = make();
    m_player->addBeans(100);
    ASSERT_TRUE(m->buy(202, "CoinCurrency"));
    ASSERT_TRUE(m->getItemByType(202)->subCount(1));
    // Ten days are 864000 seconds, twenty times the recovery time of this kind.
    m_clock->advance(10 * 86400);
    // Its `maxRecoverCount` is 0, so an empty 202 shows no countdown and gains nothing.
    EXPECT_EQ(m->getItemByType(202)->getCount(), (ItemCount{0, 0}));
}

struct ChangeCase {
    const char* name;
    int type;
    std::function<std::optional<int>(ItemsBase&)> op;
    // The count after the change, or no value when the change was refused.
    std::optional<int> answer;
    int writes;
};

class ChargeChangeTable : public ItemsTest, public ::testing::WithParamInterface<ChangeCase> {};

TEST_P(ChargeChangeTable, ChangesWithinRangeAndWritesOnlyWhatChanged) {
    const ChangeCase& c = GetParam();
    auto m = make();
    // Building the manager wrote the defaults; without the reset each case would count one write
    // too many.
    m_store->resetCounts();
    EXPECT_EQ(c.op(*m->getItemByType(c.type)), c.answer);
    EXPECT_EQ(writes(), c.writes);
}

// A change that doesn't fit is refused whole, not cut to size: using 4 of 3 shovels leaves all 3
// and writes nothing. Amounts of zero and below are refused too, as is adding to a full kind.
INSTANTIATE_TEST_SUITE_P(
    Charges, ChargeChangeTable,
    ::testing::Values(ChangeCase{"UseOne", 101, [](ItemsBase& i) { return i.subCount(1); }, 2, 1},
                      ChangeCase{"UseMoreThanHeld", 101, [](ItemsBase& i) { return i.subCount(4); }, std::nullopt, 0},
                      ChangeCase{"UseNone", 203, [](ItemsBase& i) { return i.subCount(0); }, std::nullopt, 0},
                      ChangeCase{"AddToFull", 203, [](ItemsBase& i) { return i.addCount(1); }, std::nullopt, 0},
                      ChangeCase{"AddNegative", 101, [](ItemsBase& i) { return i.addCount(-1); }, std::nullopt, 0},
                      ChangeCase{"AddToEmpty", 201, [](ItemsBase& i) { return i.addCount(1); }, 1, 1},
                      ChangeCase{"ReadCount", 101, [](ItemsBase& i) { return i.getCount().count; }, 3, 0}),
    [](const auto& tp) { return std::string(tp.param.name); });

TEST_F(ItemsTest, CreditingAfterTheStageCountdownStopsTheClock) {
    auto m = make();
    auto cart = m->getItemByType(203);
    cart->subCount(1);
    // The use emptied the kind, so the countdown starts at the present time.
    EXPECT_EQ(cart->getTS(), kT0);
    m_clock->advance(100);
    EXPECT_EQ(cart->addCount(1), 1);
    // The credit filled the kind, so the stamp has to go. The next use then starts a full wait,
    // without the 100 seconds already passed.
    EXPECT_EQ(cart->getTS(), 0);
    // The file must agree, or a restart would bring the old stamp back.
    EXPECT_EQ(onDisk().get(203).get("timeStamp"), SaveValue(0));
}

// --- purchases ---

struct BuyCase {
    const char* name;
    int type;
    const char* currency;
    // Enough uses empty the kind; fewer leave a charge, which makes the purchase fail.
    int usesFirst;      // charges used before buying
    int64_t waitFirst;  // seconds passed after the uses
    bool answer;
    int countAfter;
    int64_t beansAfter;  // from 2000
    int64_t goldsAfter;  // from 50
};

class BuyTable : public ItemsTest, public ::testing::WithParamInterface<BuyCase> {};

TEST_P(BuyTable, BuysOnlyAnEmptyKindAndChargesItsPrice) {
    const BuyCase& c = GetParam();
    auto m = make();
    for (int i = 0; i < c.usesFirst; ++i)
        m->getItemByType(c.type)->subCount(1);
    // Moves the clock without reading the item, so a charge that has fallen due is not yet
    // credited when `buy` is called.
    m_clock->advance(static_cast<double>(c.waitFirst));
    EXPECT_EQ(m->buy(c.type, c.currency), c.answer);
    EXPECT_EQ(m->getItemByType(c.type)->getCount().count, c.countAfter);
    EXPECT_EQ(m_player->getBeans(), c.beansAfter);
    EXPECT_EQ(m_player->getGolds(), c.goldsAfter);
    // A new manager finds the same count, so the purchase, or its refusal, is what the file says
    // too.
    EXPECT_EQ(make()->getItemByType(c.type)->getCount().count, c.countAfter);
}

// Any currency but GoldCurrency pays in beans, and a kind without a bean price then costs its
// ordinary price in beans: 202 takes 10 from 2000 and leaves 1990. A purchase fills the kind to
// its maximum, so one price of 250 beans or 12 diamonds gives 3 shovels. The cart that waited
// 43200 seconds gets its charge back before the check, so it is no longer empty and nothing is
// charged; after 60 seconds it is still empty and costs 12, leaving 38.
INSTANTIATE_TEST_SUITE_P(
    Purchases, BuyTable,
    ::testing::Values(BuyCase{"BombWithBeansCostsTenBeans", 202, "CoinCurrency", 0, 0, true, 1, 1990, 50},
                      BuyCase{"BombWithDiamonds", 202, "GoldCurrency", 0, 0, true, 1, 2000, 40},
                      BuyCase{"FiveStepsInAnyOtherCurrencyPaysBeans", 201, "Shells", 0, 0, true, 1, 1994, 50},
                      BuyCase{"ShovelWithBeans", 101, "CoinCurrency", 3, 0, true, 3, 1750, 50},
                      BuyCase{"ShovelWithDiamonds", 101, "GoldCurrency", 3, 0, true, 3, 2000, 38},
                      BuyCase{"ShovelStillHeld", 101, "GoldCurrency", 2, 0, false, 1, 2000, 50},
                      BuyCase{"CartRecoveredFirst", 203, "GoldCurrency", 1, 43200, false, 1, 2000, 50},
                      BuyCase{"CartEmpty", 203, "GoldCurrency", 1, 60, true, 1, 2000, 38},
                      BuyCase{"WandTooDear", 205, "GoldCurrency", 1, 0, true, 1, 2000, 31}),
    [](const auto& tp) { return std::string(tp.param.name); });

TEST_F(ItemsTest, BuyingAgainWhileHeldTakesNothing) {
    auto m = make();
    ASSERT_TRUE(m->buy(202, "CoinCurrency"));
    EXPECT_FALSE(m->buy(202, "CoinCurrency"));
    // One price was taken, 2000 - 10; the refused second call left the balance alone.
    EXPECT_EQ(m_player->getBeans(), 1990);
}

TEST_F(ItemsTest, ShortBalanceBuysNothing) {
    auto m = make();
    // Leaves 5 of the 50 diamonds, less than the 15 that kind 204 costs.
    ASSERT_TRUE(m_player->subGolds(45));
    // Empties the kind, so the short balance is the one reason left for the refusal.
    m->getItemByType(204)->subCount(1);
    // Comes after the use, which writes the file itself.
    m_store->resetCounts();
    EXPECT_FALSE(m->buy(204, "GoldCurrency"));
    EXPECT_EQ(m->getItemByType(204)->getCount().count, 0);
    EXPECT_EQ(m_player->getGolds(), 5);
    EXPECT_EQ(writes(), 0);
}

TEST_F(ItemsTest, PricesByCurrency) {
    auto m = make();
    EXPECT_EQ(m->getItemByType(101)->getPrice("CoinCurrency"), 250);
    EXPECT_EQ(m->getItemByType(101)->getPrice("GoldCurrency"), 12);
    // With no currency given, the price is the one in diamonds.
    EXPECT_EQ(m->getItemByType(101)->getPrice(), 12);
    // Kind 202 has no bean price of its own, so its price of 10 is asked in beans.
    EXPECT_EQ(m->getItemByType(202)->getPrice("CoinCurrency"), 10);
}

TEST_F(ItemsTest, AssertionTexts) {
    auto m = make();
    const auto message = [](const std::function<void()>& f) {
        try {
            f();
        } catch (const AssertError& e) {
            return std::string(e.what());
        }
        // A call that doesn't assert gives this text, so it shows up as a mismatch below and
        // doesn't pass unnoticed.
        return std::string("no assertion");
    };
    EXPECT_EQ(message([&] { m->getItemByType(std::nullopt); }), "ItemmsManager func getItemByType #1 _type is nil");
    // 207 is a number that no kind has. Its message differs from that of a type not given at all,
    // and the texts are compared letter by letter.
    EXPECT_EQ(message([&] { m->getItemByType(207); }), "ItemmsManager func getItemByType Item is 207 is nil");
    EXPECT_EQ(message([&] { m->buy(std::nullopt, "GoldCurrency"); }), "Buy _type is nil");
    EXPECT_EQ(message([&] { m->modify(std::nullopt); }), "ItemmsManager func modify #1 _type is nil");
}

// --- old and damaged files ---

SaveValue defaultsWith(const std::function<void(SaveTable&)>& edit) {
    SaveTable t;
    // Builds the table as the manager saves it, with each record under its own type number, so a
    // case needs to describe just its one deviation.
    for (const ItemRecord& r : ItemsManager::ItemsInfo()) {
        SaveTable rec{{"type", r.type},
                      {"name", r.name},
                      {"count", r.count},
                      {"maxCount", r.maxCount},
                      {"maxRecoverCount", r.maxRecoverCount},
                      {"price", r.price},
                      {"timeStamp", 0},
                      {"recoverTime", r.recoverTime}};
        // Left out where there is no bean price, as in a file the manager wrote.
        if (r.beansPrice) rec.set("beansPrice", *r.beansPrice);
        t.set(r.type, rec);
    }
    // Runs last, so the edit finds all the records and can remove or replace any of them.
    edit(t);
    return t;
}

void setField(SaveTable& t, int type, const char* field, SaveValue v) {
    // Nothing is checked on the way: the table must already hold a record under `type`, and that
    // record must itself be a table.
    t.find(type)->table()->set(field, std::move(v));
}

struct ItemsLoadCase {
    const char* name;
    std::function<void(SaveTable&)> edit;
    int type;
    ItemCount count;
    int price;
    // True when loading had to correct something; the corrected records are then saved during
    // construction, in one write.
    bool rewritten;
};

class ItemsLoadTable : public ItemsTest, public ::testing::WithParamInterface<ItemsLoadCase> {};

TEST_P(ItemsLoadTable, MergesDefaultsAndClampsSoEveryKindIsUsable) {
    const ItemsLoadCase& c = GetParam();
    m_store->put("ItemsData", defaultsWith(c.edit));
    m_store->resetCounts();
    auto m = make();
    EXPECT_EQ(writes(), c.rewritten ? 1 : 0);
    // Holds for each case: a missing kind is filled in and an unknown one dropped, so there are
    // always the eight.
    EXPECT_EQ(m->itemsData().size(), 8u);
    EXPECT_EQ(m->getItemByType(c.type)->getCount(), c.count);
    EXPECT_EQ(m->getItemByType(c.type)->getPrice(), c.price);
    // Looks at all the kinds, not just the edited one, so a repair that spoils a neighbour is
    // caught as well.
    for (const auto& [type, rec] : m->itemsData()) {
        EXPECT_GE(rec.count, 0);
        EXPECT_LE(rec.count, rec.maxCount);
        EXPECT_GE(rec.recoverTime, 1);
    }
}

// A value that is missing, of the wrong type or not allowed is replaced by the default of its
// kind, while a count is brought into range: 40 shovels become 3, and -2 becomes 0. The stamp is
// made to fit the count. An empty kind that recovers but has no stamp starts its wait at the load,
// 43200 seconds, and a full kind loses a stamp it shouldn't have.
INSTANTIATE_TEST_SUITE_P(
    Files, ItemsLoadTable,
    ::testing::Values(
        ItemsLoadCase{"Untouched", [](SaveTable&) {}, 101, {3, 0}, 12, false},
        ItemsLoadCase{"KindMissing", [](SaveTable& tbl) { tbl.erase(206); }, 206, {1, 0}, 17, true},
        ItemsLoadCase{
            "FieldMissing", [](SaveTable& tbl) { tbl.find(204)->table()->erase("price"); }, 204, {1, 0}, 15, true},
        ItemsLoadCase{"CountAboveMax", [](SaveTable& tbl) { setField(tbl, 101, "count", 40); }, 101, {3, 0}, 12, true},
        ItemsLoadCase{
            "PriceOfAnotherKind", [](SaveTable& tbl) { setField(tbl, 206, "price", "free"); }, 206, {1, 0}, 17, true},
        ItemsLoadCase{"PriceZero", [](SaveTable& tbl) { setField(tbl, 204, "price", 0); }, 204, {1, 0}, 15, true},
        ItemsLoadCase{"CountNegative", [](SaveTable& tbl) { setField(tbl, 201, "count", -2); }, 201, {0, 0}, 6, true},
        ItemsLoadCase{"ZeroRecoverTime",
                      [](SaveTable& tbl) {
                          // The recovery time goes back to its default of 43200. The stamp is
                          // kept, and with 10 seconds already passed 43190 are left; a time of 0
                          // would have made the charge due at once.
                          setField(tbl, 203, "recoverTime", 0);
                          setField(tbl, 203, "count", 0);
                          setField(tbl, 203, "timeStamp", kT0 - 10);
                      },
                      203,
                      {0, 43190},
                      12,
                      true},
        ItemsLoadCase{
            "EmptyWithClockOff", [](SaveTable& tbl) { setField(tbl, 102, "count", 0); }, 102, {0, 43200}, 14, true},
        ItemsLoadCase{
            "FullWithClockOn", [](SaveTable& tbl) { setField(tbl, 102, "timeStamp", kT0 - 5); }, 102, {1, 0}, 14, true},
        ItemsLoadCase{"UnknownKindDropped",
                      [](SaveTable& tbl) {
                          // No such kind exists, so the record is dropped and the rest of the file
                          // is used as it is.
                          tbl.set(999, SaveTable{{"type", 999}, {"count", 5}});
                      },
                      205,
                      {1, 0},
                      19,
                      true},
        ItemsLoadCase{"RecordOfAnotherKind", [](SaveTable& tbl) { tbl.set(205, "magic"); }, 205, {1, 0}, 19, true}),
    [](const auto& tp) { return std::string(tp.param.name); });

TEST_F(ItemsTest, AListOfRecordsIsKeyedByTheirOwnType) {
    SaveTable list;
    // A count of 1 differs from the default of 3, so the check below can tell a loaded record from
    // a default one.
    const SaveValue keyed = defaultsWith([](SaveTable& t) { setField(t, 101, "count", 1); });
    // The keys are dropped and the records stand by position, so the loader can place them only by
    // the `type` field inside each.
    for (const auto& [key, rec] : *keyed.table())
        list.append(rec);
    m_store->putPlain("ItemsData", "itemsData", list);
    m_store->resetCounts();
    auto m = make();
    EXPECT_EQ(m->getItemByType(101)->getCount().count, 1);
    EXPECT_EQ(m->getItemByType(205)->getPrice(), 19);
    // The list form alone is no reason to write: all the records in it are complete and in range.
    EXPECT_EQ(writes(), 0);
}

TEST_F(ItemsTest, DamagedFilesGiveTheDefaultsWrittenAtOnce) {
    for (const std::string& bytes : {std::string(), std::string("itemsData = 1"), std::string(33, '\x07')}) {
        // Replaces the whole file, including the good defaults that the previous round wrote.
        m_store->putBytes("ItemsData", bytes);
        m_store->resetCounts();
        auto m = make();
        EXPECT_EQ(m->getItemByType(101)->getCount(), (ItemCount{3, 0}));
        // The defaults are stored straight away, so the next start finds a readable file.
        EXPECT_EQ(writes(), 1);
    }
}

}  // namespace
