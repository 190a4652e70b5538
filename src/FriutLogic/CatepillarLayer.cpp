/*
 * Plays an egg's breaking or hatching over a board cell and, when the sequence ends, either moves
 * the effect timeline on or writes the outcome to the board, as flag decides. The end callbacks
 * are registered by name for the layout, and each takes the layer off before doing anything else.
 * A flagged layer has to be started through play, because its callbacks reach the board through
 * the cell and owner stored there.
 */
#include "CatepillarLayer.h"

#include <utility>

#include "engine/Log.h"

CatepillarLayer::CatepillarLayer(CatepillarArgs args)
    : aManager(std::move(args.aManager)), flag(args.flag), value(args.value), isjudge(args.isjudge) {}

void CatepillarLayer::runSequence(const std::string& name) {
    if (!mAnimationManager) {
        engine::logWarning(layoutOwnerName(), ": no layout loaded; \"", name, "\" not played");
        return;
    }
    mAnimationManager->runSequence(name);
}

void CatepillarLayer::play(const std::string& sequence, int cell, std::weak_ptr<ChessBoxAnimation> owner) {
    // Both are stored before the sequence starts, since its end callback reads them.
    index = cell;
    callbackObj = std::move(owner);
    runSequence(sequence);
}

void CatepillarLayer::timelineGoesOn() {
    if (auto timeline = aManager.lock()) timeline->callBacFunc();
}

void CatepillarLayer::callBack() {
    removeSelf();
    if (!flag) {
        timelineGoesOn();
        return;
    }
    const std::shared_ptr<ChessBoxAnimation> owner = callbackObj.lock();
    ChessBoxBoard* board = owner ? owner->board() : nullptr;
    if (!board) return;  // the stage is gone: nothing to write
    if (!CellArray::isCell(index)) {
        engine::logWarning(layoutOwnerName(), ": cell ", index, " is not on the board; the egg is left as it is");
        return;
    }
    // What is written comes from the value given at construction, not from the piece: 702 becomes
    // 703. The cell must still hold a piece here.
    CustomGoodsSprite& piece = *board->model().cb_cgArray[index].item;
    piece.setValue(value + 1);
    piece.setCustomGoodsVisible(true);
    if (isjudge) board->DropCallbackFunction(false);
}

void CatepillarLayer::callBackButterfly() {
    // Read before the layer is removed, because the animal's flight starts from this point.
    const engine::Vec2 at = layer ? layer->getPosition() : engine::Vec2{};
    removeSelf();
    if (!flag) {
        timelineGoesOn();
        return;
    }
    const std::shared_ptr<ChessBoxAnimation> owner = callbackObj.lock();
    if (!owner) return;
    owner->AddEggAnimal(value + 1, at.x, at.y);
    ChessBoxBoard* board = owner->board();
    if (!board) return;
    // The hatched egg's cell is empty now: it refills after the animal's flight.
    BoardModel& model = board->model();
    // The order matters: harvest first, then the drop, then the flights, which include the animal
    // queued above.
    model.GroupDropSource();
    model.dealDropDataUpdates();
    model.GainFruitAnimation();
}

const LayoutOwnerInfo& CatepillarLayer::layoutOwnerInfo() const {
    static const LayoutOwnerInfo info = LayoutOwnerInfo::make<CatepillarLayer>({
        {"callBack", &CatepillarLayer::callBack},
        {"callBackButterfly", &CatepillarLayer::callBackButterfly},
    });
    return info;
}

void CatepillarLayer2::callBack1() {
    removeSelf();
    timelineGoesOn();
}

const LayoutOwnerInfo& CatepillarLayer2::layoutOwnerInfo() const {
    static const LayoutOwnerInfo info = LayoutOwnerInfo::make<CatepillarLayer2>(
        CatepillarLayer::layoutOwnerInfo(), {{"callBack1", &CatepillarLayer2::callBack1}});
    return info;
}
