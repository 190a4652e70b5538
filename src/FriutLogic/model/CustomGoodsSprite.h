// The piece record of one board cell: value, count, statuses, logical position and move path,
// with its (optional) sprite. Swaps and falls move the record between cells; it keeps its sprite.
#pragma once

#include "BoardCode.h"
#include "PieceSprite.h"

#include <memory>
#include <vector>

class BoardRandom;

/// A point of a piece's next move; isInflection marks where a fall turns diagonal.
struct MovePathPoint {
    float x = 0;
    float y = 0;
    bool isInflection = false;
};

/// The piece's animation status pair.
struct GoodsAnimStatus {
    int curr_status = 0;
    int pre_status = 0;
};

/// A logical board-layer position.
struct GoodsPosition {
    float x = 0;
    float y = 0;
};

/// The animated fruit class that getFiutByValue makes for a value (presentation builds it).
enum class FruitAnimationKind {
    FriuteApple,
    FriuteOrange,
    FriuteGrape,
    FriuteStrawberry,
    FriuteLemon,
    FriuteBlueberry,
    IceBang
};

/// The animated class of a value: dirty fruits use their clean kind, anything not a fruit IceBang.
FruitAnimationKind fruitAnimationKindForValue(int value);

/// One piece record.
class CustomGoodsSprite {
public:
    int cg_value = 0;
    int cg_prevalue = 0;
    int cg_count = 1;
    int cg_move_status = WAIT_STATUS;
    GoodsAnimStatus cg_anim_status;
    GoodsPosition cg_position;
    std::vector<MovePathPoint> cg_movePath;
    int pre_landtype = 0;
    std::shared_ptr<PieceSprite> cg_Sprite;

    /// Fills the record: value 0 draws a plain fruit 1–6 from `random`; count 1, empty path, the
    /// animation statuses of the value; makes the sprite through `sprites` when there is none yet
    /// (else re-skins it and drops its count badge) and places it at (x, y).
    void initData(int value, float x, float y, int status, int ground, BoardRandom& random,
                  PieceSpriteFactory* sprites = nullptr);

    /// Current value.
    int getValue() const { return cg_value; }
    /// Writes the value and re-skins the sprite; cg_prevalue stays.
    void setValue(int value);
    /// cg_prevalue takes the current value, then the value changes; no re-skin.
    void setOnlyValue(int value);
    /// The value before the last setOnlyValue (or the one given to initData).
    int getPreValue() const { return cg_prevalue; }
    /// Re-skins the sprite to a value's frame; cg_value stays (selected picture: value + 24).
    void setFruitUI(int value);
    /// Writes the value, removes every child of the sprite (the badge) and re-skins.
    void setColorfulValue(int value);

    /// The logical position (the sprite does not follow).
    const GoodsPosition& getPosition() const { return cg_position; }
    /// Sets the logical position only.
    void setPosition(float x, float y) { cg_position = {x, y}; }

    /// Units the piece yields when harvested.
    int getGoodsCount() const { return cg_count; }
    /// Writes the count.
    void setGoodsCount(int count) { cg_count = count; }

    /// Shows or hides the piece.
    void setCustomGoodsVisible(bool visible);
    /// Whether the piece is shown (its sprite's visibility when it has one).
    bool getCustomGoodsVisible() const;

    /// Writes the status and re-skins the sprite to its value's frame.
    void setGoodsMoveStatus(int status);
    /// The status.
    int getGoodsMoveStatus() const { return cg_move_status; }

    /// pre_status takes curr_status, curr_status the new one.
    void setGoodsAnimStatus(int status);
    /// curr_status.
    int getGoodsAnimStatus() const { return cg_anim_status.curr_status; }
    /// pre_status.
    int getGoodsAnimPreStatus() const { return cg_anim_status.pre_status; }

    /// Records the ground the piece last stood on.
    void setPreCustomForLand(int ground) { pre_landtype = ground; }
    /// The ground the piece last stood on.
    int getPreCustomForLand() const { return pre_landtype; }

    /// Appends a copy of the point to the move path.
    void addMovePath(const MovePathPoint& point) { cg_movePath.push_back(point); }
    /// The move path.
    const std::vector<MovePathPoint>& getMovePath() const { return cg_movePath; }
    /// Moves the position to the path's last point (if any) and empties the path.
    void cleanMovePath();

    /// A copy of the record's data that shares the sprite (snapshots of the board).
    CustomGoodsSprite dataCopy() const { return *this; }

private:
    void reskin(int value);
    bool m_visible = true;  // mirrors the sprite, and stands in for it when there is none
};
