/*
 * Answers the timeline's requests with nodes for the stage's top layer or with changes to the
 * board's pieces. The create and get calls hand their effect back without placing it;
 * addChildToParentByXY puts it on the top layer, while a count badge hangs on its piece and moves
 * with it. Layer and board are looked up on each call, so a request that comes after either is
 * gone is dropped.
 */
#include "StageTimeLineEffects.h"

#include "AddCountAni.h"
#include "AddNumberLayer.h"
#include "BoardPieceSprite.h"
#include "CatepillarLayer.h"
#include "TestComboAnimation.h"
#include "engine/Log.h"
#include "engine/Sprite.h"

StageTimeLineEffects::StageTimeLineEffects(const engine::Node::Ptr& topLayer, engine::Vec2 offset,
                                           std::shared_ptr<TopEffectPool> pool)
    : m_topLayer(topLayer), m_offset(offset), m_pool(std::move(pool)) {}

ChessBoxBoard* StageTimeLineEffects::board() const {
    return m_board.lock().get();  // the board's owner keeps it; one call never outlives it
}

void StageTimeLineEffects::addChildToParentByXY(float x, float y, const std::shared_ptr<engine::Node>& node, int z) {
    if (!node) return;
    engine::Node::Ptr top = m_topLayer.lock();
    if (!top) {
        engine::logWarning("StageTimeLineEffects: the stage's top layer is gone; an effect is not shown");
        return;
    }
    if (node->getParent()) {
        engine::logWarning("StageTimeLineEffects: an effect placed while still shown elsewhere; moved");
        node->removeFromParent(false);
    }
    // A board point (100, 40) with an offset of (10, 20) lands at (110, 60).
    node->setPosition(x + m_offset.x, y + m_offset.y);
    top->addChild(node, z);
}

std::shared_ptr<engine::Node> StageTimeLineEffects::createSpriteWithFrame(const std::string& frame) {
    return engine::Sprite::createWithFrameName(frame);
}

std::shared_ptr<engine::Node> StageTimeLineEffects::pieceNode(int cell) {
    ChessBoxBoard* b = board();
    // No board, an index off the board and a cell without a piece all give null, so setCountBadge
    // needs a single test.
    if (!b || !CellArray::isCell(cell)) return nullptr;
    const auto& item = b->model().cb_cgArray[cell].item;
    return item ? BoardPieceSprite::nodeOf(item->cg_Sprite) : nullptr;
}

std::shared_ptr<TimeLineEffect> StageTimeLineEffects::getTopEffect(std::weak_ptr<AnimationManager> timeline, bool flag) {
    // A pool given at construction wins; otherwise the shared one is asked for at each call and
    // not stored.
    const std::shared_ptr<TopEffectPool> pool = m_pool ? m_pool : TopEffectPool::getInstance();
    return pool->getTopEffect(TopEffectArgs{std::move(timeline), flag});
}

std::shared_ptr<TimeLineEffect> StageTimeLineEffects::createComboAnimation(std::weak_ptr<AnimationManager> timeline) {
    auto combo = std::make_shared<TestComboAnimation>(std::move(timeline));
    combo->createLayer();
    return combo;
}

std::shared_ptr<TimeLineEffect> StageTimeLineEffects::createAddCountAni(int number) {
    auto popup = std::make_shared<AddCountAni>(number);
    popup->node();
    return popup;
}

std::shared_ptr<TimeLineEffect> StageTimeLineEffects::createCatepillarLayer(int family,
                                                                           std::weak_ptr<AnimationManager> timeline) {
    CatepillarArgs args;
    args.aManager = std::move(timeline);
    std::shared_ptr<CatepillarLayer> layer;
    if (family == 1) {
        layer = std::make_shared<CatepillarLayer>(args);
    } else if (family == 2) {
        layer = std::make_shared<CatepillarLayer2>(args);
    } else {
        engine::logWarning("StageTimeLineEffects: no egg family ", family);
        return nullptr;
    }
    // Null can therefore come back for a known family too, when its layer cannot be built.
    if (!layer->createLayer()) return nullptr;
    return layer;
}

void StageTimeLineEffects::setCountBadge(int cell, int value, int plus) {
    engine::Node::Ptr piece = pieceNode(cell);
    if (!piece) return;
    // The old badge goes first, so a piece never carries two, and a `plus` of 0 or less simply
    // removes it.
    piece->removeChildByTag(kCountBadgeTag);
    if (plus <= 0) return;
    engine::Node::Ptr badge = createCountBadge(value, plus, kCountBadgeTag);
    if (!badge) return;
    // The badge is drawn around its origin; a sprite's content starts at its bottom-left.
    const engine::Size size = piece->getContentSize();
    // On a piece of 80 by 60 the badge sits at (40, 30).
    badge->setPosition(size.width / 2.f, size.height / 2.f);
    piece->addChild(badge);
}

void StageTimeLineEffects::AddEggAnimal(int animal, int cell) {
    // Without a board the animal is dropped with no log.
    if (ChessBoxBoard* b = board()) b->model().AddEggAnimal(animal, cell);
}
