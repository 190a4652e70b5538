// Whole turns on the real stack: a stage of the game's table with a fixed seed, swaps made by
// synthetic touches through the touch dispatcher, the real animation layer, layouts and pools, on
// the stepped headless clock. At every match check the board's pictures must match its records.
#include <gtest/gtest.h>

#include <sstream>
#include <utility>

#include "BoardPieceSprite.h"
#include "GameScreen.h"
#include "OffscreenWindow.h"
#include "FriuteEliminate.h"
#include "StageBoardHost.h"
#include "StageTable.h"
#include "engine/Director.h"

namespace {


// Every swap of two neighbours that makes a line, in cell order.
std::vector<std::pair<int, int>> matchingSwaps(const FruitChessBox& board) {
    std::vector<std::pair<int, int>> out;
    FriuteEliminate finder;
    auto movable = [&](int c) {
        const BoardCell& cell = board.cb_cgArray[c];
        if (cell.isBlock()) return false;
        const int s = cell.item->getGoodsMoveStatus();
        return s != UNABLE_MOVE_STATUS && s != FREEZE_STATUS && s != CLEAR_STATUS;
    };
    for (int c = 1; c <= 64; ++c) {
        for (int d : {c + 1, c + 8}) {
            if (d > 64 || (d == c + 1 && c % 8 == 0) || !movable(c) || !movable(d)) continue;
            CellArray copy = board.cb_cgArray.deepCopy();
            std::swap(copy[c].item, copy[d].item);
            if (finder.check(copy).first) out.emplace_back(c, d);
        }
    }
    return out;
}

// Every visible sprite on the board layer stands for a live record of its tag's cell and shows
// that record's picture. Two pictures lag behind by design: the selected piece shows its selected
// picture until the swap is charged, and at the check right after a swap the two swapped pieces
// still show their form from before the swap (dirt and lawn turn it when the move is charged).
std::string pictureFaults(FruitChessBox& board, bool firstCheck = false) {
    std::ostringstream faults;
    for (const engine::Node::Ptr& child : board.getLayer()->getChildren()) {
        auto sprite = std::dynamic_pointer_cast<engine::Sprite>(child);
        if (!sprite || !sprite->isVisible()) continue;
        const int tag = sprite->getTag();
        if (tag < 1 || tag > 64) {
            faults << "a visible sprite has tag " << tag << "; ";
            continue;
        }
        const CustomGoodsSprite& piece = *board.cb_cgArray[tag].item;
        if (BoardPieceSprite::nodeOf(piece.cg_Sprite) != child)
            faults << "cell " << tag << " sprite is not its record's; ";
        if (piece.getGoodsMoveStatus() == CLEAR_STATUS) faults << "cell " << tag << " shows a removed piece; ";
        const std::string want = BoardCode::frameName(piece.getValue());
        auto shows = [&](int v) { return sprite->isFrameDisplayed(BoardCode::frameName(v)); };
        const bool swapped = firstCheck && (tag == board.destItemIndex || tag == board.cb_currentSelectitemIndex);
        const bool lagging = (swapped && (shows(piece.getPreValue()) || shows(piece.getPreValue() + 24) ||
                                          shows(piece.getValue() + 24))) ||
                             (tag == board.cb_preCurrentSelectitemIndex && shows(piece.getValue() + 24));
        if (!sprite->isFrameDisplayed(want) && !lagging)
            faults << "cell " << tag << " shows " << (sprite->getSpriteFrame() ? sprite->getSpriteFrame()->name : "?")
                   << " for value " << piece.getValue() << "; ";
    }
    return faults.str();
}

struct Play {
    explicit Play(int stageId, std::uint64_t seed) : director(GameScreen::logicOnly()), random(seed) {
        EXPECT_TRUE(table.loadDefault());
        auto record = table.stageInfoForId(stageId);
        EXPECT_TRUE(record) << stageId;
        scene = engine::Scene::create();
        director.runWithScene(scene);
        host = std::make_unique<StageBoardHost>(*record, random);
        scene->addChild(host->layer());
        host->board().setMatchCheckObserver([this](FruitChessBox& b, bool first) {
            ++checks;
            const std::string f = pictureFaults(b, first);
            if (!f.empty()) faults += "check " + std::to_string(checks) + ": " + f + "\n";
        });
        host->board().CheckChessBoxDied();
        settle();
    }
    bool settle(double limit = 30) {
        for (double t = 0; t < limit; t += 0.1) {
            director.stepSeconds(0.1);
            FruitChessBox& b = host->board();
            if (b.isIdle() && !b.getLockScreen()) {
                director.stepSeconds(0.5);  // flights and last effects land
                if (b.isIdle() && !b.getLockScreen()) return true;
            }
        }
        return false;
    }
    void touchSwap(int a, int b) {
        engine::TouchDispatcher& touches = director.touchDispatcher();
        const engine::Vec2 pa = host->cellPoint(a), pb = host->cellPoint(b);
        touches.touchBegan(engine::Touch{1, pa, pa, pa});
        director.stepFrame(1.f / 60);
        touches.touchMoved(engine::Touch{1, pb, pa, pa});
        touches.touchEnded(engine::Touch{1, pb, pb, pa});
    }

    engine::Director director;
    PcgBoardRandom random;
    StageTable table;
    std::shared_ptr<engine::Scene> scene;
    std::unique_ptr<StageBoardHost> host;
    int checks = 0;
    std::string faults;
};

TEST(TurnPlay, SwapsByTouchPlayWholeTurnsAndPicturesFollowTheRecords) {
    for (int stageId : {1, 7, 16, 33, 48, 75, 101, 138, 160}) {
        Play play(stageId, 11);
        for (int turn = 0; turn < 4 && !play.host->board().isSettled(); ++turn) {
            const auto swaps = matchingSwaps(play.host->board());
            if (swaps.empty()) break;
            const int before = play.host->board().cb_remainNumberOfTurns;
            play.touchSwap(swaps.front().first, swaps.front().second);
            ASSERT_TRUE(play.settle()) << "stage " << stageId << " turn " << turn << " never came to rest";
            if (play.host->board().isSettled()) break;
            EXPECT_EQ(play.host->board().cb_remainNumberOfTurns, before - 1) << "stage " << stageId;
            EXPECT_EQ(play.host->movesShown, before - 1);
            EXPECT_TRUE(play.host->propsEnabled);
        }
        EXPECT_GT(play.checks, 0) << "stage " << stageId;
        EXPECT_EQ(play.faults, "") << "stage " << stageId;
    }
}

// Every stage of the game's table, a few turns each: every turn comes to rest and every check sees
// the board's pictures match its records (pails, eggs, ice, flowers, dirt, lawn, the pig, bosses).
TEST(TurnPlay, EveryStageOfTheTablePlaysAFewTurns) {
    StageTable table;
    ASSERT_TRUE(table.loadDefault());
    // The sanitizer build runs ten times slower: it plays every tenth stage, the plain build all.
    const int stride = test_support::addressSanitized() ? 10 : 1;
    for (int stageId = 1; stageId <= table.getStageTotalCount(); stageId += stride) {
        Play play(stageId, 17);
        for (int turn = 0; turn < 3 && !play.host->board().isSettled(); ++turn) {
            const auto swaps = matchingSwaps(play.host->board());
            if (swaps.empty()) break;
            play.touchSwap(swaps.back().first, swaps.back().second);
            ASSERT_TRUE(play.settle()) << "stage " << stageId << " turn " << turn << " never came to rest";
        }
        EXPECT_EQ(play.faults, "") << "stage " << stageId;
    }
}

TEST(TurnPlay, ASwapWithoutALineByTouchCostsNothing) {
    Play play(1, 5);
    FruitChessBox& board = play.host->board();
    const auto swaps = matchingSwaps(board);
    for (int c = 1; c < 64; ++c) {
        if (c % 8 == 0 || board.cb_cgArray[c].isBlock() || board.cb_cgArray[c + 1].isBlock()) continue;
        if (std::find(swaps.begin(), swaps.end(), std::make_pair(c, c + 1)) != swaps.end()) continue;
        const int a = board.cb_cgArray[c].item->getValue(), b = board.cb_cgArray[c + 1].item->getValue();
        const int moves = board.cb_remainNumberOfTurns;
        play.touchSwap(c, c + 1);
        ASSERT_TRUE(play.settle());
        EXPECT_EQ(board.cb_remainNumberOfTurns, moves);
        EXPECT_EQ(board.cb_cgArray[c].item->getValue(), a);
        EXPECT_EQ(board.cb_cgArray[c + 1].item->getValue(), b);
        EXPECT_EQ(pictureFaults(board), "");
        return;
    }
    FAIL() << "no swap without a line on stage 1";
}

TEST(TurnPlay, HeroModeFliesItsHeroesAfterEveryTurnAndTheBoardComesToRest) {
    Play play(1, 9);
    FruitChessBox& board = play.host->board();
    // The targets are met before the next move: its turn end starts hero mode.
    for (const ItemTarget& need : board.stageInfoData.level.itemTargets)
        board.cb_HadGetItemTargets[need.type].amount = need.amount;
    for (int turn = 0; turn < 2; ++turn) {
        const auto swaps = matchingSwaps(board);
        ASSERT_FALSE(swaps.empty());
        play.touchSwap(swaps.front().first, swaps.front().second);
        ASSERT_TRUE(play.settle()) << "turn " << turn << " of hero mode never came to rest";
        EXPECT_EQ(play.host->heroStarts, 1) << "hero mode starts once";
        EXPECT_TRUE(board.cb_isEnterHeroMode);
        EXPECT_TRUE(play.host->propsEnabled);
        EXPECT_EQ(play.host->wins + play.host->losses, 0);
    }
    EXPECT_EQ(play.faults, "");
}

TEST(TurnPlay, LeavingAStageMidCascadeIsClean) {
    auto play = std::make_unique<Play>(16, 3);
    const auto swaps = matchingSwaps(play->host->board());
    ASSERT_FALSE(swaps.empty());
    play->touchSwap(swaps.front().first, swaps.front().second);
    play->director.stepSeconds(0.45);
    play->scene->removeAllChildren();
    play->host.reset();
    play->director.stepSeconds(5);  // nothing of the old board may fire (AddressSanitizer watches)
    SUCCEED();
}

}  // namespace
