// The flash effects the match resolution lays over matched cells, and the pool that keeps them.
//
// A TopEffect wraps one copy of the "shanguang" layout in a plain layer, made once and reused. The
// pool makes thirty at start-up; getTopEffect hands one out (making more when none is free) and the
// effect's own end callback gives it back. Only a "shizishanguang" flash handed out with `flag`
// moves the effect timeline on when it ends.
//
// Two things the pool does beyond handing out and taking back:
//  - a flash whose stage is left while it plays never reaches its end callback; when the pool has
//    nothing free it first takes back every handed-out flash whose layer has no parent (one handed
//    out in the current frame is spared: its builder is about to place it);
//  - at the cap, a request is still answered: with an effect outside the pool (logged), which lives
//    until its end callback and is then let go.
//
// One pool serves the run: getInstance() answers the running App's registry entry (made there, with
// its thirty effects, on the first call); with no App a process-wide one (resetInstance drops it).
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "AnimationManager.h"
#include "LayoutBinding.h"
#include "engine/Node.h"

class TopEffectPool;

/// What a flash is handed out with.
struct TopEffectArgs {
    std::weak_ptr<AnimationManager> aManager;  ///< the timeline its flagged end moves on
    bool flag = false;                         ///< the end of "shizishanguang" calls callBacFunc
};

class TopEffect : public LayoutOwner, public TimeLineEffect {
public:
    /// The layout every flash plays.
    static constexpr const char* kLayout = "shanguang";

    explicit TopEffect(const TopEffectArgs& args = {});

    /// flag back to false, then the fields of args copied over.
    void setArgs(const TopEffectArgs& args);
    /// The fields to their starting values (no layer, no pool index).
    void initVars();
    /// The plain layer holding the layout: made (and the layout loaded) on the first call, the same
    /// layer every time after. A layout that does not load leaves an empty layer (logged).
    engine::Node::Ptr createLayer();
    /// Back to the pool the effect came from (nothing when it has no pool index).
    void back();

    // Layout callbacks.
    /// Back to the pool, off the parent, and the timeline moves on when flag is set.
    void shizishanguangCallBack();
    /// Back to the pool, off the parent.
    void flashQiuCallBack();
    void flashCallBack();
    void littleFlashCallBack();
    /// Calls midCallBack when one is given.
    void midShanguangCallBack();

    /// Makes the layer when missing and keeps it.
    void retainLayer();
    /// Lets the layer go.
    void releaseLayer();
    void setPoolIndex(int i) { poolIndex = i; }
    int getPoolIndex() const { return poolIndex; }
    void setIsUsed(bool used) { isUsed = used; }
    bool getIsUsed() const { return isUsed; }

    // TimeLineEffect
    std::shared_ptr<engine::Node> node() override { return createLayer(); }
    /// Plays a sequence of the layout. Without a layout, or with no sequence of that name, the
    /// sequence's end callback runs at once (logged), so a broken file cannot stall the turn.
    void runSequence(const std::string& name) override;

    const LayoutOwnerInfo& layoutOwnerInfo() const override;

    engine::Node::Ptr layer;
    int poolIndex = 0;  ///< 0: not in a pool
    bool isUsed = false;
    bool flag = false;
    std::weak_ptr<AnimationManager> aManager;
    std::function<void()> midCallBack;

private:
    friend class TopEffectPool;
    /// Back to the pool, then the layer leaves its parent.
    void backAndLeave();

    std::weak_ptr<TopEffectPool> m_pool;
    uint64_t m_handedOutFrame = 0;
};

class TopEffectPool : public std::enable_shared_from_this<TopEffectPool> {
public:
    /// Effects made at start-up.
    static constexpr int kStartCount = 30;
    /// The cap; the test comes before the count grows, so the pool holds up to maxNum + 1.
    static constexpr int kMaxNum = 1024;

    /// An empty pool (init fills it); a smaller cap is for tests.
    explicit TopEffectPool(int maxNum = kMaxNum);

    /// The run's pool, made and init-ed on the first call.
    static std::shared_ptr<TopEffectPool> getInstance();
    /// Forgets the process-wide pool used when no App runs (tests).
    static void resetInstance();
    /// A new pool, init-ed: what start-up puts in the registry.
    static std::shared_ptr<TopEffectPool> create(int startCount = kStartCount, int maxNum = kMaxNum);

    /// Both tables empty, the counts at 0, then `startCount` effects made.
    void init(int startCount = kStartCount);
    /// Makes n effects.
    void newTE(int n = 64);
    /// Makes one effect and offers it to the pool; the effect (null only when nothing could be made).
    std::shared_ptr<TopEffect> newEffect();
    /// Takes the effect into the free table under the next pool index and makes its layer; refused
    /// above the cap ("TopEffectPool is enough"). True when added.
    bool addTopEffect(const std::shared_ptr<TopEffect>& effect);
    /// A free effect with the args, now in the used table; see the header comment for an empty pool.
    std::shared_ptr<TopEffect> getTopEffect(const TopEffectArgs& args);
    /// The handed-out effect under i goes back to the free table.
    void resumeUsedEffectArray(int i);
    /// Takes back every handed-out flash whose layer has no parent (except those handed out in the
    /// current frame); the number taken back.
    int reclaimLost();

    const std::map<int, std::shared_ptr<TopEffect>>& freeEffects() const { return topEffectArray; }
    const std::map<int, std::shared_ptr<TopEffect>>& usedEffects() const { return usedEffectArray; }
    /// Effects made beyond the cap and still playing.
    size_t overflowCount() const { return m_overflow.size(); }

    std::map<int, std::shared_ptr<TopEffect>> topEffectArray;   ///< free, by pool index
    std::map<int, std::shared_ptr<TopEffect>> usedEffectArray;  ///< handed out, by pool index
    int maxNum;
    int curNum = 0;
    int usedNum = 0;

private:
    friend class TopEffect;
    void releaseOverflow(const TopEffect* effect);

    std::vector<std::shared_ptr<TopEffect>> m_overflow;  // beyond the cap, kept until their end
};
