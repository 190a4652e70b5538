/*
 * Plays the boar's sequences and brings it back to a stored look after a hurt one. The caller
 * passes the look along with the sequence, PlayWildBoarAnim keeps it in currentStatus, and the
 * layout's hitcallback later runs it.
 */
#include "FarmWildBoarNode.h"

#include <utility>

#include "engine/Log.h"

void FarmWildBoarNode::PlayWildBoarAnim(const std::string& sequence, std::optional<std::string> look) {
    // Stored before the layout check, so the look is replaced even when nothing can play. A call
    // without a look clears the earlier one, and hitcallback then has nothing to return to.
    currentStatus = std::move(look);
    if (!mAnimationManager) {
        engine::logWarning("FarmWildBoarNode: no layout loaded; \"", sequence, "\" not played");
        return;
    }
    mAnimationManager->runSequence(sequence);
}

void FarmWildBoarNode::hitcallback() {
    if (!currentStatus || !mAnimationManager) return;  // no look stored: stay as the hurt form left it
    mAnimationManager->runSequence(*currentStatus);
}

const LayoutOwnerInfo& FarmWildBoarNode::layoutOwnerInfo() const {
    static const LayoutOwnerInfo info = LayoutOwnerInfo::make<FarmWildBoarNode>({
        {"node_boss", &FarmWildBoarNode::node_boss},
        {"ly_boss", &FarmWildBoarNode::ly_boss},
        {"hitcallback", &FarmWildBoarNode::hitcallback},
    });
    return info;
}
