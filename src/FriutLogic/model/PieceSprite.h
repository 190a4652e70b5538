// What the piece record needs of its picture on the board layer. The presentation side implements
// it over an engine sprite; the model and its tests run without any (a piece may have no sprite).
#pragma once

#include <memory>
#include <string>

/// A piece's sprite on the board layer.
class PieceSprite {
public:
    virtual ~PieceSprite() = default;
    /// Shows the sheet frame of that name ("fruit_type_3.png").
    virtual void setFrame(const std::string& frame) = 0;
    /// Places the sprite at a board-layer point.
    virtual void setPosition(float x, float y) = 0;
    /// Shows or hides the sprite.
    virtual void setVisible(bool visible) = 0;
    /// Whether the sprite is shown.
    virtual bool isVisible() const = 0;
    /// Removes the child with that tag (the count badge is 1243), if there is one.
    virtual void removeChildByTag(int tag) = 0;
    /// Removes every child (badges included).
    virtual void removeAllChildren() = 0;
};

/// Makes piece sprites from sheet frames.
class PieceSpriteFactory {
public:
    virtual ~PieceSpriteFactory() = default;
    /// A new sprite showing that frame, not yet on any layer.
    virtual std::shared_ptr<PieceSprite> createPieceSprite(const std::string& frame) = 0;
};
