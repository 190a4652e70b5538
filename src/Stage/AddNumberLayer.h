// The count badge on a piece: a ball in the colour of the piece's kind and a small label that the
// caller fills with "+" and the number. It has no sequence and no callback; whoever owns the node
// it is added to removes it by its tag (1243 on a piece, 1244 on a water drop).
//
// The badge is drawn around its origin as a piece is: add it at the centre of what it marks (a
// fruit layout's origin, or the middle of a piece sprite's content).
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "ScreenLayer.h"
#include "engine/Node.h"
#include "engine/Sprite.h"

class AddNumberLayer : public ScreenLayer {
public:
    /// A badge for the piece code (none, or a code outside 1–6: the badge shows nothing).
    explicit AddNumberLayer(std::optional<int> fruitType_ = std::nullopt) : fruitType(fruitType_) {}

    std::string layoutName() const override { return "addNumberLayer"; }
    void initUI() override;
    /// The ball takes the frame of the kind; any other kind hides the badge.
    void setAddNum();

    /// The ball frame of a kind (1–6), empty for any other.
    static std::string ballFrame(int fruitType);

    const LayoutOwnerInfo& layoutOwnerInfo() const override;

    std::optional<int> fruitType;
    engine::Sprite::Ptr sp_qiu;
    engine::Node::Ptr lb_count;  ///< any label kind
};

/// A badge for `fruitType` reading "+" and `number`, tagged `tag`, ready to add to a piece sprite or
/// a node (null, logged, when its layout does not load).
engine::Node::Ptr createCountBadge(int fruitType, int number, int tag = 1243);
