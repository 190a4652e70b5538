/*
 * Drives a stage by stepping a director's clock by hand and feeding it touches, so game time
 * passes only inside these calls. Construction, swaps and props all end in settle(), which decides
 * when the board has come to rest; idle() adds the wait a stealing stage needs before the next
 * move. Results are read back from the host's counters and the board's flags.
 */
#include "DriverGame.h"

#include "GameScreen.h"

namespace {

engine::DirectorConfig configFor(bool render) {
    engine::DirectorConfig config = GameScreen::logicOnly();
    config.render = render;
    return config;
}

bool isStealing(const StageRecord& stage) {
    return stage.level.stealType && *stage.level.stealType == Constants::RabbitStealMode;
}

}  // namespace

// The focus draws get their own stream: seed 7 gives 7 to the board and 8 to the focus.
DriverGame::DriverGame(const StageRecord& stage, std::uint64_t seed, bool render)
    : m_director(configFor(render)), m_scene(engine::Scene::create()), m_random(seed), m_focusDraws(seed + 1) {
    m_director.runWithScene(m_scene);
    m_host = std::make_unique<StageBoardHost>(stage, m_random);
    m_scene->addChild(m_host->layer());
    board().CheckChessBoxDied();
    settle();
}

DriverGame::~DriverGame() {
    // The board's timers and the scene go before the director that runs them.
    if (m_host) board().ExitChessBoxUnRegister();
    m_scene->removeAllChildren();
    m_host.reset();
}

bool DriverGame::settle() {
    FruitChessBox& b = board();
    // A quiet board must still be quiet half a second later, so a short pause between two effects
    // does not pass for rest.
    for (int i = 0; i < 600; ++i) {  // a minute of play at most
        m_director.stepSeconds(0.1);
        if (b.isIdle() && !b.getLockScreen()) {
            m_director.stepSeconds(0.5);
            if (b.isIdle() && !b.getLockScreen()) return true;
        }
        // A settled stage may never turn idle, so it is accepted as it stands, but only from the
        // 52nd pass, after at least 5.2 s.
        if (b.isSettled() && i > 50) return true;
    }
    return false;
}

bool DriverGame::idle() {
    FruitChessBox& b = board();
    // With nothing to wait for, this returns at once without moving the clock.
    if (b.isSettled() || !isStealing(b.stageInfoData) || !b.rabbitIsFlee) return true;
    // The steal timer fires every 5 s; past 5.2 s of rest it has fired once with the board idle.
    for (int i = 0; i < 52 && b.rabbitIsFlee; ++i)
        m_director.stepSeconds(0.1);
    return settle();
}

bool DriverGame::playSwap(int a, int b) {
    const double start = m_director.elapsed();
    engine::TouchDispatcher& touches = m_director.touchDispatcher();
    const engine::Vec2 pa = m_host->cellPoint(a), pb = m_host->cellPoint(b);
    touches.touchBegan(engine::Touch{1, pa, pa, pa});
    // One frame passes between press and drag, so the board can update with the finger down.
    m_director.stepFrame(1.f / 60);
    touches.touchMoved(engine::Touch{1, pb, pa, pa});
    touches.touchEnded(engine::Touch{1, pb, pb, pa});
    const bool rested = settle();
    // Includes the closing half second of rest, and is written even when the board never rested.
    m_lastTurn = m_director.elapsed() - start;
    return rested;
}

DriverGame::PropPlay DriverGame::playProp(int type, int cell, bool ok) {
    PropPlay play;
    StageBoardHost& host = *m_host;
    StagePropActions& props = host.props();
    props.enterPropMode(type);
    host.SetPropsController(false);
    if (StagePropActions::takesFocus(type)) {
        props.placeFocus(type, m_focusDraws);
        engine::TouchDispatcher& touches = m_director.touchDispatcher();
        const engine::Vec2 at = host.cellPoint(cell);
        touches.touchBegan(engine::Touch{1, at, at, at});
        touches.touchEnded(engine::Touch{1, at, at, at});
        m_director.stepFrame(1.f / 60);
        // The tap did not move the focus to the wanted cell, so the prop is refused before any
        // charge is compared and `used` stays false.
        if (host.focus != cell) {
            props.refuseProperty();
            play.aimed = false;
            play.rested = settle();
            return play;
        }
    }
    const int spent = host.propsSpent[type];
    if (ok)
        props.confirm(type, 1);
    else
        props.refuseProperty();
    play.rested = settle();
    // Compared only after settling, so a charge taken during the effect counts too: 2 before and 3
    // now means used.
    play.used = host.propsSpent[type] > spent;
    return play;
}
