// The desktop native bridge: its JSON-lines log and the checked offer-wall reward.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "Constants.h"
#include "ShareKitManger.h"
#include "UtilsTestSupport.h"

namespace {

// Stands in for the player record. The credited count is stored before the answer is given, so an
// attempt shows in credits even when stores is false and the save is reported as failed.
class FakeWallet : public GemsWallet {
public:
    bool addRewardGolds(int count) override {
        credits.push_back(count);
        return stores;
    }
    std::vector<int> credits;
    bool stores = true;  ///< false: as on a full disk
};

// Both calls go into one list, so a test can check their order as well as their arguments; a tip
// for 25 is kept as "tip 25".
class FakeDisplay : public GemsRewardDisplay {
public:
    void initBeansAndDiamon() override { calls.push_back("initBeansAndDiamon"); }
    void showGemsRewardTip(int count) override { calls.push_back("tip " + std::to_string(count)); }
    std::vector<std::string> calls;
};

// A file that can't be opened gives an empty list, and the newline that ends the last line adds no
// empty entry, so the size equals the number of log lines.
std::vector<std::string> fileLines(const std::string& path) {
    std::ifstream in(path);
    std::vector<std::string> out;
    for (std::string line; std::getline(in, line);)
        out.push_back(line);
    return out;
}

class ShareKitMangerTest : public utils_test::DataDirTest {
protected:
    // The base SetUp() has to run first, because the bridge is built on m_dir. The fakes already
    // exist here, since their default initialisers ran when the fixture was constructed.
    void SetUp() override {
        DataDirTest::SetUp();
        m_bridge = std::make_shared<ShareKitManger>(m_dir);
        m_bridge->setGemsWallet(m_wallet);
        m_bridge->setGemsRewardDisplay(m_display);
    }
    std::shared_ptr<ShareKitManger> m_bridge;
    // The fixture holds the owning pointer to each fake. A test that resets one takes the wallet
    // or the display away from the bridge, even though SetUp() has already handed it over.
    std::shared_ptr<FakeWallet> m_wallet = std::make_shared<FakeWallet>();
    std::shared_ptr<FakeDisplay> m_display = std::make_shared<FakeDisplay>();
};

// The expected text depends on key order: nlohmann::json sorts object keys by name, so "argument"
// comes before "call" whatever order they were set in.
TEST_F(ShareKitMangerTest, EventsAndRequestsAreAppendedAsJsonLines) {
    m_bridge->AnalysisUMData(Constants::RETRY_STAGE);
    m_bridge->requestPushApplication(PUSH_WALL, CUSTOM_THIRDPARTY);
    m_bridge->requestPushApplication(PUSH_ADVERTISEMENT, AD_RATE_BEFORE);
    m_bridge->requestPushApplication(PUHS_VIDEO, 0);
    const std::vector<std::string> expected{
        R"({"call":"AnalysisUMData","event":"retry_stage"})",
        R"({"argument":2,"call":"requestPushApplication","kind":1})",
        R"({"argument":3,"call":"requestPushApplication","kind":2})",
        R"({"argument":0,"call":"requestPushApplication","kind":3})",
    };
    EXPECT_EQ(m_bridge->lines(), expected);
    EXPECT_EQ(m_bridge->logPath(), path(std::string(ShareKitManger::kLogFileName)));
    EXPECT_EQ(fileLines(m_bridge->logPath()), expected);

    // A second bridge on the same folder (the next run) appends, never truncates.
    ShareKitManger next(m_dir + "/");
    // The folder is given with a trailing slash here, yet the line must land in the same file: 4
    // lines from the first bridge plus this one make 5.
    next.AnalysisUMData(Constants::START_STAGE);
    EXPECT_EQ(fileLines(m_bridge->logPath()).size(), 5u);
}

// Order matters on the display: the totals are refreshed before the tip appears. The log line has
// no "saved" key when the save worked; it shows up in the failure case of the next test.
TEST_F(ShareKitMangerTest, GoodRewardIsCreditedOnceThenShown) {
    EXPECT_TRUE(m_bridge->receiveGemsReward(25));
    EXPECT_EQ(m_wallet->credits, std::vector<int>{25});
    EXPECT_EQ(m_display->calls, (std::vector<std::string>{"initBeansAndDiamon", "tip 25"}));
    EXPECT_EQ(m_bridge->lines().back(), R"({"call":"GF_CallbackGems","count":25,"credited":true})");
    EXPECT_EQ(m_log.count(engine::LogLevel::Warning), 0u);
}

// The return value tells whether the reward was accepted, not whether it reached the disk;
// lastRewardSaved() answers the latter. It describes the latest reward, so a good save after a
// failed one turns it back to true.
TEST_F(ShareKitMangerTest, ARewardWhoseSaveFailedIsLoggedAsNotSaved) {
    m_wallet->stores = false;
    EXPECT_TRUE(m_bridge->receiveGemsReward(25)) << "credited in memory";
    EXPECT_FALSE(m_bridge->lastRewardSaved());
    EXPECT_EQ(m_bridge->lines().back(), R"({"call":"GF_CallbackGems","count":25,"credited":true,"saved":false})");
    m_wallet->stores = true;
    EXPECT_TRUE(m_bridge->receiveGemsReward(5));
    EXPECT_TRUE(m_bridge->lastRewardSaved());
}

TEST_F(ShareKitMangerTest, TheLogIsRotatedAtItsCapAndTheLinesInMemoryAreCapped) {
    const std::string log = m_bridge->logPath();
    // The text is 47 characters and its newline makes 48 bytes, so the division below gives the
    // number of lines that fit in one file. The 100 extra calls then force a rotation.
    const size_t lineBytes = std::string(R"({"call":"AnalysisUMData","event":"retry_stage"})").size() + 1;
    const size_t calls = ShareKitManger::kLogRotateBytes / lineBytes + 100;
    for (size_t i = 0; i < calls; ++i)
        m_bridge->AnalysisUMData(Constants::RETRY_STAGE);
    EXPECT_LE(std::filesystem::file_size(log), ShareKitManger::kLogRotateBytes);
    EXPECT_LE(std::filesystem::file_size(log + ".1"), ShareKitManger::kLogRotateBytes);
    // The old file and the current one together must hold every call, which works because the run
    // is long enough for one rotation but not for a second, which would need another full file.
    EXPECT_EQ(fileLines(log).size() + fileLines(log + ".1").size(), calls) << "no line lost at the rotation";
    // The count may move between kKeptLines and twice that, so callers can rely on at least the
    // latest kKeptLines entries but not on an exact size.
    EXPECT_LE(m_bridge->lines().size(), 2 * ShareKitManger::kKeptLines);
    EXPECT_GE(m_bridge->lines().size(), ShareKitManger::kKeptLines);
}

// What counts is the value, not the JSON type: signed, unsigned and floating numbers pass if they
// are whole. The text "2e1" is read as 2 x 10 = 20, and 10000 itself is still allowed.
TEST_F(ShareKitMangerTest, WholeNumbersInOtherFormsAndTheCapAreAccepted) {
    for (const nlohmann::json& good :
         {nlohmann::json(1), nlohmann::json(10000), nlohmann::json(7.0), nlohmann::json(uint64_t{3}),
          gemsRewardFromText("40"), gemsRewardFromText("2e1")})
        EXPECT_TRUE(m_bridge->receiveGemsReward(good)) << good.dump();
    EXPECT_EQ(m_wallet->credits, (std::vector<int>{1, 10000, 7, 3, 40, 20}));
}

// One row of the refusal table. The label becomes part of the test name, so it must be unique and
// made of letters and digits; the reason must match the logged text.
struct BadReward {
    const char* label;
    nlohmann::json count;
    const char* reason;
};

// The fixture already derives from the gtest base class, so the parameter comes in through
// WithParamInterface; TestWithParam would bring in that base a second time.
class RefusedReward : public ShareKitMangerTest, public ::testing::WithParamInterface<BadReward> {};

TEST_P(RefusedReward, IsLoggedAndCreditsNothing) {
    const BadReward& c = GetParam();
    EXPECT_FALSE(m_bridge->receiveGemsReward(c.count));
    EXPECT_TRUE(m_wallet->credits.empty());
    EXPECT_TRUE(m_display->calls.empty());
    EXPECT_TRUE(m_log.contains("GF_CallbackGems")) << "the refusal is logged";
    EXPECT_TRUE(m_log.contains(c.reason));
    const auto line = nlohmann::json::parse(m_bridge->lines().back());
    EXPECT_EQ(line["credited"], false);
    EXPECT_EQ(line["reason"], c.reason);
    // The refused value is logged as it came, so the parsed line must compare equal to the input,
    // be it a number, a text, a list or null.
    EXPECT_EQ(line["count"], c.count);
}

// The rows also fix the order of the checks: -0.5 is reported as not whole rather than not
// positive, so wholeness is tested before sign. 1e300 is whole as a double and so gets as far as
// the cap. The JSON string "25" is refused, while the same characters passed through
// gemsRewardFromText() would become a number.
INSTANTIATE_TEST_SUITE_P(
    Table, RefusedReward,
    ::testing::Values(BadReward{"Negative", -5, "not positive"}, BadReward{"Zero", 0, "not positive"},
                      BadReward{"NegativeFraction", -0.5, "not a whole number"},
                      BadReward{"Fraction", 2.5, "not a whole number"},
                      BadReward{"JustOverTheCap", 10001, "above the cap"},
                      BadReward{"Huge", uint64_t{1} << 63, "above the cap"},
                      BadReward{"HugeFloat", 1e300, "above the cap"}, BadReward{"Text", "25", "not a number"},
                      BadReward{"TextThatIsNoNumber", gemsRewardFromText("lots"), "not a number"},
                      // A reward text is the number alone: blanks around it are not a number.
                      BadReward{"TextWithBlanks", gemsRewardFromText(" 2e1 "), "not a number"},
                      BadReward{"TextWithALeadingBlank", gemsRewardFromText(" 5"), "not a number"},
                      BadReward{"Null", nullptr, "not a number"}, BadReward{"Bool", true, "not a number"},
                      BadReward{"List", nlohmann::json::array({5}), "not a number"}),
    [](const ::testing::TestParamInfo<BadReward>& tp) { return std::string(tp.param.label); });

// Kept out of the table because JSON has no infinity or NaN: nlohmann::json writes both as null,
// so the logged count could not equal the input. The static check is called directly instead.
TEST_F(ShareKitMangerTest, NotFiniteNumbersAreRefused) {
    for (double d : {std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN()}) {
        std::string reason;
        EXPECT_EQ(ShareKitManger::checkGemsReward(nlohmann::json(d), &reason), std::nullopt);
        EXPECT_EQ(reason, "not a number");
    }
    EXPECT_TRUE(m_wallet->credits.empty());
}

TEST_F(ShareKitMangerTest, RewardWithoutAPlayerRecordIsRefused) {
    // Dropping the fixture's pointer is enough to remove the record, as the bridge does not keep
    // the wallet alive. The reward is then refused before anything is displayed.
    m_wallet.reset();
    EXPECT_FALSE(m_bridge->receiveGemsReward(10));
    EXPECT_TRUE(m_log.contains("no player record"));
    EXPECT_TRUE(m_display->calls.empty());
}

// Unlike the wallet, the display is optional: without it the reward is still credited and the
// answer is still true.
TEST_F(ShareKitMangerTest, RewardBeforeTheMapIsCreditedWithoutDisplay) {
    m_display.reset();
    EXPECT_TRUE(m_bridge->receiveGemsReward(10));
    EXPECT_EQ(m_wallet->credits, std::vector<int>{10});
}

TEST_F(ShareKitMangerTest, GlobalCallbackGoesToTheInstalledBridge) {
    ShareKitManger::setInstance(m_bridge);
    EXPECT_TRUE(GF_CallbackGems(gemsRewardFromText("12")));
    EXPECT_FALSE(GF_CallbackGems(gemsRewardFromText("12.5")));
    EXPECT_EQ(ShareKitManger::getInstance(), m_bridge);
    // The instance is global, so it is cleared here to keep this bridge from reaching later tests.
    // The wallet then shows 12 alone, since 12.5 is not a whole number.
    ShareKitManger::setInstance(nullptr);
    EXPECT_EQ(m_wallet->credits, std::vector<int>{12});
}

TEST_F(ShareKitMangerTest, UnwritableLogWarnsOnceAndKeepsRecording) {
    // The folder does not exist, so the log can't be opened. Both events must still be kept in
    // memory, with one warning for the two failed writes.
    ShareKitManger bridge(m_dir + "/no-such-folder");
    bridge.AnalysisUMData(Constants::NEXT_STAGE);
    bridge.AnalysisUMData(Constants::NEXT_STAGE);
    EXPECT_EQ(bridge.lines().size(), 2u);
    EXPECT_EQ(m_log.count(engine::LogLevel::Warning), 1u);
}

// A plain TEST without the fixture, as no data folder is involved: the event is still recorded in
// lines() while logPath() stays empty.
TEST(ShareKitMangerRecordOnly, EmptyFolderKeepsLinesWithoutAFile) {
    ShareKitManger bridge("");
    bridge.AnalysisUMData(Constants::USE_CART);
    EXPECT_TRUE(bridge.logPath().empty());
    EXPECT_EQ(bridge.lines(), std::vector<std::string>{R"({"call":"AnalysisUMData","event":"use_cart"})"});
}

}  // namespace
