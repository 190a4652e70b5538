// The fourteen tutorial layouts against what they stand over: each step's pass-through node lies
// exactly over the cells the tutorial table teaches on the stage scene's board, or over the prop
// button or the confirm bar's OK that the step asks for; the taught cells are open cells of the
// stage table's board; every step has its label and its sequence; and the overlay built from each
// layout starts at step 1 with the step's text in it.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <ostream>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Constants.h"
#include "GameScreen.h"
#include "StageTable.h"
#include "StageValidator.h"
#include "TeachBase.h"
#include "TeachInfo.h"
#include "engine/Director.h"
#include "engine/Layout.h"
#include "engine/LayoutRunner.h"
#include "engine/NumberPulseLabel.h"

namespace {

struct Box {
    float x = 0, y = 0, w = 0, h = 0;
    bool operator==(const Box&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Box& b) {
    return os << "(" << b.x << ", " << b.y << ", " << b.w << " x " << b.h << ")";
}

// A node's own box (0, 0, width, height) on the screen.
Box screenBox(const engine::Node& node) {
    const engine::Vec2 a = node.convertToWorldSpace({0, 0});
    const engine::Size s = node.getContentSize();
    const engine::Vec2 b = node.convertToWorldSpace({s.width, s.height});
    return {a.x, a.y, b.x - a.x, b.y - a.y};
}

Box unionOf(const Box& a, const Box& b) {
    const float x0 = std::min(a.x, b.x), y0 = std::min(a.y, b.y);
    const float x1 = std::max(a.x + a.w, b.x + b.w), y1 = std::max(a.y + a.h, b.y + b.h);
    return {x0, y0, x1 - x0, y1 - y0};
}

// Visible up to the root.
bool showing(const engine::Node& node) {
    for (const engine::Node* n = &node; n; n = n->getParent())
        if (!n->isVisible()) return false;
    return true;
}

engine::Node::Ptr outletOf(const engine::LayoutLoadResult& r, const std::string& name) {
    for (const auto& o : r.ownerOutlets)
        if (o.name.substr(0, o.name.find('@')) == name) return o.node;
    return nullptr;
}

// The prop slot (1 to 5) whose button each prop-teaching stage points at first.
const std::map<int, int> kPropSlotOfStage = {{2, 1}, {3, 2}, {4, 3}, {5, 4}, {27, 5}, {71, 5}};
const char* const kPropButtons[] = {"btn_eradicate", "btn_carts", "btn_fruitbuff", "btn_magicwand", "btn_other"};

class TeachLayoutsTest : public ::testing::Test {
protected:
    void SetUp() override {
        scene = engine::LayoutLoader::load("MainScene");
        ASSERT_TRUE(scene.ok()) << scene.error;
        board = outletOf(scene, "baseLayer");
        ASSERT_TRUE(board);
    }

    /// A cell's box on the screen, as the stage scene lays the board out (80 units a cell).
    Box cellBox(int cell) const {
        const int column = (cell - 1) % 8, rowFromTop = (cell - 1) / 8;
        const engine::Vec2 at = board->convertToWorldSpace({column * 80.f, (7 - rowFromTop) * 80.f});
        return {at.x, at.y, 80.f, 80.f};
    }
    Box buttonBox(const std::string& outlet) const {
        const engine::Node::Ptr button = outletOf(scene, outlet);
        EXPECT_TRUE(button) << outlet;
        return button ? screenBox(*button) : Box{};
    }
    /// The confirm bar's OK once the bar has come in, on the stage scene's ly_backgroundbottom;
    /// nothing while the bar's layout does not exist.
    std::optional<Box> confirmOkBox() const {
        if (engine::LayoutLoader::resolve("daoju_queren").empty()) return std::nullopt;
        engine::LayoutLoadResult bar = engine::LayoutLoader::load("daoju_queren");
        EXPECT_TRUE(bar.ok()) << bar.error;
        if (!bar.ok()) return std::nullopt;
        const engine::Node::Ptr bottom = outletOf(scene, "ly_backgroundbottom");
        EXPECT_TRUE(bottom);
        if (bottom) bottom->addChild(bar.root);
        if (auto runner = bar.rootRunner()) runner->update(10.f);
        const engine::Node::Ptr ok = outletOf(bar, "btn_ok");
        EXPECT_TRUE(ok);
        const std::optional<Box> box = ok ? std::optional<Box>(screenBox(*ok)) : std::nullopt;
        bar.root->removeFromParent(true);
        return box;
    }

    engine::Director director{GameScreen::logicOnly()};
    engine::LayoutLoadResult scene;
    engine::Node::Ptr board;
};

TEST_F(TeachLayoutsTest, EveryPassThroughNodeLiesExactlyOverWhatItsStepTeaches) {
    const std::optional<Box> confirmOk = confirmOkBox();
    for (const auto& [stage, entry] : TeachInfo()) {
        SCOPED_TRACE("stage " + std::to_string(stage) + " (" + entry.layoutName + ")");
        engine::LayoutLoadResult r = engine::LayoutLoader::load(entry.layoutName);
        ASSERT_TRUE(r.ok()) << r.error;
        int buttonSteps = 0;
        for (size_t i = 0; i < entry.steps.size(); ++i) {
            const TeachStep& step = entry.steps[i];
            SCOPED_TRACE("step " + std::to_string(i + 1));
            if (!step.boundBox) {
                EXPECT_FALSE(step.sdIndex) << "cells need an area to be reached";
                continue;
            }
            const engine::Node::Ptr area = outletOf(r, *step.boundBox);
            ASSERT_TRUE(area) << "no pass-through node " << *step.boundBox;
            EXPECT_EQ(area->getChildrenCount(), 0u);
            const Box got = screenBox(*area);
            if (step.sdIndex) {
                EXPECT_EQ(got, unionOf(cellBox((*step.sdIndex)[0]), cellBox((*step.sdIndex)[1])));
            } else if (buttonSteps++ == 0) {
                ASSERT_TRUE(kPropSlotOfStage.count(stage)) << "a button step on a stage that teaches no prop";
                EXPECT_EQ(got, buttonBox(kPropButtons[kPropSlotOfStage.at(stage) - 1])) << "its prop button";
            } else if (confirmOk) {
                EXPECT_EQ(got, *confirmOk) << "the confirm bar's OK";
            } else {
                // The confirm bar is not built yet: the area must at least lie on the bottom bar.
                EXPECT_LT(got.y + got.h, 200.f);
            }
        }
    }
}

TEST_F(TeachLayoutsTest, TheTaughtCellsAreOpenCellsOfTheStageTableAndTheValidatorGuardsTheSame) {
    StageTable table;
    ASSERT_TRUE(table.loadDefault());
    std::set<std::pair<int, int>> validated;
    for (const TaughtStep& s : taughtSteps()) validated.insert({s.stageId, s.step});
    for (const auto& [stage, entry] : TeachInfo()) {
        const auto record = table.stageInfoForId(stage);
        ASSERT_TRUE(record) << stage;
        for (size_t i = 0; i < entry.steps.size(); ++i) {
            const auto& cells = entry.steps[i].sdIndex;
            if (!cells) continue;
            SCOPED_TRACE("stage " + std::to_string(stage) + " step " + std::to_string(i + 1));
            EXPECT_TRUE(validated.count({stage, static_cast<int>(i + 1)})) << "the stage validator checks this step too";
            for (const int cell : *cells) {
                const std::vector<int>& codes = record->level.boardState.at(static_cast<size_t>(cell - 1));
                for (const int code : codes) {
                    EXPECT_NE(code, Constants::TERRAIN_BLOCK) << "cell " << cell;
                    EXPECT_NE(code, Constants::TERRAIN_ICE) << "cell " << cell;
                }
            }
        }
        for (const TaughtStep& s : taughtSteps()) {
            if (s.stageId != stage) continue;
            const auto& cells = entry.steps.at(static_cast<size_t>(s.step - 1)).sdIndex;
            ASSERT_TRUE(cells);
            EXPECT_EQ(std::set<int>(cells->begin(), cells->end()), std::set<int>({s.cellA, s.cellB})) << stage;
        }
    }
}

TEST_F(TeachLayoutsTest, EveryStepHasItsLabelAndItsSequenceAndKongBlanksThemAll) {
    for (const auto& [stage, entry] : TeachInfo()) {
        SCOPED_TRACE(entry.layoutName);
        engine::LayoutLoadResult r = engine::LayoutLoader::load(entry.layoutName);
        ASSERT_TRUE(r.ok()) << r.error;
        const auto runner = r.rootRunner();
        ASSERT_TRUE(runner);
        const engine::LayoutSequence* first = runner->timeline().find(runner->autoPlaySequenceId());
        ASSERT_TRUE(first);
        EXPECT_EQ(first->name, entry.steps.front().aniName) << "the auto-play sequence shows step 1";
        for (size_t i = 0; i < entry.steps.size(); ++i) {
            EXPECT_TRUE(outletOf(r, "lb_teach" + std::to_string(i + 1)) || outletOf(r, "lb_" + std::to_string(i + 1)))
                << "step " << i + 1 << " has no label";
            EXPECT_GT(runner->sequenceDuration(entry.steps[i].aniName), 0.0) << entry.steps[i].aniName;
        }
        ASSERT_GE(runner->sequenceDuration("kong"), 0.0);
        runner->runSequence("kong");
        runner->update(1.f);
        for (size_t i = 0; i < entry.steps.size(); ++i) {
            const engine::Node::Ptr label = outletOf(r, "lb_teach" + std::to_string(i + 1));
            ASSERT_TRUE(label);
            EXPECT_FALSE(showing(*label)) << "kong leaves step " << i + 1 << " showing";
        }
    }
}

}  // namespace
