// Stages played through real touches on the running game, the way the binary runs with
// `--stage N --seed S`: the stage opens on the first frame and the frames are stepped exactly as a
// headless run steps them. Every touch is recorded, so that with PLOVENDA_STAGE_SCRIPT_DIR set a run
// is written out as a touch script (<dir>/<name>.json), the game time by which it is over
// (<dir>/<name>.end) and its options (<dir>/<name>.args), and the end-to-end tests replay the very
// run on the binary.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "FruitChessBox.h"
#include "StageSceneSupport.h"
#include "TeachBase.h"
#include "engine/Audio.h"
#include "engine/Random.h"
#include "engine/TouchDispatcher.h"

namespace stagescript {

using stagescene::kDt;

class ScriptedStageTest : public stagescene::StageSceneTest {
protected:
    void SetUp() override {
        StageSceneTest::SetUp();
        director.setFrameHooks([this](float) { deliver(m_frame + 1); }, nullptr);
    }
    void TearDown() override {
        director.setFrameHooks({}, {});
        StageSceneTest::TearDown();
    }

    /// The game as the binary starts it with `--seed seed` (no stage yet); a game already running is
    /// ended first, so a second call is a restart on the same data folder.
    void startAsTheBinary(uint64_t seed) {
        m_stage.reset();
        m_app.reset();
        // A new run: its script starts at its own first frame.
        m_events.clear();
        m_frame = 0;
        m_seed = seed;
        // The binary seeds the engine's own source from --seed before the game starts.
        engine::randomSource().setSeed(seed);
        start(seed);
    }
    /// The game as the binary starts it with `--stage stageId --bonus bonus --seed seed`.
    void startAsTheBinary(int stageId, int bonus, uint64_t seed) {
        startAsTheBinary(seed);
        m_args = "--stage " + std::to_string(stageId) + " --bonus " + std::to_string(bonus) + " --seed " +
                 std::to_string(seed);
        m_app->director().scheduler().scheduleOnce([stageId, bonus] { StageLauncher::startStage(stageId, bonus); }, 0.f,
                                                   std::weak_ptr<const void>(m_app));
        step();
        m_stage = G_testStage();
        ASSERT_TRUE(m_stage);
        ASSERT_TRUE(m_stage->fruitChessBox);
        waitForTheBanner();
    }

    /// Opens a stage in the running game, as the map's stage-start popup does; the next play.
    void playAgain(int stageId) {
        StageLauncher::startStage(stageId, 0);
        step();
        m_stage = G_testStage();
        ASSERT_TRUE(m_stage);
        waitForTheBanner();
    }

    /// The player waits for the intro banner, which takes every touch while it plays.
    void waitForTheBanner() {
        for (int i = 0; i < 600 && stagescene::introBannerShown(*m_stage); ++i) step();
        ASSERT_FALSE(stagescene::introBannerShown(*m_stage));
    }

    void step() {
        director.stepFrame(kDt);
        ++m_frame;
        if (afterStep) afterStep();
    }
    void stepSeconds(float s) {
        for (int i = 0; i < static_cast<int>(s / kDt + 0.5f); ++i) step();
    }

    /// Steps until the board waits for the player (or the stage is settled); false on a minute of play.
    bool settle() {
        FruitChessBox& board = *m_stage->fruitChessBox;
        for (int i = 0; i < 3600; ++i) {
            step();
            if (board.isSettled()) return true;
            if (board.isIdle() && !board.getLockScreen()) {
                for (int k = 0; k < 20; ++k) step();
                if (board.isIdle() && !board.getLockScreen()) return true;
            }
        }
        return false;
    }

    /// The world point of a cell's centre.
    engine::Vec2 cellPoint(int cell) const {
        const auto [column, row] = TestStage::getXYByIndex(cell);
        return m_stage->baseLayer->convertToWorldSpace({(column - 1) * 80.f + 40.f, (row - 1) * 80.f + 40.f});
    }
    /// The world point of a node's middle.
    static engine::Vec2 middleOf(const engine::Node& node) {
        const engine::Size s = node.getContentSize();
        return node.convertToWorldSpace({s.width / 2.f, s.height / 2.f});
    }

    /// A drag from cell a onto cell b: down, move and up on three frames in a row.
    void drag(int a, int b) {
        const engine::Vec2 pa = cellPoint(a), pb = cellPoint(b);
        m_events.push_back({m_frame + 1, "down", pa});
        m_events.push_back({m_frame + 2, "move", pb});
        m_events.push_back({m_frame + 3, "up", pb});
        for (int i = 0; i < 3; ++i) step();
    }
    /// A tap at a world point: down and up on two frames in a row.
    void tap(engine::Vec2 at) {
        m_events.push_back({m_frame + 1, "down", at});
        m_events.push_back({m_frame + 2, "up", at});
        for (int i = 0; i < 2; ++i) step();
    }

    /// The tutorial overlay the record holds now (null: none).
    std::shared_ptr<TeachBase> tutorialOverlay() const {
        return std::dynamic_pointer_cast<TeachBase>(m_app->teachDataPlayer()->teachObj());
    }

    /// Plays the running stage's tutorial to its end as a player follows the hand: a drag step
    /// drags its first taught cell onto the second, a step with an area taps the middle of it (the
    /// taught cell, the prop button or the confirm bar's OK), a step without one taps the middle of
    /// the board. Every move comes from the tutorial table and the overlay's own areas. Before each
    /// move the player waits for the board to be free and for what the step points at to come in.
    /// Answers the last step the tutorial reached; a step that does not move it on fails the test.
    int playTutorial() {
        int reached = 0;
        while (const std::shared_ptr<TeachBase> overlay = tutorialOverlay()) {
            for (int i = 0; i < 900 && tutorialOverlay() == overlay && m_stage->fruitChessBox->getLockScreen(); ++i)
                step();
            stepSeconds(1.f);
            // The end of a prop's cascade may have finished it meanwhile.
            if (tutorialOverlay() != overlay) break;
            const int at = overlay->getCurTeachStep();
            reached = std::max(reached, at);
            const TeachStep& taught = overlay->inf.at(static_cast<size_t>(at - 1));
            if (taught.isMove.value_or(false) && taught.sdIndex) {
                drag((*taught.sdIndex)[0], (*taught.sdIndex)[1]);
            } else if (const engine::Node::Ptr area = taught.boundBox ? overlay->outlet(*taught.boundBox) : nullptr) {
                tap(middleOf(*area));
            } else {
                EXPECT_FALSE(taught.boundBox) << "the layout lacks " << *taught.boundBox;
                tap(middleOf(*m_stage->fruitChessBox->getLayer()));
            }
            // The board moves a taught swap's step on at the end of its turn.
            for (int i = 0; i < 900 && tutorialOverlay() == overlay && overlay->getCurTeachStep() == at; ++i) step();
            if (tutorialOverlay() == overlay && overlay->getCurTeachStep() == at) {
                ADD_FAILURE() << "stage " << m_stage->stageId << ": step " << at << " (" << taught.aniName
                              << ") did not move the tutorial on\n" << logTail();
                return reached;
            }
            if (tutorialOverlay() == overlay) reached = std::max(reached, overlay->getCurTeachStep());
        }
        return reached;
    }

    /// Writes the touches, the end time and the command line of the run when the end-to-end test
    /// asks for them. `args` replaces the options the run was started with.
    void writeScript(const std::string& name, int endFrame, const std::string& args = {}) const {
        const char* dir = std::getenv("PLOVENDA_STAGE_SCRIPT_DIR");
        if (!dir || !*dir) return;
        nlohmann::json events = nlohmann::json::array();
        for (const Event& e : m_events) {
            // Half a frame early: the event reaches the frame it was made on, never the one before.
            events.push_back({{"t", (e.frame - 0.5) * kDt}, {"type", e.type}, {"x", e.pos.x}, {"y", e.pos.y}});
        }
        std::ofstream(std::string(dir) + "/" + name + ".json") << nlohmann::json{{"events", events}}.dump(1) << "\n";
        std::ofstream(std::string(dir) + "/" + name + ".end") << endFrame * kDt << "\n";
        std::ofstream(std::string(dir) + "/" + name + ".args")
            << (args.empty() ? m_args : args) << "\n";
    }

    /// Copies the run's data folder as it stands to <dir>/<name>.data, the saves a binary run starts
    /// from, when the end-to-end test asks for the runs.
    void writeDataFolder(const std::string& name) const {
        const char* dir = std::getenv("PLOVENDA_STAGE_SCRIPT_DIR");
        if (!dir || !*dir) return;
        const std::filesystem::path to = std::filesystem::path(dir) / (name + ".data");
        std::filesystem::remove_all(to);
        std::filesystem::copy(m_dir, to, std::filesystem::copy_options::recursive);
    }

    /// Every sound the run has played or loaded so far names a file of the game's assets, as a
    /// real audio device looks it up (the null backend plays whatever name it is given). Answers
    /// the names.
    std::set<std::string> expectEverySoundResolves() const {
        const engine::SoundResolver resolve = engine::soundsFromAssets();
        std::set<std::string> names;
        for (const engine::AudioCall& call : audio->calls())
            if (!call.name.empty()) names.insert(call.name);
        EXPECT_FALSE(names.empty()) << "the run played no sound at all";
        for (const std::string& name : names)
            EXPECT_FALSE(resolve(name).empty()) << "no such sound: " << name;
        return names;
    }

    /// The last log lines, for a run that went wrong.
    std::string logTail() const {
        const auto texts = log.texts();
        std::string out;
        for (size_t i = texts.size() > 30 ? texts.size() - 30 : 0; i < texts.size(); ++i) out += texts[i] + "\n";
        return out;
    }

    struct Event {
        int frame;
        std::string type;
        engine::Vec2 pos;
    };

    std::shared_ptr<TestStage> m_stage;
    /// Runs after every stepped frame (a test that looks at each frame).
    std::function<void()> afterStep;
    std::vector<Event> m_events;
    int m_frame = 0;
    uint64_t m_seed = 0;
    std::string m_args;

private:
    void deliver(int frame) {
        engine::TouchDispatcher& touches = director.touchDispatcher();
        for (const Event& e : m_events) {
            if (e.frame != frame) continue;
            if (e.type == "down") {
                m_touch = engine::Touch{0, e.pos, e.pos, e.pos};
                touches.touchBegan(m_touch);
            } else {
                m_touch.previous = m_touch.location;
                m_touch.location = e.pos;
                if (e.type == "move")
                    touches.touchMoved(m_touch);
                else
                    touches.touchEnded(m_touch);
            }
        }
    }

    engine::Touch m_touch;
};

}  // namespace stagescript
