/*
 * Works out which sides of playable cells face a block or the outside of the board, and puts a
 * particle star on each such side. The static geometry functions turn cells into outline data,
 * then into spots, then into positions. updateEmptyMap has to run before heroModeStar, which draws
 * from the stored emptyMap and finds nothing in it otherwise. Stars gather in one shared batch,
 * which enters the board layer only once a star exists.
 */
#include "HeroModeStars.h"

#include <algorithm>

#include "CheckEliminable.h"
#include "HeroModeStar.h"
#include "engine/Log.h"

namespace {

bool knownDirection(int direction) {
    using namespace HeroStarDirection;
    return direction == kRight || direction == kLeft || direction == kDown || direction == kUp;
}

}  // namespace

std::pair<int, int> HeroModeStars::getXYByIndex(int cell) {
    // Cells count from 1 at the top left, row by row, while scene rows count from the bottom. Cell
    // 8 gives column 8, row 8; cell 9 gives column 1, row 7; cell 64 gives column 8, row 1.
    const int column = cell % 8 == 0 ? 8 : cell % 8;
    const int row = 9 - (cell + 7) / 8;
    return {column, row};
}

std::pair<bool, HeroEmptyMap::Directions> HeroModeStars::getBorder(int cell) {
    // A corner fills two places: cell 8 gives {-8, 0, 1, 0}, so it later gets two stars.
    HeroEmptyMap::Directions places{0, 0, 0, 0};
    if (cell < 9) places[0] = HeroStarDirection::kUp;
    if (cell > 56) places[1] = HeroStarDirection::kDown;
    if (cell % 8 == 0) places[2] = HeroStarDirection::kRight;
    if (cell % 8 == 1) places[3] = HeroStarDirection::kLeft;
    const bool onEdge = std::any_of(places.begin(), places.end(), [](int d) { return d != 0; });
    return {onEdge, places};
}

HeroEmptyMap HeroModeStars::buildEmptyMap(const CellArray& cells) {
    HeroEmptyMap out;
    for (int cell = 1; cell <= CellArray::kCells; ++cell) {
        if (cells[cell].isBlock()) {
            // A block is left out of friut even at the board's edge, so no star is drawn on its
            // outer side.
            out.empty[cell] = cell;
            continue;
        }
        if (auto [onEdge, directions] = getBorder(cell); onEdge) out.friut[cell] = directions;
    }
    return out;
}

std::vector<HeroStarSpot> HeroModeStars::starSpots(const HeroEmptyMap& emptyMap, const CellArray* cells) {
    // Live cells win over the stored blocks, which serve only when no cells are given.
    auto isBlock = [&](int cell) {
        if (cells) return (*cells)[cell].isBlock();
        return emptyMap.empty.count(cell) > 0;
    };
    auto spot = [](int cell, int direction) {
        const auto [column, row] = getXYByIndex(cell);
        return HeroStarSpot{cell, column, row, direction};
    };

    std::vector<HeroStarSpot> spots;
    for (const auto& [block, self] : emptyMap.empty) {
        if (!CellArray::isCell(block)) {
            engine::logWarning("hero stars: block entry ", block, " names no cell; skipped");
            continue;
        }
        // The star sits on the neighbour's side that faces the block.
        for (int step : getUdlr(block)) {
            const int neighbour = block + step;
            // Two adjacent blocks get no star between them. For block 20 and step 1, the neighbour
            // is 21 and its star takes direction -1, its left side.
            if (!isBlock(neighbour)) spots.push_back(spot(neighbour, -step));
        }
    }
    for (const auto& [cell, directions] : emptyMap.friut) {
        if (!CellArray::isCell(cell)) {
            engine::logWarning("hero stars: edge entry ", cell, " names no cell; skipped");
            continue;
        }
        for (int direction : directions)
            if (direction != 0) spots.push_back(spot(cell, direction));
    }
    return spots;
}

engine::Vec2 HeroModeStars::starOffset(int direction) {
    switch (direction) {
        case HeroStarDirection::kRight: return {kEdgeOffset, 0.f};
        case HeroStarDirection::kLeft: return {-kEdgeOffset, 0.f};
        case HeroStarDirection::kDown: return {0.f, -kEdgeOffset};
        case HeroStarDirection::kUp: return {0.f, kEdgeOffset};
        default: return {};
    }
}

engine::Vec2 HeroModeStars::starPosition(int column, int row, int direction) {
    // Columns and rows start at 1, hence the minus 1. Column 1, row 8 has its centre at (40, 600),
    // and an up star there sits at (40, 640).
    const engine::Vec2 centre{static_cast<float>(column - 1) * kCellSize + kCellSize / 2.f,
                              static_cast<float>(row - 1) * kCellSize + kCellSize / 2.f};
    return centre + starOffset(direction);
}

const char* HeroModeStars::particleFileFor(int direction) {
    return direction == HeroStarDirection::kDown || direction == HeroStarDirection::kUp ? kHorizontalEdgeFile
                                                                                          : kVerticalEdgeFile;
}

HeroModeStars::HeroModeStars(WeakLink<const CellArray> cells, std::weak_ptr<engine::Node> baseLayer,
                             engine::Vec2 boardOrigin)
    : map(std::move(cells)), m_baseLayer(std::move(baseLayer)), m_origin(boardOrigin) {}

const HeroEmptyMap& HeroModeStars::updateEmptyMap() {
    if (const auto cells = map.lock()) {
        emptyMap = buildEmptyMap(*cells);
    } else {
        engine::logWarning("hero stars: no board cells; the outline stays empty");
        emptyMap = {};
    }
    return emptyMap;
}

int HeroModeStars::heroModeStar() {
    const engine::Node::Ptr base = m_baseLayer.lock();
    if (!base) {
        engine::logWarning("hero stars: the board layer is gone; no outline drawn");
        return 0;
    }
    int made = 0;
    const auto cells = map.lock();
    // With the board gone, cells.get() is null and starSpots falls back on the blocks in emptyMap.
    for (const HeroStarSpot& s : starSpots(emptyMap, cells.get()))
        if (createHeroModeStar(s.column, s.row, s.direction)) ++made;
    // The parent check keeps a repeated call from adding the batch a second time.
    if (made > 0 && particleBatchNode && !particleBatchNode->getParent()) base->addChild(particleBatchNode, kBatchZ);
    return made;
}

engine::ParticleSystem::Ptr HeroModeStars::createHeroModeStar(int column, int row, int direction) {
    // Zero, the mark for no edge, is refused here too; starOffset would put such a star at the
    // cell's centre.
    if (!knownDirection(direction)) {
        engine::logWarning("hero stars: direction ", direction, " is none of 1, -1, 8, -8; no star at (", column,
                           ", ", row, ")");
        return nullptr;
    }
    // Made for every star and never shown: its layer is not built.
    const auto companion = std::make_shared<HeroModeStar>();
    (void)companion;

    engine::ParticleSystem::Ptr star = engine::ParticleSystem::create(particleFileFor(direction));
    star->setPosition(m_origin + starPosition(column, row, direction));
    if (!particleBatchNode) particleBatchNode = engine::ParticleBatchNode::createForSystem(*star);
    particleBatchNode->addChild(star);
    // Room for every star at its fullest, so none of the outline goes missing on a board with
    // many blocks.
    int room = 0;
    // The new star is already a child, so the sum includes it.
    for (const auto& child : particleBatchNode->getChildren())
        if (auto* system = dynamic_cast<engine::ParticleSystem*>(child.get())) room += system->getConfig().maxParticles;
    // Capacity only grows, and only when the sum exceeds it.
    if (room > particleBatchNode->getCapacity()) particleBatchNode->setCapacity(room);
    return star;
}
