// One stage played through the game's real turn driver — the stage layer's board, animation layer,
// layouts, pools and effect timeline on a stepped headless clock, with a stage scene that only
// records (StageBoardHost). `plovenda-harness play` runs it; the differential and certificate tests
// run the same code against the simulator.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "BoardRandom.h"
#include "StageBoardHost.h"
#include "StageRecord.h"
#include "engine/Director.h"

class DriverGame {
public:
    /// Builds the stage on a headless director (drawing on when `render`), seeded with `seed`,
    /// runs the start's possible-move check and lets the board come to rest.
    DriverGame(const StageRecord& stage, std::uint64_t seed, bool render = false);
    ~DriverGame();
    DriverGame(const DriverGame&) = delete;
    DriverGame& operator=(const DriverGame&) = delete;

    FruitChessBox& board() { return m_host->board(); }
    const StageBoardHost& host() const { return *m_host; }
    engine::Director& director() { return m_director; }

    /// Steps the clock until the board rests (idle and unlocked for half a second) or the stage
    /// is settled; false when it never does within a minute of game time.
    bool settle();
    /// The board waits for the player: on a stealing stage the clock runs until the pig has had
    /// its chance (its 5 s timer has fired with the board idle) or sits, then the board rests
    /// again. BoardSimulator::idle stands for the same wait.
    bool idle();
    /// The player's swap by touch (press on `a`, drag onto `b`), then the board comes to rest.
    /// False when it never rests.
    bool playSwap(int a, int b);
    /// Game seconds from the last swap's touch until the board rested again.
    double lastTurnSeconds() const { return m_lastTurn; }

    /// What a prop did.
    struct PropPlay {
        bool aimed = true;   ///< the cell took the prop's aim (false: the prop was put back at once)
        bool used = false;   ///< a charge was taken: the prop acted
        bool rested = true;  ///< the board came to rest after it
    };
    /// A prop as the stage plays it (StagePropActions): the press puts the board in the prop's
    /// mode, the confirm bar's random focus is drawn (from a stream of its own, so the board's
    /// refills stay as they were), a tap moves it to `cell` for the shovel, the cart and the wand,
    /// then OK (`ok`) confirms or No refuses; then the board comes to rest.
    PropPlay playProp(int type, int cell, bool ok);

    /// Whether the stage has been settled.
    bool settled() { return board().isSettled(); }
    bool won() const { return m_host->wins > 0; }
    bool lost() const { return m_host->losses > 0; }

private:
    engine::Director m_director;
    std::shared_ptr<engine::Scene> m_scene;
    PcgBoardRandom m_random;
    PcgBoardRandom m_focusDraws;
    std::unique_ptr<StageBoardHost> m_host;
    double m_lastTurn = 0;
};
