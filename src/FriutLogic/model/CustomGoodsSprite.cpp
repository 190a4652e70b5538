/*
 * Fills and updates the record of one board piece and keeps its sprite in step when it has one.
 * Every sprite call is guarded, so a record without a sprite keeps working on its data alone.
 * Which setter is used decides whether the picture follows the value at once or stays behind until
 * a later re-skin.
 */
#include "CustomGoodsSprite.h"

#include "BoardLog.h"
#include "BoardRandom.h"

FruitAnimationKind fruitAnimationKindForValue(int value) {
    if (!BoardCode::isFruit(value))
        BoardLog::info("getFiutByValue: no fruit animation for value " + std::to_string(value));
    // Dirty codes lie six above their clean fruit, so 9 becomes 3 and gives the grape; 13 becomes
    // 7 and falls to the default.
    if (value > 6) value -= 6;
    switch (value) {
        case 1:
            return FruitAnimationKind::FriuteApple;
        case 2:
            return FruitAnimationKind::FriuteOrange;
        case 3:
            return FruitAnimationKind::FriuteGrape;
        case 4:
            return FruitAnimationKind::FriuteStrawberry;
        case 5:
            return FruitAnimationKind::FriuteLemon;
        case 6:
            return FruitAnimationKind::FriuteBlueberry;
        default:
            return FruitAnimationKind::IceBang;
    }
}

void CustomGoodsSprite::initData(int value, float x, float y, int status, int ground, BoardRandom& random,
                                 PieceSpriteFactory* sprites) {
    if (value == Constants::GOODSTYPE_RADOM) value = random.nextInt(1, 6);
    cg_value = value;
    cg_prevalue = value;

    pre_landtype = ground;
    cg_count = 1;
    cg_movePath.clear();
    cg_position = {x, y};
    cg_move_status = status;

    int anim = DEFAULT_FRUIT_ANIM_STATUS;
    if (value == Constants::GOODSTYPE_FLOWERS)
        anim = BUD_STATUS;
    else if (value == Constants::GOODSTYPE_PAIL)
        anim = EMPTY_STATUS;
    cg_anim_status = {anim, anim};

    if (!cg_Sprite) {
        if (sprites) {
            cg_Sprite = sprites->createPieceSprite(BoardCode::frameName(value));
            // A piece hidden before it had a sprite must stay hidden once the sprite exists.
            if (cg_Sprite) cg_Sprite->setVisible(m_visible);
        }
    } else {
        cg_Sprite->setFrame(BoardCode::frameName(value));
        // The count went back to 1 above, so a badge left on a reused sprite would show an old
        // number.
        cg_Sprite->removeChildByTag(COUNT_BADGE_TAG);
    }
    if (cg_Sprite) cg_Sprite->setPosition(x, y);
}

void CustomGoodsSprite::reskin(int value) {
    if (cg_Sprite) cg_Sprite->setFrame(BoardCode::frameName(value));
}

void CustomGoodsSprite::setValue(int value) {
    cg_value = value;
    reskin(value);
}

void CustomGoodsSprite::setOnlyValue(int value) {
    // Order matters: going from 3 to 9 leaves 3 as the previous value, and the sprite still shows
    // 3.
    cg_prevalue = cg_value;
    cg_value = value;
}

void CustomGoodsSprite::setFruitUI(int value) { reskin(value); }

void CustomGoodsSprite::setColorfulValue(int value) {
    cg_value = value;
    if (cg_Sprite) cg_Sprite->removeAllChildren();
    reskin(value);
}

void CustomGoodsSprite::setCustomGoodsVisible(bool visible) {
    m_visible = visible;
    if (cg_Sprite) cg_Sprite->setVisible(visible);
}

bool CustomGoodsSprite::getCustomGoodsVisible() const { return cg_Sprite ? cg_Sprite->isVisible() : m_visible; }

void CustomGoodsSprite::setGoodsMoveStatus(int status) {
    cg_move_status = status;
    // Drawn from cg_value, so a picture set through setFruitUI is replaced here.
    reskin(cg_value);
}

void CustomGoodsSprite::setGoodsAnimStatus(int status) {
    cg_anim_status.pre_status = cg_anim_status.curr_status;
    cg_anim_status.curr_status = status;
}

void CustomGoodsSprite::cleanMovePath() {
    // The last point must be read before the path is emptied; with no path the position stays.
    if (!cg_movePath.empty()) cg_position = {cg_movePath.back().x, cg_movePath.back().y};
    cg_movePath.clear();
}
