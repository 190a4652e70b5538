#include "StageBoard.h"

#include "App.h"
#include "engine/Log.h"

StageBoard::StageBoard(const StageBoardConfig& config) {
    m_anim = ChessBoxAnimLayer::create();
    m_anim->createLayer();
    m_anim->initData(config.targets, config.stage.level.gameMode == Constants::FarmBossMode
                                         ? std::string(Constants::FarmBossMode)
                                         : std::string(Constants::FarmClassicMode));
    m_anim->setStageProperty(config.counter);
    m_effects = std::make_unique<StageTimeLineEffects>(config.topLayer);
    m_topLayer = config.topLayer;

    FruitChessBoxParts parts;
    parts.random = config.random;
    if (!parts.random && App::current()) parts.random = app().boardRandom().get();
    if (!parts.random) throw std::invalid_argument("StageBoard needs a random source");
    parts.animation = m_anim;
    parts.listener = config.listener;
    parts.teach = config.teach;
    parts.effects = m_effects.get();
    parts.timers = config.timers;
    m_board = FruitChessBox::create(parts);
    m_effects->setBoard(std::weak_ptr<ChessBoxBoard>(m_board));

    BoardInitArgs args;
    args.stageId = config.stage.id;
    args.stealType = config.stage.level.stealType;
    args.NumberOfTurns = config.moves > 0 ? config.moves : config.stage.level.numberOfTurns;
    args.IsUsedBomb = config.usedBomb;
    args.callbackListener = config.listener;
    m_board->initData(args, config.stage);
    m_board->initUI();
    m_checker = CheckEliminable(&m_board->cb_cgArray);
    m_board->setCheckEliminableListener(&m_checker);
}

StageBoard::~StageBoard() {
    // The board may outlive this (the stage scene or the global resolution still hold it): it must
    // not keep pointers to the effects and checker that go with this object.
    if (m_board) {
        m_board->ExitChessBoxUnRegister();
        m_board->detachStage();
    }
    if (m_anim) {
        m_anim->setCallBackListener(nullptr);
        m_anim->setStageProperty(nullptr);
    }
    if (m_effects) m_effects->setBoard(std::weak_ptr<ChessBoxBoard>());
}

void StageBoard::place(const engine::Node::Ptr& baseLayer, const engine::Node::Ptr& animParent) {
    if (baseLayer && m_board->getLayer()) baseLayer->addChild(m_board->getLayer());
    if (animParent && m_anim->layer) animParent->addChild(m_anim->layer, 2);
    // Board points are handed to the top layer as they are, shifted by where the board lies on it.
    if (baseLayer && m_effects) {
        if (auto top = m_topLayer.lock()) {
            const engine::Vec2 origin = top->convertToNodeSpace(baseLayer->convertToWorldSpace({0, 0}));
            m_effects->setOffset(origin);
        }
    }
    m_anim->setTargetItemPos();
}

std::shared_ptr<EliminateAnimation> StageBoard::friuteEliminate() const {
    // Aliasing: the global keeps the board (which owns the resolution) alive while it holds it.
    return std::shared_ptr<EliminateAnimation>(m_board, &m_board->eliminate());
}
