// The player's advance over the world map: the frontier (highest unlocked stage) and the best star
// count won on each stage, saved in "StageInfo". Winning pays beans once per star improvement and
// tells the one listener of "BUTTON_STARNUM_CHANGE" (the map's stage buttons) to redraw a badge.
// It also holds the stage definitions: every other part reads a stage through it.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "SaveStore.h"
#include "SaveValue.h"
#include "StageTable.h"

/// The stage-progress record, as saved.
/// The last stage win as its settlement stored it, with the beans and the heart it pays the player
/// record. Stored in the same write as the stars and the frontier, so a kill between this file
/// and the player's can be made good at the next start (the player record keeps the serial of the
/// last win it was paid for). Serial 0: no win stored yet.
struct StageWinEntry {
    int64_t serial = 0;
    int stageId = 0;
    int stars = 0;
    int score = 0;
    int beans = 0;
    int hearts = 0;
    bool operator==(const StageWinEntry&) const = default;
};

struct StageProgress {
    int currentStageId = 1;               ///< the frontier: stages 1 to this are unlocked
    std::vector<int> passedStages;        ///< won with 1 star, in the order of winning
    std::vector<int> passedStages_star2;  ///< won with 2 stars
    std::vector<int> passedStages_star3;  ///< won with 3 stars
    StageWinEntry lastWin;                ///< saved as "lastWin" once there is one

    /// The record as the codec writes it (lists keyed 1, 2, 3 ...).
    SaveValue toRecord() const;
    bool operator==(const StageProgress&) const = default;
};

/// What the star-change event carries.
struct StageStarChange {
    int stageId = 0;
};

class StageDataPlayer {
public:
    static constexpr std::string_view kSaveFile = "StageInfo";
    static constexpr std::string_view kRecordName = "StageInfo";
    static constexpr std::string_view kStarChangeEvent = "BUTTON_STARNUM_CHANGE";
    static constexpr int kDefaultStageTotalCount = 160;

    /// Called with the event's data; the listener object is whatever the function captured.
    using ObserverFunc = std::function<void(const StageStarChange& data)>;

    /// Loads the progress from `store` (the initial record when missing or unreadable; nothing is
    /// written until the first win). `stageTotalCount` is the number of stages on the map.
    explicit StageDataPlayer(std::shared_ptr<SaveStore> store, int stageTotalCount = kDefaultStageTotalCount);
    /// The same, holding the stage definitions `stages` (their count is the map's). An empty table
    /// (a broken stage file) keeps the saved progress within the usual 160 stages rather than
    /// cutting it down.
    StageDataPlayer(std::shared_ptr<SaveStore> store, std::shared_ptr<const StageTable> stages);

    /// The frontier stage id.
    int getCurentStageId() const { return m_stageInfo.currentStageId; }
    /// Moves the frontier on by exactly one (the argument is ignored) and saves; at the last stage
    /// the frontier stays (a won last stage shows in the passed lists) and nothing is written.
    void setCurentStageId(int ignored = 0);
    /// 3, 2 or 1 for the highest list holding the id; 0 when it was never won.
    int StageStarInfo(int stageId) const;
    /// True when the stage was won at least once.
    bool isStagePassed(int stageId) const { return StageStarInfo(stageId) > 0; }
    /// Records a win with `stars` (0 to 3) and answers the bean reward of a new best (75, 125 or
    /// 250), else 0; saves in every case. An id off the map records nothing and answers 0.
    int clearOneStage(int stageId, int stars);
    /// A whole win in one save: the stars as clearOneStage records them, the frontier moved on when
    /// `advanceFrontier`, and the entry `lastWin` (serial, stars, score, the reward and `hearts`).
    /// Answers the bean reward; nothing, with nothing recorded, for an id off the map.
    std::optional<int> recordWin(int stageId, int stars, int score, bool advanceFrontier, int hearts, int64_t serial);
    /// Writes the record to "StageInfo"; false when the write failed.
    bool saveStageInfo();
    /// The number of stages on the map.
    int getStageTotalCount() const { return m_stageTotalCount; }

    /// A copy of the definition of stage `id` (free to change), or nothing.
    std::optional<StageRecord> stageInfoForId(int id) const { return m_configStages->stageInfoForId(id); }
    /// The stage's game mode; asserts "_stageId didn't exits~" for an unknown id.
    const std::string& getGameModeByStageId(int id) const { return m_configStages->getGameModeByStageId(id); }
    /// The kinds of the stage's targets whose amount is not 0, in row order (asserts as above).
    std::vector<int> getMissionFriutByStageId(int id) const { return m_configStages->getMissionFriutByStageId(id); }
    /// Those target rows themselves, read only (asserts as above).
    std::vector<const ItemTarget*> getMissionFriutArrayByStageId(int id) const {
        return m_configStages->getMissionFriutArrayByStageId(id);
    }
    /// The stage definitions.
    const StageTable& config_stages() const { return *m_configStages; }
    /// The live record (read-only: it changes only through the operations above).
    const StageProgress& stageInfo() const { return m_stageInfo; }

    /// Makes `func` the one listener of `name` (any letter case); `observer` is the listening object,
    /// held weakly: once it is gone the listener is skipped. Asserts "_obname is nil" for an empty
    /// name and "_observer is nil" for a null object.
    void registObserver(std::string_view name, const std::shared_ptr<const void>& observer, ObserverFunc func);
    /// Removes the listener of `name`.
    void unRegistObserver(std::string_view name);
    /// Calls the listener of `name`, if any and still alive, with `data`.
    void dispatchEvent(std::string_view name, const StageStarChange& data);

    /// The progress read from a saved record, merged with the initial record and clamped to the map.
    static StageProgress progressFromRecord(const SaveValue& record, int stageTotalCount, bool* repaired = nullptr);

private:
    void load();
    /// The star lists of a win (0 to 3 stars) and the event; the reward, nothing off the map.
    std::optional<int> addWin(int stageId, int stars);
    /// One stage further, unless at the last; true when it moved.
    bool moveFrontier();

    struct Observer {
        std::weak_ptr<const void> obj;
        ObserverFunc func;
    };

    std::shared_ptr<SaveStore> m_store;
    std::shared_ptr<const StageTable> m_configStages;
    int m_stageTotalCount;
    int m_progressRange;  // highest stage id the saved progress may name
    StageProgress m_stageInfo;
    std::map<std::string, Observer> m_observerArray;
};
