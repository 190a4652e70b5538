// Sprites and frames by name, and the image name of a piece code. Every picture that code changes
// at run time goes through here. Nothing here loads a sheet: asked-for frames must be in the cache.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "engine/Node.h"
#include "engine/Sprite.h"
#include "engine/SpriteFrameCache.h"

namespace UI {

/// A node for many sprites cut from one image file. The renderer draws its children as it draws any
/// others (it batches by texture itself); the node keeps the image, and its sprites show parts of it.
class SpriteBatchNode : public engine::Node {
public:
    using Ptr = std::shared_ptr<SpriteBatchNode>;
    /// The node of an image file (the placeholder's picture, logged, when the file is missing).
    static Ptr create(const std::string& imageFile);
    /// The frame covering the whole image.
    const engine::SpriteFramePtr& image() const { return m_image; }
    /// A new child sprite showing the part `rect` of the image (in its pixels, y down); the whole
    /// image without a rectangle.
    engine::Sprite::Ptr addSprite(std::optional<engine::Rect> rect = std::nullopt);

private:
    engine::SpriteFramePtr m_image;
};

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
/// A batch node for an image file (nothing in the game uses one).
SpriteBatchNode::Ptr getUISpriteBatchNode(const std::string& imageFile);

}  // namespace UI
