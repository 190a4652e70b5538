/*
 * Shows one animated layout in a plain layer and lets that layout's callbacks drive an effect
 * timeline held only weakly. node() and runSequence() create the layer on first use. A sequence
 * that cannot be played takes the same two steps by hand: timeline on, then layer off.
 */
#include "TestComboAnimation.h"

#include "LayerOwnerKeeper.h"
#include "engine/Log.h"

TestComboAnimation::TestComboAnimation(std::weak_ptr<AnimationManager> timeline) : aManager(std::move(timeline)) {}

engine::Node::Ptr TestComboAnimation::createLayer() {
    layer = engine::Layer::create();
    // This lock is empty until a shared_ptr owns the object, so the layer cannot be made from the
    // constructor.
    auto self = weak_from_this().lock();
    if (!self) {
        engine::logError("TestComboAnimation: must be made with std::make_shared before createLayer; the burst shows nothing");
        return layer;
    }
    engine::Node::Ptr root = loadLayout(kLayout, self);
    if (root)
        layer->addChild(root);
    else
        engine::logError("TestComboAnimation: layout \"", kLayout, "\" did not load; the burst shows nothing");
    keepOwnerWhileShown(layer, self);
    return layer;
}

void TestComboAnimation::preload() {
    auto burst = std::make_shared<TestComboAnimation>();
    burst->createLayer();
}

void TestComboAnimation::playeNextShizi4() {
    // A timeline that is gone, or was never given, makes this a no-op.
    if (auto t = aManager.lock()) t->callBacFunc();
}

void TestComboAnimation::callBack() {
    if (layer) layer->removeFromParent();
}

void TestComboAnimation::callBack1() { callBack(); }

std::shared_ptr<engine::Node> TestComboAnimation::node() {
    if (!layer) createLayer();
    return layer;
}

void TestComboAnimation::runSequence(const std::string& name) {
    if (!layer) createLayer();
    // The manager is tested first because the name lookup goes through it.
    if (mAnimationManager && mAnimationManager->timeline().find(name)) {
        mAnimationManager->runSequence(name);
        return;
    }
    engine::logWarning("TestComboAnimation: no sequence \"", name, "\" in layout \"", kLayout,
                       "\"; the burst ends at once");
    auto self = weak_from_this().lock();  // leaving may drop the last other hold
    playeNextShizi4();
    callBack();
}

const LayoutOwnerInfo& TestComboAnimation::layoutOwnerInfo() const {
    static const LayoutOwnerInfo info = LayoutOwnerInfo::make<TestComboAnimation>({
        {"playeNextShizi4", &TestComboAnimation::playeNextShizi4},
        {"callBack", &TestComboAnimation::callBack},
        {"callBack1", &TestComboAnimation::callBack1},
    });
    return info;
}
