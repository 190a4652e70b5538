// Small helpers for board tests: a scripted random source, boards drawn as text, stage records
// made in code or read from the sample files, and recorders for the presentation calls.
#pragma once

#include "BoardCell.h"
#include "BoardLog.h"
#include "BoardModel.h"
#include "BoardPresenter.h"
#include "BoardRandom.h"
#include "BoardStageHooks.h"
#include "StageRecord.h"

#include <gtest/gtest.h>

#include <deque>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace boardtest {

/// Answers a fixed sequence; a value outside the asked range or a draw past the end fails the test.
class FixedRandom final : public BoardRandom {
public:
    FixedRandom() = default;
    FixedRandom(std::initializer_list<int> values) : m_values(values) {}
    void push(int v) { m_values.push_back(v); }
    int nextInt(int lo, int hi) override {
        m_asked.emplace_back(lo, hi);
        if (m_values.empty()) {
            ADD_FAILURE() << "FixedRandom ran out of values (asked " << lo << ".." << hi << ")";
            return lo;
        }
        int v = m_values.front();
        m_values.pop_front();
        if (v < lo || v > hi) ADD_FAILURE() << "FixedRandom value " << v << " outside " << lo << ".." << hi;
        return v;
    }
    std::size_t left() const { return m_values.size(); }
    const std::vector<std::pair<int, int>>& asked() const { return m_asked; }

private:
    std::deque<int> m_values;
    std::vector<std::pair<int, int>> m_asked;
};

/// Answers the same value (clamped into range) forever.
class ConstantRandom final : public BoardRandom {
public:
    explicit ConstantRandom(int v) : m_v(v) {}
    int nextInt(int lo, int hi) override { return m_v < lo ? lo : m_v > hi ? hi : m_v; }

private:
    int m_v;
};

/// Builds cells from 8 rows of 8 tokens, top row first. A token is a piece value ("3", "702"),
/// "." (an empty value 0 that matches nothing), "#" (block), "F" flower, "P" pail, "*" colour
/// bomb, "-" a removed piece; a trailing "i" puts the cell under ice ("3i").
inline CellArray makeCells(const std::vector<std::string>& rows) {
    CellArray cells;
    EXPECT_EQ(rows.size(), 8u) << "a board has 8 rows";
    for (std::size_t r = 0; r < rows.size() && r < 8; ++r) {
        std::istringstream in(rows[r]);
        std::string tok;
        int column = 0;
        while (in >> tok) {
            ++column;
            if (column > 8) break;
            const int cell = static_cast<int>(r) * 8 + column;
            BoardCell& c = cells[cell];
            CustomGoodsSprite& p = *c.item;
            bool iced = tok.size() > 1 && tok.back() == 'i';
            if (iced) tok.pop_back();
            if (tok == "#") {
                c.landtype[2] = Constants::TERRAIN_BLOCK;
            } else if (tok == ".") {
                p.cg_value = 0;
            } else if (tok == "F") {
                p.cg_value = Constants::GOODSTYPE_FLOWERS;
                p.cg_move_status = UNABLE_MOVE_STATUS;
            } else if (tok == "P") {
                p.cg_value = Constants::GOODSTYPE_PAIL;
                p.cg_move_status = UNABLE_MOVE_STATUS;
            } else if (tok == "*") {
                p.cg_value = Constants::colorfulFruit;
            } else if (tok == "-") {
                p.cg_value = 1;
                p.cg_move_status = CLEAR_STATUS;
            } else {
                p.cg_value = std::stoi(tok);
                if (BoardCode::isEggPiece(p.cg_value)) p.cg_move_status = WAIT_MERGER;
            }
            if (iced) {
                c.landtype[1] = Constants::TERRAIN_ICE;
                p.cg_move_status = FREEZE_STATUS;
            }
        }
        EXPECT_EQ(column, 8) << "row " << r + 1 << " needs 8 cells";
    }
    return cells;
}

/// A stage record whose start board is given as 64 code lists (missing cells are blocks).
inline StageRecord makeStage(int id, std::vector<std::vector<int>> board, std::vector<SpawnableItem> spawn,
                             std::vector<ItemTarget> targets = {{10, 1}}) {
    StageRecord r;
    r.id = id;
    r.level.gameMode = "plovenda_classic";
    r.level.numberOfTurns = 20;
    r.level.starlevel = {100, 130, 160};
    r.level.spawnableItems = std::move(spawn);
    board.resize(64, {Constants::TERRAIN_BLOCK});
    r.level.boardState = std::move(board);
    r.level.itemTargets = std::move(targets);
    return r;
}

/// Reads a sample stage file from the test data folder.
inline StageRecord loadStageFile(const std::string& name) {
    std::ifstream in(std::string(PLOVENDA_TEST_DATA) + "/stages/" + name);
    std::stringstream s;
    s << in.rdbuf();
    std::string error;
    auto record = tryStageRecordFromText(s.str(), &error);
    EXPECT_TRUE(record.has_value()) << name << ": " << error;
    return record.value_or(StageRecord{});
}

/// Stage definitions held in memory; remembers the ids asked for.
class MapStageSource final : public StageSource {
public:
    void add(const StageRecord& r) { m_records[r.id] = r; }
    std::optional<StageRecord> stageInfoForId(int id) const override {
        m_asked.push_back(id);
        auto it = m_records.find(id);
        if (it == m_records.end()) return std::nullopt;
        return it->second;
    }
    mutable std::vector<int> m_asked;

private:
    std::map<int, StageRecord> m_records;
};

/// A sprite that remembers what was done to it.
class RecordingSprite final : public PieceSprite {
public:
    explicit RecordingSprite(std::string frame_) : frame(std::move(frame_)) {}
    void setFrame(const std::string& f) override { frame = f; }
    void setPosition(float px, float py) override { x = px, y = py; }
    void setVisible(bool v) override { visible = v; }
    bool isVisible() const override { return visible; }
    void removeChildByTag(int tag) override { removedTags.push_back(tag); }
    void removeAllChildren() override { ++removeAllCount; }
    std::string frame;
    float x = 0, y = 0;
    bool visible = true;
    std::vector<int> removedTags;
    int removeAllCount = 0;
};

/// Records the presentation calls of board construction.
class RecordingPresenter final : public BoardPresenter {
public:
    std::shared_ptr<PieceSprite> createPieceSprite(const std::string& frame) override {
        auto s = std::make_shared<RecordingSprite>(frame);
        created.push_back(s);
        return s;
    }
    void addPieceToBoardLayer(const std::shared_ptr<PieceSprite>&, int cell) override { layerCells.push_back(cell); }
    void AddIceLander(int cell, float, float, bool isUpdate) override {
        iceCells.push_back(cell);
        EXPECT_FALSE(isUpdate);
    }
    void AddPailSp(int cell, int pre, int curr, float, float) override {
        pailCells.push_back(cell);
        pailStatuses.emplace_back(pre, curr);
    }
    void addAnimation(int cell, int newCount) override { badges[cell] = newCount; }

    std::vector<std::shared_ptr<RecordingSprite>> created;
    std::vector<int> layerCells, iceCells, pailCells;
    std::vector<std::pair<int, int>> pailStatuses;
    std::map<int, int> badges;
};

/// Tutorial record and pig for the start rules.
class FakeHooks final : public BoardStageHooks {
public:
    bool isTutorialPending(int id) const override { return pending.count(id) > 0; }
    void rabbitStealStart(int cell) override { stolen.push_back(cell); }
    std::set<int> pending;
    std::vector<int> stolen;
};

/// Captures board log lines while alive.
class LogCapture {
public:
    LogCapture() {
        BoardLog::setSink([this](BoardLog::Level l, const std::string& t) { lines.emplace_back(l, t); });
    }
    ~LogCapture() { BoardLog::setSink({}); }
    bool has(BoardLog::Level level, const std::string& part) const {
        for (const auto& [l, t] : lines)
            if (l == level && t.find(part) != std::string::npos) return true;
        return false;
    }
    std::vector<std::pair<BoardLog::Level, std::string>> lines;
};

/// Every line of three the rules would clear, by a plain scan independent of the match finder:
/// fruits match by kind, other pieces by value; blocks, flowers, pails and value 0 break lines.
inline int countLinesOfThree(const CellArray& cells) {
    auto key = [&](int cell) -> int {
        const BoardCell& c = cells[cell];
        int v = c.item->getValue();
        if (c.isBlock() || v == 0 || v == Constants::GOODSTYPE_FLOWERS || v == Constants::GOODSTYPE_PAIL) return 0;
        return BoardCode::isFruit(v) ? BoardCode::kindOf(v) : v;
    };
    int lines = 0;
    for (int r = 0; r < 8; ++r)
        for (int c = 1; c <= 6; ++c) {
            int a = r * 8 + c;
            if (key(a) != 0 && key(a) == key(a + 1) && key(a) == key(a + 2)) ++lines;
        }
    for (int a = 1; a <= 48; ++a)
        if (key(a) != 0 && key(a) == key(a + 8) && key(a) == key(a + 16)) ++lines;
    return lines;
}

}  // namespace boardtest
