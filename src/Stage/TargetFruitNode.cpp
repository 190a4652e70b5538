#include "TargetFruitNode.h"

#include "Constants.h"
#include "engine/Log.h"

namespace {

// The art names of the drawn kinds: radish, onion, sun and water are drawn as orange, grapes,
// lemon and blueberry; the two hatched animals and the flower have their own.
const char* artNameOf(int kind) {
    switch (kind) {
        case Constants::apple: return "apple";
        case Constants::radish: return "orange";
        case Constants::onion: return "grapes";
        case Constants::strawberry: return "strawberry";
        case Constants::sun: return "lemon";
        case Constants::water: return "blueberry";
        case Constants::chicken: return "hudie";
        case Constants::dinosaur: return "caidie";
        case Constants::GOODSTYPE_FLOWERS: return "hua";
        default: return nullptr;
    }
}

}  // namespace

std::string TargetFruitNode::idleSequenceOf(int kind) {
    const char* art = artNameOf(kind);
    return art ? std::string(art) : std::string();
}

std::string TargetFruitNode::shakeSequenceOf(int kind) {
    const char* art = artNameOf(kind);
    return art ? std::string(art) + "_move" : std::string();
}

void TargetFruitNode::initUI() { run(idleSequenceOf(fruittype)); }

void TargetFruitNode::playShakeAnim(int kind) { run(shakeSequenceOf(kind)); }

void TargetFruitNode::run(const std::string& sequence) {
    if (sequence.empty()) return;
    if (!mAnimationManager) {
        engine::logWarning("TargetFruitNode: no layout loaded; \"", sequence, "\" not played");
        return;
    }
    mAnimationManager->runSequence(sequence);
}
