/*
 * Steps a stage's tutorial forward with one counter, curStep, from which the touch area, the
 * sequence and the answers to the board are read. Both endings meet in addCurTeachStep: a call
 * made on the last step, and endTeach, which jumps to that step first. Whether the layer is on the
 * running scene decides if sequences play and if an ending is carried out. initBase has to run
 * once the layout is built, because it looks the labels up there.
 */
#include "TeachBase.h"

#include "Logging.h"
#include "StageEndCommon.h"
#include "TeachDataPlayer.h"
#include "engine/Log.h"

TeachBase::TeachBase(const TeachOverlayConfig& config)
    : parObj(config.parObj), layoutFile(config.layoutName), inf(config.inf), stageId(config.stageId) {}

const LayoutOwnerInfo& TeachBase::layoutOwnerInfo() const {
    static const LayoutOwnerInfo info = LayoutOwnerInfo::make<TeachBase>({
        {"callBack", &TeachBase::callBack},
    });
    return info;
}

void TeachBase::initBase() {
    registTouch(TouchPriority::kTutorial);
    curStep = 1;
    for (int n = 1; n <= steps(); ++n) {
        engine::Node::Ptr label = outlet("lb_teach" + std::to_string(n));
        if (!label) label = outlet("lb_" + std::to_string(n));
        // A step without a label shows no text.
        if (label)
            StageEnd::setLocalizedText(label, "TeachStage_" + std::to_string(stageId) + "_" + std::to_string(n),
                                       "TeachBase");
    }
    logLine("tutorial of stage " + std::to_string(stageId) + " shows (" + layoutFile + ", " +
            std::to_string(steps()) + " steps)");
}

// curStep counts from 1 and the list from 0, so step 1 reads inf[0]. With an empty list curStep is
// already past the end, and callers get null.
const TeachStep* TeachBase::current() const {
    if (curStep < 1 || curStep > steps()) return nullptr;
    return &inf[static_cast<size_t>(curStep - 1)];
}

bool TeachBase::shown() const { return layer && layer->isRunning(); }

bool TeachBase::onTouchBegan(float x, float y) {
    const TeachStep* step = current();
    const engine::Node::Ptr area = step && step->boundBox ? outlet(*step->boundBox) : nullptr;
    if (!area) {
        // The step asks for a touch anywhere: that touch ends the tutorial and does nothing else.
        endTeach();
        return true;
    }
    return !isTouchingInNode(*area, x, y);
}

std::optional<int> TeachBase::addCurTeachStep() {
    if (curStep >= steps()) {
        if (shown()) {
            // Keep this overlay until it is off the screen: the record lets it go.
            const auto keep = shared_from_this();
            logLine("tutorial of stage " + std::to_string(stageId) + " finished");
            if (parObj) parObj->endCurStage();
            removeSelf();
        }
        return std::nullopt;
    }
    ++curStep;
    if (shown() && mAnimationManager) mAnimationManager->runSequence(current()->aniName);
    return curStep;
}

void TeachBase::endTeach() {
    // The record may let go of this overlay during endCurStage; the extra reference keeps the
    // members valid for the lines after it.
    const auto keep = shared_from_this();
    if (parObj) parObj->endCurStage();
    // Standing on the last step makes the next call take its ending branch: with three steps, 3 >=
    // 3.
    curStep = steps();
    addCurTeachStep();
}

void TeachBase::playKong() {
    if (shown() && mAnimationManager) mAnimationManager->runSequence(kEmptySequence);
}

bool TeachBase::isMove() const {
    const TeachStep* step = current();
    return step && step->isMove.value_or(false);
}

std::optional<std::array<int, 2>> TeachBase::getSDIndex() const {
    const TeachStep* step = current();
    return step ? step->sdIndex : std::nullopt;
}

// Asks for a parent instead of a running scene, so an overlay that was added but is not running
// yet comes off as well.
void TeachBase::dismiss() {
    if (layer && layer->getParent()) removeSelf();
}

std::shared_ptr<TeachOverlay> TeachChanzi::make(const std::string& overlayClass, const TeachOverlayConfig& config) {
    if (overlayClass != kClassName) {
        engine::logError("TeachChanzi: no tutorial overlay class \"", overlayClass, "\"");
        return nullptr;
    }
    return std::make_shared<TeachChanzi>(config);
}
