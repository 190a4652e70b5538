// The hero-mode outline: particle stars along every edge between a playable cell and either the
// outside of the board or a block cell. The geometry (which cell edges get a star and where each
// star sits) is plain data, apart from the drawing, so it can be checked without a scene.
#pragma once

#include <array>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "BoardCell.h"
#include "WeakLink.h"
#include "engine/Node.h"
#include "engine/ParticleSystem.h"
#include "engine/Types.h"

/// Star directions, as cell-index steps: the side of the cell the star sits on.
namespace HeroStarDirection {
inline constexpr int kRight = 1;
inline constexpr int kLeft = -1;
inline constexpr int kDown = 8;
inline constexpr int kUp = -8;
}  // namespace HeroStarDirection

/// The outline data of a board.
struct HeroEmptyMap {
    /// Outward directions of an edge cell in four fixed places: [0] -8 (top edge), [1] 8 (bottom
    /// edge), [2] 1 (right edge), [3] -1 (left edge); 0 where the cell has no such edge.
    using Directions = std::array<int, 4>;

    /// Every playable cell on the edge of the board, with its outward directions.
    std::map<int, Directions> friut;
    /// Every block cell, mapped to itself.
    std::map<int, int> empty;
};

/// One star: the cell it belongs to, that cell's scene column and row, and its side.
struct HeroStarSpot {
    int cell = 0;
    int column = 0;
    int row = 0;
    int direction = 0;
    bool operator==(const HeroStarSpot&) const = default;
};

class HeroModeStars {
public:
    /// Edge of a cell in scene units.
    static constexpr float kCellSize = 80.f;
    /// Distance from a cell's centre to the middle of its edge.
    static constexpr float kEdgeOffset = 40.f;
    /// Particle file of the stars on a top or bottom edge, and on a left or right edge.
    static constexpr const char* kHorizontalEdgeFile = "xingxingfei.plist";
    static constexpr const char* kVerticalEdgeFile = "xingxingfei2.plist";

    // --- geometry --------------------------------------------------------------------------------
    /// The scene's (column, row) of a cell: column 1..8 from the left, row 1..8 from the bottom.
    static std::pair<int, int> getXYByIndex(int cell);
    /// Whether a cell lies on the board's edge, and its outward directions in their fixed places.
    static std::pair<bool, HeroEmptyMap::Directions> getBorder(int cell);
    /// The outline data of the cells: playable edge cells and block cells.
    static HeroEmptyMap buildEmptyMap(const CellArray& cells);
    /// Every star of the outline: first the sides facing each block, then the board's edges. A
    /// neighbour of a block is tested on `cells`; without cells, on the blocks of `emptyMap`.
    static std::vector<HeroStarSpot> starSpots(const HeroEmptyMap& emptyMap, const CellArray* cells);
    /// Offset of a star from its cell's centre (zero for an unknown direction).
    static engine::Vec2 starOffset(int direction);
    /// Where a star sits in the board's space (origin at the board's bottom-left corner).
    static engine::Vec2 starPosition(int column, int row, int direction);
    /// The particle file of a star in that direction.
    static const char* particleFileFor(int direction);

    // --- drawing ---------------------------------------------------------------------------------
    /// Stars for the board cells `map` (shared with the board; null once the board is gone) drawn
    /// into `baseLayer`, whose point `boardOrigin` is the board's bottom-left corner.
    HeroModeStars(WeakLink<const CellArray> map, std::weak_ptr<engine::Node> baseLayer, engine::Vec2 boardOrigin = {});

    /// Rebuilds emptyMap from the board's cells (an empty outline without cells).
    const HeroEmptyMap& updateEmptyMap();
    /// Draws the whole outline of emptyMap; the batch joins baseLayer at z -2 once a star exists.
    /// Answers the number of stars made.
    int heroModeStar();
    /// One star at a cell's side; the first star makes the batch that every star joins.
    engine::ParticleSystem::Ptr createHeroModeStar(int column, int row, int direction);

    /// Depth of the stars' batch in baseLayer: under the board's pieces.
    static constexpr int kBatchZ = -2;

    WeakLink<const CellArray> map;
    HeroEmptyMap emptyMap;
    engine::ParticleBatchNode::Ptr particleBatchNode;

private:
    std::weak_ptr<engine::Node> m_baseLayer;
    engine::Vec2 m_origin;
};
