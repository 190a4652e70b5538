/*
 * Plays a fruit's landing, soiling or cleaning sequence over a board cell and, when the layout
 * calls back by name, updates and shows the cell's real piece and hands the node back to its
 * owner's pool. createLayer must come first; play then stores the cell, land change and owner that
 * the callbacks read. A landing on changing ground can chain into a second sequence, whose own
 * callback finishes the cell. Objects made with an end function leave their parent and call it
 * after soiling instead of going to the pool. The board is reached through a weak owner, so the
 * piece is left alone once that owner is gone.
 */
#include "FriutBase.h"

#include <utility>

#include "BoardCode.h"
#include "LayerOwnerKeeper.h"
#include "engine/Log.h"

namespace {

// True only when a record exists and its flag is set, so callers may dereference landerChange
// after a true result.
bool landChanges(const std::optional<LanderChange>& change) { return change && change->islandchange; }

}  // namespace

FriutBase::FriutBase(std::function<void()> fn) : callBackFunc(std::move(fn)) {}

engine::Node::Ptr FriutBase::createLayer() {
    recycleFriutType = cleanCode();
    // Dirty codes lie 6 above the clean ones: a strawberry has 4 and 10.
    friutType = cleanCode() + 6;
    // The layout needs a shared owner; for an object not held by a shared_ptr this is empty and no
    // layout is loaded.
    const std::shared_ptr<LayoutOwner> self = weak_from_this().lock();
    if (!self) {
        engine::logError("FriutBase: ", layoutOwnerName(), " must be made with std::make_shared before createLayer");
        return nullptr;
    }
    LayoutBindingContext context;
    layer = loadLayout(layoutFile(), &context, self);
    if (!layer) {
        engine::logError("FriutBase: layout \"", layoutFile(), "\" did not load; no fruit node for kind ",
                         recycleFriutType);
        return nullptr;
    }
    // Pools and land effects borrow the node and forget the object: the node keeps it while shown.
    keepOwnerWhileShown(layer, std::static_pointer_cast<FriutBase>(self));
    return layer;
}

// Cell, owner and land change keep the values of the last play.
void FriutBase::DefaultPlay(const std::string& sequence) { runSequence(sequence); }

// The fields are filled before the sequence starts because the layout callbacks take no arguments
// and read everything from them.
void FriutBase::play(const std::string& sequence, int cell, std::optional<LanderChange> change,
                     std::weak_ptr<FruitAnimOwner> owner, bool lastDrop) {
    index = cell;
    landerChange = std::move(change);
    callbackObj = std::move(owner);
    islastdrop = lastDrop;
    isDropWay = sequence != "clear" && sequence != "dirty";
    runSequence(sequence);
}

void FriutBase::runSequence(const std::string& sequence) {
    if (!mAnimationManager) {
        engine::logWarning("FriutBase: ", layoutOwnerName(), " has no layout loaded; \"", sequence, "\" not played");
        return;
    }
    mAnimationManager->runSequence(sequence);
}

// Looked up afresh on each call, so a callback acts on whatever piece stands in the cell at that
// moment. The result is null without a board, for an index off the board and for a cell with no
// item, so callers must test it.
CustomGoodsSprite* FriutBase::piece() const {
    ChessBoxBoard* board = this->board();
    if (!board) return nullptr;
    if (!CellArray::isCell(index)) {
        engine::logWarning("FriutBase: cell ", index, " is not on the board; the piece is left as it is");
        return nullptr;
    }
    return board->model().cb_cgArray[index].item.get();
}

ChessBoxBoard* FriutBase::board() const {
    const std::shared_ptr<FruitAnimOwner> owner = callbackObj.lock();
    return owner ? owner->fruitBoard() : nullptr;
}

// The clean code picks the pool even when the piece has turned dirty, since the object belongs to
// its kind. Several callbacks go on to read index, callbackObj or landerChange after this, so
// recycling must leave those fields alone.
void FriutBase::backToPool() {
    const std::shared_ptr<FruitAnimOwner> owner = callbackObj.lock();
    if (!owner) return;
    auto self = std::static_pointer_cast<FriutBase>(shared_from_this());
    owner->recycleFruit(layer, self, recycleFriutType);
}

void FriutBase::removeNodeBadge() {
    if (layer) layer->removeChildByTag(COUNT_BADGE_TAG);
}

void FriutBase::showPiece() {
    if (CustomGoodsSprite* p = piece()) p->setCustomGoodsVisible(true);
}

void FriutBase::showPieceValue() {
    if (CustomGoodsSprite* p = piece()) p->setValue(p->getValue());
}

void FriutBase::showCount() {
    // A non-null piece means board() has just answered with a board, so the second call is not
    // tested.
    if (CustomGoodsSprite* p = piece()) board()->addAnimation(index, p->getGoodsCount());
}

void FriutBase::dropcleancallback() {
    removeNodeBadge();
    if (!landChanges(landerChange)) {
        showPieceValue();
        backToPool();
        showPiece();
        return;
    }
    switch (landerChange->changeMode) {
        case Constants::NormalToDirt:
            // The node stays out of the pool and the piece stays hidden, as "dirty" still has to
            // play on this same node.
            runSequence("dirty");  // its end writes the cell
            break;
        case Constants::NormalToLawn:
            if (landerChange->isNeedAddTwo) showCount();
            showPieceValue();
            backToPool();
            showPiece();
            break;
        default:
            break;
    }
}

// Any land change leads to "clear" here; unlike dropcleancallback, changeMode is not looked at.
void FriutBase::dropdirtycallback() {
    if (landChanges(landerChange)) {
        runSequence("clear");  // its end writes the cell
        return;
    }
    showPieceValue();
    backToPool();
    showPiece();
}

void FriutBase::cleancallback() {
    removeNodeBadge();
    backToPool();
    showPieceValue();
    showPiece();
    if (landChanges(landerChange) && landerChange->isNeedAddTwo) showCount();
}

void FriutBase::dirtycallback() {
    // With an end function dirtycallback1 does the work, and for a sprayed drop
    // ExtrusionForDirtyCallback does; without this guard the soiling could be finished twice.
    if (callBackFunc || isExtrusion) return;
    removeNodeBadge();
    backToPool();
    // Tested only after backToPool, so the node is returned even when the cell holds no piece.
    CustomGoodsSprite* p = piece();
    if (!p) return;
    // The board made the piece dirty with count 1 as it landed: it shows so, without a badge.
    p->setValue(p->getValue());
    p->setCustomGoodsVisible(true);
    // This badge hangs on the piece's own sprite; removeNodeBadge above took the one on the
    // animated node.
    if (p->cg_Sprite) p->cg_Sprite->removeChildByTag(COUNT_BADGE_TAG);
}

void FriutBase::dirtycallback1() {
    if (!callBackFunc) return;
    if (layer) layer->removeFromParent();
    // A copy: the end function may drop the last reference to this object.
    const std::function<void()> fn = callBackFunc;
    fn();
}

// Only visibility changes here: the piece's value and count badge are left as they are.
void FriutBase::faceChangeCallback() {
    backToPool();
    showPiece();
}

// The table is built once, on the first call. Its names must match those the layout uses.
// dropcleancallback is virtual, so its entry reaches the blueberry's override too.
const LayoutOwnerInfo& FriutBase::layoutOwnerInfo() const {
    static const LayoutOwnerInfo info = LayoutOwnerInfo::make<FriutBase>({
        {"dropcleancallback", &FriutBase::dropcleancallback},
        {"dropdirtycallback", &FriutBase::dropdirtycallback},
        {"cleancallback", &FriutBase::cleancallback},
        {"dirtycallback", &FriutBase::dirtycallback},
        {"dirtycallback1", &FriutBase::dirtycallback1},
        {"faceChangeCallback", &FriutBase::faceChangeCallback},
    });
    return info;
}

// --- blueberry -------------------------------------------------------------------------------

void FriuteBlueberry::play(const std::string& sequence, int cell, std::optional<LanderChange> change,
                           std::weak_ptr<FruitAnimOwner> owner, bool lastDrop) {
    // Passing false clears the flag that an earlier sprayed run may have left on a pooled object;
    // FriutBase::play does not reset it.
    play(sequence, cell, std::move(change), std::move(owner), lastDrop, false);
}

void FriuteBlueberry::play(const std::string& sequence, int cell, std::optional<LanderChange> change,
                           std::weak_ptr<FruitAnimOwner> owner, bool lastDrop, bool extrusion) {
    isExtrusion = extrusion;
    FriutBase::play(sequence, cell, std::move(change), std::move(owner), lastDrop);
}

void FriuteBlueberry::dropcleancallback() {
    if (isExtrusion) return;  // a sprayed drop lands through ExtrusionCallback
    FriutBase::dropcleancallback();
}

void FriuteBlueberry::ExtrusionCallback() {
    if (!isExtrusion) return;
    if (layer) layer->removeChildByTag(WATER_DROP_BADGE_TAG);
    if (landChanges(landerChange)) {
        // The piece became dirty water when the drop landed; the soiling finishes in "dirty".
        if (landerChange->changeMode == Constants::NormalToDirt) runSequence("dirty");
        return;
    }
    if (CustomGoodsSprite* p = piece()) {
        const int count = p->getGoodsCount();
        // A count of 1 gets no badge; 2 and above do.
        if (count > 1) board()->addAnimation(index, count);
        p->setCustomGoodsVisible(true);
    }
    backToPool();
}

// Ends the soiling of a sprayed drop, which dirtycallback leaves to it.
void FriuteBlueberry::ExtrusionForDirtyCallback() {
    if (!isExtrusion) return;
    showPiece();
    backToPool();
}

const LayoutOwnerInfo& FriuteBlueberry::layoutOwnerInfo() const {
    static const LayoutOwnerInfo info = LayoutOwnerInfo::make<FriuteBlueberry>(
        FriutBase::layoutOwnerInfo(), {
                                          {"ExtrusionCallback", &FriuteBlueberry::ExtrusionCallback},
                                          {"ExtrusionForDirtyCallback", &FriuteBlueberry::ExtrusionForDirtyCallback},
                                      });
    return info;
}

// Takes clean codes only: a dirty code such as 9 yields null, so a caller must first bring it down
// to 3. make_shared gives the shared ownership that createLayer insists on.
std::shared_ptr<FriutBase> makeFriutObject(int kind, std::function<void()> fn) {
    switch (kind) {
        case 1: return std::make_shared<FriuteApple>(std::move(fn));
        case 2: return std::make_shared<FriuteOrange>(std::move(fn));
        case 3: return std::make_shared<FriuteGrape>(std::move(fn));
        case 4: return std::make_shared<FriuteStrawberry>(std::move(fn));
        case 5: return std::make_shared<FriuteLemon>(std::move(fn));
        case 6: return std::make_shared<FriuteBlueberry>(std::move(fn));
        default:
            engine::logWarning("makeFriutObject: ", kind, " is no fruit kind (1-6); no object");
            return nullptr;
    }
}
