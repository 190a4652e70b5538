// A board piece's picture: an engine sprite on the board layer, seen by the piece record through
// the model's PieceSprite calls. The engine side reaches the node itself (moves, badges, tags).
#pragma once

#include <memory>
#include <string>

#include "PieceSprite.h"
#include "engine/Sprite.h"

class BoardPieceSprite final : public PieceSprite {
public:
    /// A sprite showing the frame, not yet on any layer.
    explicit BoardPieceSprite(const std::string& frame);

    void setFrame(const std::string& frame) override;
    void setPosition(float x, float y) override;
    void setVisible(bool visible) override;
    bool isVisible() const override;
    void removeChildByTag(int tag) override;
    void removeAllChildren() override;

    /// The engine sprite.
    const engine::Sprite::Ptr& node() const { return m_sprite; }
    /// The engine node of a piece's sprite (null for none or one of another kind).
    static engine::Node::Ptr nodeOf(const std::shared_ptr<PieceSprite>& sprite);

private:
    engine::Sprite::Ptr m_sprite;
};
