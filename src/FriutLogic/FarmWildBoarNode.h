// The wild boar of a boss stage, beside the board: three looks by remaining health and a hurt form
// of each, which returns to the look the stage asked for when it ends.
#pragma once

#include <optional>
#include <string>

#include "ScreenLayer.h"
#include "engine/Sprite.h"

class FarmWildBoarNode : public ScreenLayer {
public:
    std::string layoutName() const override { return "boss"; }

    /// Remembers `look` (none when not given) and runs the sequence. A look alone changes the boar's
    /// look; a hurt sequence ("boss_4".."boss_6") with the current look returns to it when it ends.
    void PlayWildBoarAnim(const std::string& sequence, std::optional<std::string> look = std::nullopt);
    /// Layout callback at the end of a hurt sequence: runs the remembered look, if any.
    void hitcallback();

    const LayoutOwnerInfo& layoutOwnerInfo() const override;

    /// The boar's picture; its width places the hit effect.
    engine::Sprite::Ptr node_boss;
    /// The stage adds the hit effect here.
    engine::Node::Ptr ly_boss;
    /// The look a hurt sequence returns to.
    std::optional<std::string> currentStatus;
};
