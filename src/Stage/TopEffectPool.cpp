/*
 * Lends reusable flash effects and takes them back when their sequence ends. An effect's pool
 * index is its key in either table: getTopEffect moves it from free to used, and its end callback
 * goes through backAndLeave and back to resumeUsedEffectArray, which moves it the other way. An
 * effect with index 0 sits in the overflow list instead and is dropped from there. Effects hold
 * the pool weakly while the pool holds them strongly, so neither keeps the other alive in a cycle.
 */
#include "TopEffectPool.h"

#include <algorithm>

#include "App.h"
#include "engine/Director.h"
#include "engine/Log.h"

namespace {

// Frames stepped so far: a flash handed out in this frame is still being placed by its builder.
uint64_t currentFrame() {
    // With no director each stamp and each test reads 0, so reclaimLost spares what was handed out
    // that way.
    engine::Director* director = engine::Director::current();
    return director ? director->stats().framesStepped : 0;
}

}  // namespace

// --- the effect ---------------------------------------------------------------------------

TopEffect::TopEffect(const TopEffectArgs& args) { setArgs(args); }

void TopEffect::setArgs(const TopEffectArgs& args) {
    flag = false;
    aManager = args.aManager;
    flag = args.flag;
}

void TopEffect::initVars() {
    layer.reset();
    poolIndex = 0;
    isUsed = false;
    flag = false;
    aManager.reset();
    midCallBack = nullptr;
}

// The layer is stored before the layout loads, so a failed load is not tried again: later calls
// return the same empty layer until releaseLayer drops it.
engine::Node::Ptr TopEffect::createLayer() {
    if (layer) return layer;
    layer = engine::Layer::create();
    // The lock is empty until a shared_ptr owns the effect, so this cannot succeed from the
    // constructor.
    auto self = std::dynamic_pointer_cast<TopEffect>(weak_from_this().lock());
    if (!self) {
        engine::logError("TopEffect: must be made with std::make_shared before createLayer; the flash shows nothing");
        return layer;
    }
    engine::Node::Ptr root = loadLayout(kLayout, self);
    if (root)
        layer->addChild(root);
    else
        engine::logError("TopEffect: layout \"", kLayout, "\" did not load; the flash shows nothing");
    return layer;
}

void TopEffect::retainLayer() { createLayer(); }

// Dropping the layer also makes the next createLayer load the layout afresh.
void TopEffect::releaseLayer() {
    if (layer) layer->removeFromParent();
    layer.reset();
    mAnimationManager.reset();
}

// For an overflow effect the pool's reference may be the last one, so the caller must hold its own
// if it touches the effect afterwards.
void TopEffect::back() {
    if (poolIndex > 0) {
        if (auto pool = m_pool.lock()) pool->resumeUsedEffectArray(poolIndex);
    } else if (auto pool = m_pool.lock()) {
        pool->releaseOverflow(this);
    }
}

void TopEffect::backAndLeave() {
    // The pool may be this effect's last holder (an effect beyond the cap): stay alive to the end.
    auto self = weak_from_this().lock();
    engine::Node::Ptr keep = layer;
    back();
    if (keep) keep->removeFromParent();
}

void TopEffect::shizishanguangCallBack() {
    // Read before going back: the next step may hand this effect out again with new args.
    const bool advances = flag;
    const std::weak_ptr<AnimationManager> timeline = aManager;
    backAndLeave();
    // The timeline moves on last, when this effect is already free and off its parent, so the next
    // step can reuse it.
    if (advances)
        if (auto t = timeline.lock()) t->callBacFunc();
}

void TopEffect::flashQiuCallBack() { backAndLeave(); }
void TopEffect::flashCallBack() { backAndLeave(); }
void TopEffect::littleFlashCallBack() { backAndLeave(); }

void TopEffect::midShanguangCallBack() {
    if (midCallBack) midCallBack();
}

void TopEffect::runSequence(const std::string& name) {
    createLayer();
    // When the sequence is missing, the end callback runs inside this call, so the effect may be
    // back in the pool before runSequence returns.
    if (mAnimationManager && mAnimationManager->timeline().find(name)) {
        mAnimationManager->runSequence(name);
        return;
    }
    engine::logWarning("TopEffect: no sequence \"", name, "\" in layout \"", kLayout, "\"; the flash ends at once");
    if (name == "shizishanguang")
        shizishanguangCallBack();
    else if (name.rfind("shizishanguang_qiu_", 0) == 0)
        flashQiuCallBack();
    else if (name == "shanguang")
        flashCallBack();
    else
        littleFlashCallBack();
}

const LayoutOwnerInfo& TopEffect::layoutOwnerInfo() const {
    static const LayoutOwnerInfo info = LayoutOwnerInfo::make<TopEffect>({
        {"shizishanguangCallBack", &TopEffect::shizishanguangCallBack},
        {"flashQiuCallBack", &TopEffect::flashQiuCallBack},
        {"flashCallBack", &TopEffect::flashCallBack},
        {"littleFlashCallBack", &TopEffect::littleFlashCallBack},
        {"midShanguangCallBack", &TopEffect::midShanguangCallBack},
    });
    return info;
}

// --- the pool -----------------------------------------------------------------------------

TopEffectPool::TopEffectPool(int maxNum_) : maxNum(maxNum_) {}

std::shared_ptr<TopEffectPool> TopEffectPool::create(int startCount, int maxNum_) {
    auto pool = std::make_shared<TopEffectPool>(maxNum_);
    // Filling waits until make_shared has finished, because addTopEffect needs weak_from_this,
    // which is empty during construction.
    pool->init(startCount);
    return pool;
}

std::shared_ptr<TopEffectPool> TopEffectPool::getInstance() {
    return runInstance<TopEffectPool>([](App& a) -> auto& { return a.registry().topEffectPool; },
                                      [] { return create(); });
}

void TopEffectPool::resetInstance() { dropRunFallback<TopEffectPool>(); }

void TopEffectPool::init(int startCount) {
    topEffectArray.clear();
    usedEffectArray.clear();
    m_overflow.clear();
    curNum = 0;
    usedNum = 0;
    newTE(startCount);
}

void TopEffectPool::newTE(int n) {
    for (int i = 0; i < n; ++i)
        newEffect();
}

// A refused effect is still returned, but with index 0 and no link to the pool.
std::shared_ptr<TopEffect> TopEffectPool::newEffect() {
    auto effect = std::make_shared<TopEffect>();
    addTopEffect(effect);
    return effect;
}

bool TopEffectPool::addTopEffect(const std::shared_ptr<TopEffect>& effect) {
    if (!effect) return false;
    // With maxNum 2, counts 0, 1 and 2 pass and give indexes 1 to 3; the fourth effect is refused
    // because 3 > 2.
    if (curNum > maxNum) {
        engine::logWarning("TopEffectPool is enough");
        return false;
    }
    // Counting up first makes 1 the lowest index, which leaves 0 to mean "not in a pool".
    ++curNum;
    topEffectArray[curNum] = effect;
    effect->setIsUsed(false);
    effect->setPoolIndex(curNum);
    effect->m_pool = weak_from_this();
    // Loads the layout now, so handing the effect out later costs no loading.
    effect->retainLayer();
    return true;
}

std::shared_ptr<TopEffect> TopEffectPool::getTopEffect(const TopEffectArgs& args) {
    if (topEffectArray.empty()) reclaimLost();
    std::shared_ptr<TopEffect> effect;
    if (!topEffectArray.empty()) {
        // The map is ordered, so the free effect with the lowest index goes first.
        auto it = topEffectArray.begin();
        effect = it->second;
        topEffectArray.erase(it);
        usedEffectArray[effect->getPoolIndex()] = effect;
    } else {
        effect = std::make_shared<TopEffect>();
        if (addTopEffect(effect)) {
            // addTopEffect files every newcomer as free; this one is handed out at once, so it
            // must change tables.
            topEffectArray.erase(effect->getPoolIndex());
            usedEffectArray[effect->getPoolIndex()] = effect;
        } else {
            // Full and all playing: still a flash, kept only until its end callback.
            engine::logWarning("TopEffectPool: all ", curNum, " flashes are playing; one more is made outside the pool");
            // The index stays 0, and back needs this link to reach releaseOverflow.
            effect->m_pool = weak_from_this();
            effect->createLayer();
            m_overflow.push_back(effect);
        }
    }
    effect->setArgs(args);
    effect->setIsUsed(true);
    effect->m_handedOutFrame = currentFrame();
    return effect;
}

// An index that is not in use is ignored, so giving the same effect back twice does no harm. The
// layer is not detached here; that is left to the caller.
void TopEffectPool::resumeUsedEffectArray(int i) {
    auto it = usedEffectArray.find(i);
    if (it == usedEffectArray.end()) return;
    // Keeps the effect alive between leaving one table and entering the other.
    std::shared_ptr<TopEffect> effect = it->second;
    usedEffectArray.erase(it);
    effect->setIsUsed(false);
    topEffectArray[i] = effect;
}

int TopEffectPool::reclaimLost() {
    const uint64_t now = currentFrame();
    // Indexes are gathered first because resumeUsedEffectArray erases from the map this loop
    // walks.
    std::vector<int> lost;
    for (const auto& [index, effect] : usedEffectArray)
        if (effect->m_handedOutFrame != now && (!effect->layer || !effect->layer->getParent())) lost.push_back(index);
    for (int index : lost)
        resumeUsedEffectArray(index);
    // Overflow effects are dropped by the same test, but they are not part of the returned count.
    std::erase_if(m_overflow, [now](const std::shared_ptr<TopEffect>& e) {
        return e->m_handedOutFrame != now && (!e->layer || !e->layer->getParent());
    });
    if (!lost.empty()) engine::logInfo("TopEffectPool: ", lost.size(), " flashes of a stage left mid-play taken back");
    return static_cast<int>(lost.size());
}

void TopEffectPool::releaseOverflow(const TopEffect* effect) {
    std::erase_if(m_overflow, [effect](const std::shared_ptr<TopEffect>& e) { return e.get() == effect; });
}
