// A won stage stored in one step: stars, score, frontier and the win's entry in one write of the
// stage progress, beans and heart in one write of the player record; a kill between the two writes
// is made good at the next start, and no win is ever paid twice.
#include "StageWin.h"

#include <gtest/gtest.h>

#include "DataTestSupport.h"
#include "PlayerData.h"
#include "StageDataPlayer.h"

namespace {

using data_test::DataTest;

// A classic stage asking for 92 units, stars at 100, 110 and 120 percent.
StageRecord classicStage(int id) {
    StageRecord s;
    s.id = id;
    s.level.gameMode = "plovenda_classic";
    s.level.numberOfTurns = 20;
    s.level.starlevel = {100, 110, 120};
    s.level.itemTargets = {{23, 1}, {23, 2}, {23, 3}, {23, 4}};
    return s;
}

std::vector<ItemTarget> collected(int total) { return {{total, 1}}; }

class StageWinTest : public DataTest {
protected:
    void SetUp() override {
        DataTest::SetUp();
        restart();
    }
    /// The owners as the next start makes them over the same folder (the player record pays what
    /// the stage progress stored and it lacks).
    void restart() {
        m_player.reset();
        m_progress = std::make_unique<StageDataPlayer>(m_store);
        m_player = std::make_unique<PlayerData>(m_store, m_clock, [this](std::string_view e) { m_events.emplace_back(e); });
        creditStoredWin(*m_progress, *m_player);
        m_store->resetCounts();
    }
    StageWinResult win(int stage, int units, StageWinEffects effects = {}) {
        return settleStageWin(m_progress.get(), m_player.get(), classicStage(stage), collected(units), 0, effects);
    }

    std::unique_ptr<StageDataPlayer> m_progress;
    std::unique_ptr<PlayerData> m_player;
    std::vector<std::string> m_events;
};

TEST_F(StageWinTest, AWinIsStoredInOneWriteOfEachRecord) {
    m_player->subHearts(1);  // starting stage 25 took a heart
    m_store->resetCounts();
    const StageWinResult r = win(25, 103, {true, true});  // 111 percent: 2 stars
    EXPECT_EQ(r, (StageWinResult{25, 111, 11100, 2, 125}));
    EXPECT_EQ(m_store->writes("StageInfo"), 1);
    EXPECT_EQ(m_store->writes("pNormalLayer"), 1);
    EXPECT_EQ(m_store->totalWrites(), 2);
    // On disk, as the next start reads it.
    restart();
    EXPECT_EQ(m_progress->StageStarInfo(25), 2);
    EXPECT_EQ(m_progress->getCurentStageId(), 2);
    EXPECT_EQ(m_progress->stageInfo().lastWin, (StageWinEntry{1, 25, 2, 11100, 125, 1}));
    EXPECT_EQ(m_player->getBeans(), 2000 + 125);
    EXPECT_EQ(m_player->getHearts().hearts, 5);
    EXPECT_EQ(m_store->totalWrites(), 0) << "nothing was left to pay";
}

TEST_F(StageWinTest, AWinNotBetterThanTheStoredStarsPaysNothingButIsStillRecorded) {
    EXPECT_EQ(win(3, 112).reward, 250);  // 3 stars
    const StageWinResult again = win(3, 95);
    EXPECT_EQ(again.stars, 1);
    EXPECT_EQ(again.reward, 0);
    EXPECT_EQ(m_progress->StageStarInfo(3), 3);
    EXPECT_EQ(m_player->getBeans(), 2000 + 250);
    EXPECT_EQ(m_progress->stageInfo().lastWin.serial, 2);
    EXPECT_EQ(m_player->getPlayerInfo().creditedWin, 2);
}

TEST_F(StageWinTest, AKillBetweenTheTwoWritesIsPaidAtTheNextStartOnce) {
    // The stage progress is written, then the game dies before the player record is.
    ASSERT_EQ(m_progress->recordWin(4, 1, 10300, false, 1, 1), 75);
    m_player->subHearts(1);
    const int hearts = m_player->getHearts().hearts;
    m_events.clear();
    m_player.reset();
    m_progress.reset();
    m_log.clear();
    restart();
    EXPECT_EQ(m_player->getBeans(), 2000 + 75);
    EXPECT_EQ(m_player->getHearts().hearts, hearts + 1);
    EXPECT_TRUE(m_log.contains("were not added"));
    EXPECT_EQ(m_events, (std::vector<std::string>{"recovery_heart"}));
    restart();
    restart();
    EXPECT_EQ(m_player->getBeans(), 2000 + 75) << "paid once, whatever the starts";
}

TEST_F(StageWinTest, APlayerRecordBackFromItsBackupIsPaidTheLastWinAFreshOneIsNot) {
    m_player->addGolds(1);  // a save before the win: the backup then is the record just before it
    win(4, 95);
    // The player file is lost: its backup, from before the win, lacks the win's beans.
    std::filesystem::remove(m_store->files().pathOf("pNormalLayer"));
    restart();
    EXPECT_EQ(m_player->getBeans(), 2000 + 75);
    // Both gone: a fresh record starts from the defaults and is paid for no earlier win.
    std::filesystem::remove(m_store->files().pathOf("pNormalLayer"));
    std::filesystem::remove(m_store->files().backupPathOf("pNormalLayer"));
    restart();
    EXPECT_EQ(m_player->getBeans(), 2000);
    EXPECT_EQ(m_player->getPlayerInfo().creditedWin, 1);
}

TEST_F(StageWinTest, ARecordThatFellBackToAnOlderCopyNeverHidesANewWin) {
    // The player record was paid for win 5; the stage progress came back from a copy that only knew
    // win 2. The next win must still pay.
    m_store->put("StageInfo", StageProgress{1, {}, {}, {}, StageWinEntry{2, 9, 1, 10000, 75, 0}}.toRecord());
    PlayerInfo paid;
    paid.creditedWin = 5;
    m_store->put("pNormalLayer", paid.toRecord());
    restart();
    EXPECT_EQ(win(7, 95).reward, 75);
    EXPECT_EQ(m_player->getBeans(), 2000 + 75);
    EXPECT_EQ(m_progress->stageInfo().lastWin.serial, 6);
}

TEST_F(StageWinTest, BossStagesAddTheBonusOfTheMovesLeftFromTheTablesOwnMoveLimit) {
    StageRecord boss = classicStage(10);
    boss.level.gameMode = "plovenda_boss";
    boss.level.numberOfTurns = 18;
    const StageWinResult r = rateStageWin(boss, collected(92), 9, stageWinRules(nullptr, boss));
    EXPECT_EQ(r.percent, 200);
    EXPECT_EQ(r.score, 10000);
    EXPECT_EQ(r.stars, 3);
    EXPECT_EQ(bossPercent(100, 1, 18), 111);
    EXPECT_EQ(bossPercent(100, 0, 18), 100);
    EXPECT_EQ(bossPercent(100, 3, 0), 100) << "no move limit, no bonus";
}

}  // namespace
