/*
 * Passes each picture call straight to the one engine sprite made in the constructor, and lets
 * engine code get from a PieceSprite back to that sprite's node.
 */
#include "BoardPieceSprite.h"

BoardPieceSprite::BoardPieceSprite(const std::string& frame) : m_sprite(engine::Sprite::createWithFrameName(frame)) {}

void BoardPieceSprite::setFrame(const std::string& frame) { m_sprite->setFrame(frame); }

void BoardPieceSprite::setPosition(float x, float y) { m_sprite->setPosition(x, y); }

void BoardPieceSprite::setVisible(bool visible) { m_sprite->setVisible(visible); }

bool BoardPieceSprite::isVisible() const { return m_sprite->isVisible(); }

void BoardPieceSprite::removeChildByTag(int tag) { m_sprite->removeChildByTag(tag); }

void BoardPieceSprite::removeAllChildren() { m_sprite->removeAllChildren(); }

engine::Node::Ptr BoardPieceSprite::nodeOf(const std::shared_ptr<PieceSprite>& sprite) {
    // The cast gives null for an empty pointer as well as for another kind of sprite, so one test
    // covers both.
    auto* piece = dynamic_cast<BoardPieceSprite*>(sprite.get());
    return piece ? engine::Node::Ptr(piece->node()) : nullptr;
}
