/*
 * Builds the small "+n" badge for a fruit type: the type picks the ball picture, and the finished
 * node is handed out without its owner object.
 */
#include "AddNumberLayer.h"

#include "engine/Log.h"
#include "engine/NumberPulseLabel.h"

// The picture numbers do not follow the types: type 1 shows qiu04, type 2 shows qiu01. Other types
// give an empty name, which setAddNum takes as the sign to hide the layer.
std::string AddNumberLayer::ballFrame(int type) {
    switch (type) {
        case 1: return "qiu04.png";
        case 2: return "qiu01.png";
        case 3: return "qiu03.png";
        case 4: return "qiu06.png";
        case 5: return "qiu05.png";
        case 6: return "qiu02.png";
        default: return {};
    }
}

void AddNumberLayer::initUI() { setAddNum(); }

void AddNumberLayer::setAddNum() {
    const std::string frame = fruitType ? ballFrame(*fruitType) : std::string();
    if (frame.empty()) {
        // Dirty fruit, eggs and the rest carry no count ball.
        if (layer) layer->setVisible(false);
        return;
    }
    if (sp_qiu) sp_qiu->setFrame(frame);
}

const LayoutOwnerInfo& AddNumberLayer::layoutOwnerInfo() const {
    static const LayoutOwnerInfo info = LayoutOwnerInfo::make<AddNumberLayer>({
        {"sp_qiu", &AddNumberLayer::sp_qiu},
        {"lb_count", &AddNumberLayer::lb_count},
    });
    return info;
}

engine::Node::Ptr createCountBadge(int fruitType, int number, int tag) {
    auto badge = std::make_shared<AddNumberLayer>(fruitType);
    engine::Node::Ptr node = badge->createLayer();
    if (!node) return nullptr;
    // A missing label is only logged; the badge is still returned, without its number set.
    if (!badge->lb_count || !engine::setLabelText(badge->lb_count.get(), "+" + std::to_string(number)))
        engine::logWarning("AddNumberLayer: no label lb_count for the badge \"+", number, "\"");
    node->setTag(tag);
    // A still picture: nothing of the screen is needed once it is built, and the badge outlives it.
    node->setEventHandler(nullptr);
    return node;
}
