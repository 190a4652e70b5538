/*
 * Runs a stage's board without a display and answers its callbacks by counting. The constructor
 * builds the layers, then the board with this host as its listener and counter, and last the prop
 * flows that refer to that board. Banners are not drawn: hero mode only waits, and the finish goes
 * straight on to the win.
 */
#include "StageBoardHost.h"

#include "engine/Director.h"

namespace {

std::vector<ItemTargetPos> slotPositions(const StageRecord& stage) {
    // Target slots along the top of the screen, the boar at the right on a boss stage.
    std::vector<ItemTargetPos> out;
    // Advances only for rows that are kept: amounts 10, 0 and 5 give slots at x 120 and 250, with
    // no gap for the empty row.
    int slot = 0;
    for (const ItemTarget& row : stage.level.itemTargets) {
        if (row.amount == 0) continue;
        out.push_back({row.type, {120.f + 130.f * static_cast<float>(slot++), 1020.f}});
    }
    if (stage.level.gameMode == Constants::FarmBossMode) out.push_back({Constants::WildBoar, {520.f, 1000.f}});
    return out;
}

}  // namespace

StageBoardHost::StageBoardHost(const StageRecord& stage, BoardRandom& random, WeakLink<TeachDataPlayer> teach) {
    m_root = engine::Layer::create();
    m_root->setContentSize({640, 1136});
    m_base = engine::Layer::create();
    m_base->setPosition(kBoardOrigin);
    m_root->addChild(m_base);
    m_top = engine::Layer::create();
    m_root->addChild(m_top, 5);

    StageBoardConfig config(random);
    config.stage = stage;
    config.topLayer = m_top;
    // The host is held by no shared_ptr: the board's links to it read null once its anchor goes.
    config.listener = WeakLink<FruitChessBoxListener>(*this, m_alive);
    config.counter = WeakLink<ChessBoxStage>(*this, m_alive);
    config.targets = slotPositions(stage);
    config.teach = std::move(teach);
    m_board = std::make_unique<StageBoard>(config);
    // One layer serves as both parents, which gives the board and its animations the same origin.
    m_board->place(m_base, m_base);
    m_props = std::make_unique<StagePropActions>(*m_board->fruitChessBox(), *m_board->chessBoxAnimObj(), *this);
}

StageBoardHost::~StageBoardHost() = default;

engine::Vec2 StageBoardHost::cellPoint(int cell) const {
    const GoodsPosition at = m_board->fruitChessBox()->getXYWithIndex(cell);
    // With the root at the origin, a cell centre at (40, 40) on the board gives (40, 288).
    return m_base->convertToWorldSpace({at.x, at.y});
}

void StageBoardHost::heroModeStart(std::function<void()> func) {
    // Counted even when there is no function to continue with.
    ++heroStarts;
    if (!func) return;
    if (engine::Director* director = engine::Director::current())
        director->scheduler().scheduleOnce(std::move(func), kHeroBannerTime, std::weak_ptr<const void>(m_alive));
}

void StageBoardHost::GameFinishTips(FruitChessBox& board) {
    ++finishBanners;
    board.GameWin();
}

int StageBoardHost::updateItemTargetForBoss(int kind, int count) {
    // A kind seen for the first time starts from 0. The whole count is returned as taken.
    landedUnits[kind] += count;
    return count;
}
