// The start fill over the game's whole stage table and many seeds: no draw ever completes a line of
// three, and no fill needs its give-up fallback (the designs leave every random cell a fitting type).
#include "BoardTestSupport.h"
#include "StageTable.h"

#include <engine/Assets.h>

#include <gtest/gtest.h>

namespace {

constexpr int kSeedsPerStage = 48;

TEST(StartFillSeeds, NoStageEverStartsWithALine) {
    StageTable table;
    table.loadFromFile((engine::assets::sourceDir() / StageTable::kAssetName).string());
    ASSERT_EQ(table.getStageTotalCount(), 160) << table.lastError();
    int boards = 0;
    for (const StageRecord& record : table.records()) {
        for (int seed = 1; seed <= kSeedsPerStage; ++seed) {
            // Seeds of their own, apart from the ones the stage-board checks use.
            PcgBoardRandom random(static_cast<std::uint64_t>(record.id) * 1000003u + static_cast<std::uint64_t>(seed));
            boardtest::LogCapture log;
            BoardModel board(random);
            BoardInitArgs args;
            args.stageId = record.id;
            args.NumberOfTurns = record.level.numberOfTurns;
            board.initData(args, record);
            board.initUI();
            ++boards;
            const int lines = boardtest::countLinesOfThree(board.cb_cgArray);
            EXPECT_EQ(lines, 0) << "stage " << record.id << " seed " << seed;
            for (const auto& [level, text] : log.lines)
                EXPECT_NE(level, BoardLog::Level::Error) << "stage " << record.id << " seed " << seed << ": " << text;
            if (lines != 0) return;  // one failing board says enough
        }
    }
    EXPECT_EQ(boards, 160 * kSeedsPerStage);
}

}  // namespace
