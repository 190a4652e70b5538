// The effect timeline of one match pass: an ordered list of steps, each a list of entries that start
// together. An automatic step moves on the moment it starts; a waiting step holds until one of its
// effects calls callBacFunc. After the last step the board takes over (GainFruitAnimation), which
// flies the collected pieces and then lets the pieces fall.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Schedulers.h"
#include "engine/Node.h"

/// Entry kinds (`aType`).
inline constexpr int ACTANI = 0;    // show the node and run its prepared motion
inline constexpr int SEQANI = 1;    // the node's layout plays a named sequence
inline constexpr int CALLBACK = 2;  // move the timeline on (the default entry of an automatic step)
inline constexpr int FUNCANI = 3;   // call a function with the node and the entry's count

/// What the timeline hands over to when a pass has played through: the running board.
class TimeLineBoard {
public:
    virtual ~TimeLineBoard() = default;
    /// Flies the queued collected pieces, then lets the board fall.
    virtual void GainFruitAnimation() = 0;
};

/// An effect whose layout plays named sequences (a flash, a combo burst, a count popup, an egg
/// evolution layer). Its end callbacks reach the timeline by themselves.
class TimeLineEffect {
public:
    virtual ~TimeLineEffect() = default;
    /// The node placed on the stage's top layer.
    virtual std::shared_ptr<engine::Node> node() = 0;
    /// Plays the named sequence of the effect's layout.
    virtual void runSequence(const std::string& name) = 0;
};

/// The optional arguments of an entry.
struct TimeLineArgs {
    std::optional<float> delay;  // seconds before the entry's work starts
    std::optional<int> count;    // handed to a FUNCANI function
};

/// A FUNCANI function: gets the entry's node (may be null) and its count (0 when none).
using TimeLineFunc = std::function<void(const std::shared_ptr<engine::Node>& node, int count)>;

/// One thing a step starts.
struct TimeLineEntry {
    int aType = CALLBACK;
    std::shared_ptr<engine::Node> node;      // ACTANI and FUNCANI
    std::shared_ptr<TimeLineEffect> effect;  // SEQANI
    engine::ActionPtr motion;                // ACTANI: held until the entry starts
    std::string sequence;                    // SEQANI
    TimeLineFunc func;                       // FUNCANI
    TimeLineArgs args;
};

/// One step: entries started together, in list order.
struct TimeLineStep {
    std::vector<TimeLineEntry> entries;
};
using TimeLineStepPtr = std::shared_ptr<TimeLineStep>;

/// The steps of the current pass.
struct TimeLine {
    size_t len() const { return array.size(); }
    std::vector<TimeLineStepPtr> array;
};

/// The effect timeline. The running App holds one for the whole run (getInstance); tests make their own.
class AnimationManager : public std::enable_shared_from_this<AnimationManager> {
public:
    AnimationManager() = default;

    /// The running App's timeline, made on first use (runInstance: without an App, the process's).
    static std::shared_ptr<AnimationManager> getInstance();

    /// Binds the board that receives the hand-over, and forgets any pass of an earlier board
    /// (its steps and its pending delayed entries), so a stage left mid-pass never replays.
    void init(std::weak_ptr<TimeLineBoard> board);
    /// Where delayed SEQANI and FUNCANI entries are timed; the director's when never set.
    void setSchedulers(const Schedulers& timers) { m_timers = timers; m_hasTimers = true; }
    /// Counts the nodes left on the stage's top layer for the end-of-pass log line (optional).
    void setTopLayerCounter(std::function<size_t()> counter) { m_topLayerCounter = std::move(counter); }

    /// A new empty timeline; curLen 0.
    void initTimeLine();
    /// Appends an automatic step (it starts with the default CALLBACK entry); curLen becomes 1.
    TimeLineStepPtr addTimeNodeToTimeLine();
    /// Appends a waiting step: no default entry, it holds until an effect calls callBacFunc.
    TimeLineStepPtr addTimeNodeToTimeLineWithNoCallBack();
    /// An ACTANI entry: the node is shown and runs the motion (after args.delay, as a wait first).
    static TimeLineEntry getTimeNode(std::shared_ptr<engine::Node> node, engine::ActionPtr motion, TimeLineArgs args = {});
    /// A SEQANI entry: the effect plays the sequence (after args.delay, from a one-shot timer).
    static TimeLineEntry getTimeNode(std::shared_ptr<TimeLineEffect> effect, std::string sequence, TimeLineArgs args = {});
    /// A FUNCANI entry: func(node, count) (after args.delay, from a one-shot timer).
    static TimeLineEntry getTimeNode(std::shared_ptr<engine::Node> node, TimeLineFunc func, TimeLineArgs args = {});
    /// Appends the entry to the step, or to the last step when none is given (logged and dropped
    /// when there is no step at all).
    void addActionToTimeNode(TimeLineEntry entry, const TimeLineStepPtr& step = nullptr);

    /// Starts the current step; with no timeline or past its end, hands over to the board at once;
    /// does nothing while curLen is 0.
    void playTimeLine();
    /// Moves to the next step and plays it, or hands over to the board after the last one.
    void callBacFunc();

    /// The current pass's steps; absent until the first initTimeLine.
    const std::optional<TimeLine>& timeLine() const { return m_timeLine; }
    /// The number of the current step (1-based; 0 right after initTimeLine).
    size_t curLen() const { return m_curLen; }
    /// The board bound by init (null once it is gone).
    std::shared_ptr<TimeLineBoard> tmpFruitChessBox() const { return m_board.lock(); }

private:
    void startEntry(TimeLineEntry& entry);
    void handOver();
    Schedulers timers() const;

    std::optional<TimeLine> m_timeLine;
    size_t m_curLen = 0;
    std::weak_ptr<TimeLineBoard> m_board;
    // Delayed entries hold this weakly: a new board drops the token and their timers do nothing.
    std::shared_ptr<int> m_boardToken = std::make_shared<int>(0);
    Schedulers m_timers;
    bool m_hasTimers = false;
    std::function<size_t()> m_topLayerCounter;
};
