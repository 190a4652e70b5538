// The two moves of the resolution that do not come from lines: the colour bomb's blast and the hero
// bonus of hero mode.
#include <algorithm>

#include "ATC.h"
#include "EliminateAnimation.h"
#include "HeroFly.h"
#include "HeroModeBoom.h"
#include "NineBoom.h"
#include "SoundUtils.h"
#include "engine/Actions.h"
#include "engine/Director.h"
#include "engine/Log.h"

// Uses the schedulers given to setSchedulers, or the default ones when none were given. Queued
// entries hold m_alive only weakly: cancelPending replaces that token, so earlier entries expire
// while later ones carry the new token.
void EliminateAnimation::later(float delay, std::function<void()> fn) {
    const Schedulers timers = m_timers ? *m_timers : schedulers();
    if (engine::Scheduler* scheduler = timers.scheduler()) {
        // Owned by the resolution: a stage left mid-bonus drops the pending heroes and blasts.
        scheduler->scheduleOnce(std::move(fn), delay, std::weak_ptr<const void>(m_alive));
    } else {
        engine::logWarning("effects: no scheduler; a delayed effect is dropped");
    }
}

// The host hears the outcome at once, before any delayed blast appears, and its answer becomes the
// return value; without a host the result only says whether lists were found. The lists are locals
// passed by address, so the pointer is good for the length of the call.
bool EliminateAnimation::boom9Round(int bombCell) {
    std::vector<int> visited;
    std::optional<EliminateLists> lists = m_logic.boom9Lists(bombCell, &visited);
    if (!lists) {
        const EliminateLists none;
        return m_host ? m_host->DropCallbackFunctionByEliminate(false, &none) : false;
    }
    CommonUtils::playEffect(CommonUtils::ef_bomb_broken, ATC::BOMBBORKEN_VOLUME);
    for (std::size_t k = 0; k < visited.size(); ++k) {
        const int cell = visited[k];
        // k + 1 makes even the first blast wait one step: three visited cells go off after 1, 2
        // and 3 delays.
        later(static_cast<float>(k + 1) * ATC::BOOM_PARTICAL_DELAY_TIME, [this, cell] {
            auto blast = std::make_shared<NineBoom>();
            if (engine::Node::Ptr node = blast->createLayer()) addChildToParent(cell, node, 2);
        });
    }
    return m_host ? m_host->DropCallbackFunctionByEliminate(true, &*lists) : true;
}

void EliminateAnimation::createHeroModeaniAndPlayer(std::function<void()> done) {
    BoardModel* board = m_logic.tmpFruitChessBox;
    // The counts grow at once in the data (heroBonus); the heroes only show where they land.
    const std::vector<int> landed = board ? m_logic.heroBonus() : std::vector<int>{};
    // A null board also ends here, so the code below uses board without a test.
    if (landed.empty()) {
        if (done) done();
        return;
    }
    const int n = static_cast<int>(landed.size());
    float winWidth = 640.f;
    if (engine::Director* director = engine::Director::current()) winWidth = director->getWinSize().width;
    // Shared because the callbacks outlive this call. With 3 heroes the counter goes 3, 2, 1, 0,
    // and whichever bounce ends last runs done.
    auto remaining = std::make_shared<int>(n);
    auto finish = std::make_shared<std::function<void()>>(std::move(done));

    for (int i = 1; i <= n; ++i) {
        board->lockScreen(true);
        const int cell = landed[static_cast<std::size_t>(i - 1)];
        later(static_cast<float>(i - 1) * 0.1f, [this, board, cell, winWidth, remaining, finish] {
            // Eight cells a row, counted from 1: cell 12 is column 4 and its hero starts on the
            // right, cell 13 is column 5 and starts on the left. For a width of 640 the starts are
            // x = 720 and x = -80.
            const int column = (cell - 1) % 8 + 1;
            const float x0 = column <= 4 ? winWidth + 80.f : 640.f - winWidth - 80.f;
            const float y0 = static_cast<float>(board->lookRandom().nextInt(0, 8) * 80);
            const GoodsPosition to = centreOf(cell);
            // Flight, burst and bounce report back outside the scheduler, where the token given in
            // later does not help, so each callback tests this weak copy first.
            std::weak_ptr<int> alive = m_alive;
            auto arrive = [this, alive, cell, remaining, finish] {
                if (!alive.lock()) return;
                auto burst = [this, alive, cell, remaining, finish] {
                    if (!alive.lock()) return;
                    std::shared_ptr<engine::Node> piece = m_effects ? m_effects->pieceNode(cell) : nullptr;
                    auto afterBounce = [this, alive, cell, remaining, finish] {
                        if (!alive.lock()) return;
                        addAnimation(cell);
                        if (--*remaining == 0 && *finish) (*finish)();
                    };
                    // Without a piece the bounce is skipped, but its end must still run or the
                    // counter would never reach 0 and done would not be called. The fallbacks to
                    // burst and arrive below keep the chain whole for the same reason.
                    if (!piece) {
                        afterBounce();
                        return;
                    }
                    using namespace engine;
                    piece->runAction(Sequence::create({ScaleTo::create(0.1f, 1.15f), DelayTime::create(0.1f),
                                                       ScaleTo::create(0.2f, 1.f), CallFunc::create(afterBounce)}));
                };
                // Without a stage to show the burst on (tools), the piece bounces at once.
                // The burst is held until its layer is on the top layer, which then keeps it.
                std::shared_ptr<HeroModeBoom> boom = m_effects ? std::make_shared<HeroModeBoom>(burst) : nullptr;
                engine::Node::Ptr node = boom ? boom->createLayer() : nullptr;
                if (node)
                    addChildToParent(cell, node, 1);
                else
                    burst();
            };
            if (!m_effects) {
                arrive();
                return;
            }
            auto [flyer, flight] = HeroFly::create(x0, y0, to.x, to.y, arrive);
            if (!flyer || !flight) {
                arrive();
                return;
            }
            addChildToParentByXY(x0, y0, flyer, 2);
            flyer->runAction(flight);
        });
    }
}
