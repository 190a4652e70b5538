/*
 * Finds pictures by name in the engine's sprite frame cache and puts them on sprites, logging
 * lookups and misses along the way. Frames of a sheet and whole image files take separate paths,
 * and both setters leave a null sprite with a warning.
 */
#include "UI.h"

#include "Logging.h"

namespace UI {

engine::Sprite::Ptr getUISprite(const std::string& frameName) {
    logLine("adaptedImgName -- " + frameName);
    return engine::Sprite::createWithFrameName(frameName);
}

void setSpriteWithFileFormPlist(const engine::Sprite::Ptr& sprite, const std::string& frameName) {
    // Looked up before the sprite check, so a missing frame is logged even when there is no
    // sprite.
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
    // A placeholder frame is traced but still shown below; only a null sprite ends the call.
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

// The code isn't range-checked: 3 gives "fruit_type_3.png", and -1 gives "fruit_type_-1.png".
std::string getResFileName(int pieceCode) { return "fruit_type_" + std::to_string(pieceCode) + ".png"; }

}  // namespace UI
