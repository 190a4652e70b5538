// Sprites and frames by name, and the image name of a piece code. Every picture that code changes
// at run time goes through here. Nothing here loads a sheet: asked-for frames must be in the cache.
#pragma once

#include <string>

#include "engine/Sprite.h"
#include "engine/SpriteFrameCache.h"

namespace UI {

/// A new sprite showing a cached frame (the engine's placeholder when the cache lacks it).
engine::Sprite::Ptr getUISprite(const std::string& frameName);
/// Makes the sprite show a cached frame (the placeholder when the cache lacks it).
void setSpriteWithFileFormPlist(const engine::Sprite::Ptr& sprite, const std::string& frameName);
/// Makes the sprite show a whole image file.
void setSpriteWithFile(const engine::Sprite::Ptr& sprite, const std::string& imageFile);
/// A frame covering a whole image file (the placeholder when it is missing).
engine::SpriteFramePtr getUIImageFrame(const std::string& imageFile);
/// The cached frame of that name, or null (logged).
engine::SpriteFramePtr getUISpriteFrame(const std::string& frameName);
/// The image name of a piece code: "fruit_type_<code>.png".
std::string getResFileName(int pieceCode);

}  // namespace UI
