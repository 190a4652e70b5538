/*
 * Looks pictures up in the shared SpriteFrameCache and puts them on sprites. A frame name goes
 * through find, which can give null; an image file goes through imageFrame, whose result may be
 * flagged as a placeholder. Both setters fetch the frame before testing the sprite, so a null
 * sprite still costs a lookup and ends in a warning. A batch node fetches its image once, and its
 * children share or cut that frame.
 */
#include "UI.h"

#include "Logging.h"
#include "engine/Log.h"

namespace UI {

engine::Sprite::Ptr getUISprite(const std::string& frameName) {
    logLine("adaptedImgName -- " + frameName);
    return engine::Sprite::createWithFrameName(frameName);
}

void setSpriteWithFileFormPlist(const engine::Sprite::Ptr& sprite, const std::string& frameName) {
    engine::SpriteFramePtr frame = getUISpriteFrame(frameName);
    if (!sprite) {
        engine::logWarning("UI.setSpriteWithFileFormPlist: no sprite for frame ", frameName);
        return;
    }
    if (frame) {
        sprite->setSpriteFrame(frame);
    } else {
        sprite->setFrame(frameName);  // the engine's placeholder: a missing picture stays visible
    }
}

void setSpriteWithFile(const engine::Sprite::Ptr& sprite, const std::string& imageFile) {
    engine::SpriteFramePtr frame = getUIImageFrame(imageFile);
    if (!sprite || !frame || frame->placeholder) GF_trace("UI.setSpriteWithFile." + imageFile);
    if (!sprite) {
        engine::logWarning("UI.setSpriteWithFile: no sprite for image ", imageFile);
        return;
    }
    sprite->setSpriteFrame(frame);
}

engine::SpriteFramePtr getUIImageFrame(const std::string& imageFile) {
    return engine::SpriteFrameCache::instance().imageFrame(imageFile);
}

engine::SpriteFramePtr getUISpriteFrame(const std::string& frameName) {
    logLine("getUISpriteFrame -- " + frameName);
    engine::SpriteFramePtr frame = engine::SpriteFrameCache::instance().find(frameName);
    if (!frame) logLine("getUISpriteFrame -- no frame in the cache: " + frameName);
    return frame;
}

// The code is not range-checked: 0 gives "fruit_type_0.png", whether or not such a picture exists.
std::string getResFileName(int pieceCode) { return "fruit_type_" + std::to_string(pieceCode) + ".png"; }

SpriteBatchNode::Ptr SpriteBatchNode::create(const std::string& imageFile) {
    auto node = std::make_shared<SpriteBatchNode>();
    node->m_image = getUIImageFrame(imageFile);
    if (!node->m_image || node->m_image->placeholder)
        engine::logWarning("UI.getUISpriteBatchNode: no image ", imageFile, "; its sprites show the placeholder");
    return node;
}

engine::Sprite::Ptr SpriteBatchNode::addSprite(std::optional<engine::Rect> rect) {
    engine::SpriteFramePtr frame = m_image;
    // The placeholder is never cut, since the rectangle is measured in the pixels of the image
    // that is absent.
    if (rect && m_image && !m_image->placeholder) {
        // Cut a copy: m_image is shared with the node's other sprites, and changing its rect would
        // change theirs.
        auto part = std::make_shared<engine::SpriteFrame>(*m_image);
        // The part is offset by the image's own origin: with the image at (10, 20), a part at (32,
        // 0) starts at (42, 20).
        part->rect = engine::Rect(m_image->rect.minX() + rect->minX(), m_image->rect.minY() + rect->minY(),
                                  rect->size.width, rect->size.height);
        frame = part;
    }
    auto sprite = engine::Sprite::create();
    if (frame) sprite->setSpriteFrame(frame);
    addChild(sprite);
    return sprite;
}

SpriteBatchNode::Ptr getUISpriteBatchNode(const std::string& imageFile) { return SpriteBatchNode::create(imageFile); }

}  // namespace UI
