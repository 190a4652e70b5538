/*
 * Builds a stage's animation layer, effects and board and links them to each other. The animation
 * layer and the effects come first because the board takes them as parts; the effects learn of the
 * board afterwards. place comes after construction, once the parent layers stand where they
 * belong.
 */
#include "StageBoard.h"

#include "engine/Log.h"

StageBoard::StageBoard(const StageBoardConfig& config) {
    m_anim = ChessBoxAnimLayer::create();
    m_anim->createLayer();
    // Any mode other than the boss mode is passed on as the classic one.
    m_anim->initData(config.targets, config.stage.level.gameMode == Constants::FarmBossMode
                                         ? std::string(Constants::FarmBossMode)
                                         : std::string(Constants::FarmClassicMode));
    m_anim->setStageProperty(config.counter);
    m_effects = std::make_shared<StageTimeLineEffects>(config.topLayer);
    m_topLayer = config.topLayer;

    FruitChessBoxParts parts(config.random);
    parts.animation = m_anim;
    parts.listener = config.listener;
    parts.teach = config.teach;
    parts.effects = m_effects;
    parts.timers = config.timers;
    m_board = FruitChessBox::create(parts);
    // Weak, because the board holds the effects: a strong link back would keep both alive for
    // good.
    m_effects->setBoard(std::weak_ptr<FruitChessBox>(m_board));

    BoardInitArgs args;
    args.stageId = config.stage.id;
    args.stealType = config.stage.level.stealType;
    // With 30 in config.moves and 25 in the record the board starts with 30; with 0 it takes the
    // record's 25.
    args.NumberOfTurns = config.moves > 0 ? config.moves : config.stage.level.numberOfTurns;
    args.IsUsedBomb = config.usedBomb;
    args.callbackListener = config.listener;
    m_board->initData(args, config.stage);
    m_board->initUI();
    m_board->setCheckEliminableListener(std::make_shared<CheckEliminable>());
}

void StageBoard::place(const engine::Node::Ptr& baseLayer, const engine::Node::Ptr& animParent) {
    if (baseLayer && m_board->getLayer()) baseLayer->addChild(m_board->getLayer());
    if (animParent && m_anim->layer) animParent->addChild(m_anim->layer, 2);
    // Board points are handed to the top layer as they are, shifted by where the board lies on it.
    if (baseLayer && m_effects) {
        if (auto top = m_topLayer.lock()) {
            // With an unscaled top layer at the root's origin and the base at (0, 248), the offset
            // is (0, 248).
            const engine::Vec2 origin = top->convertToNodeSpace(baseLayer->convertToWorldSpace({0, 0}));
            m_effects->setOffset(origin);
        }
    }
    // Needs the animation layer in its parent already, since the conversion depends on where that
    // layer lies.
    m_anim->setTargetItemPos();
}

std::shared_ptr<EliminateAnimation> StageBoard::friuteEliminate() const {
    // Aliasing: the resolution belongs to the board, so a weak hold of it expires with the board.
    return std::shared_ptr<EliminateAnimation>(m_board, &m_board->eliminate());
}
