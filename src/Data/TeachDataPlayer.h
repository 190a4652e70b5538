// The tutorial record: which teaching stages are finished (saved in "TeachData"), the overlay of the
// tutorial now due, the tutorial-mode flag the board reads, and the forwarders through which the
// board and the prop buttons advance the overlay.
#pragma once

#include <array>
#include <memory>
#include <optional>
#include <set>
#include <string_view>

#include "SaveStore.h"
#include "SaveValue.h"
#include "TeachInfo.h"
#include "TeachOverlay.h"
#include "engine/Clock.h"

class TeachDataPlayer {
public:
    static constexpr std::string_view kSaveFile = "TeachData";
    static constexpr std::string_view kRecordName = "TeachData";

    /// Loads the finished set from `store` (empty, and written at once, when missing or unreadable).
    /// `makeOverlay` builds the overlays; without one no tutorial can be shown.
    TeachDataPlayer(std::shared_ptr<SaveStore> store, std::shared_ptr<const engine::Clock> clock,
                    TeachOverlayFactory makeOverlay = {});
    TeachDataPlayer(const TeachDataPlayer&) = delete;
    TeachDataPlayer& operator=(const TeachDataPlayer&) = delete;

    /// Sets the overlay maker (the stage layer provides it once it exists).
    void setOverlayFactory(TeachOverlayFactory makeOverlay) { m_makeOverlay = std::move(makeOverlay); }

    /// The overlay of the stage's tutorial when it is due (mode goes on), else nothing (also when no
    /// overlay could be made, and for a stage whose tutorial was abandoned in this play). Asking
    /// again for the same stage answers the same overlay; one held for another stage is dropped
    /// first, whether or not the asked stage teaches.
    std::shared_ptr<TeachOverlay> getNewPlayerByStageId(int stageId);
    /// True while a tutorial runs (despite the name).
    bool IsTeachModelFinish() const { return m_isTeachModel; }
    /// Tutorial mode off (the board calls it when a stage's targets are met or its moves run out).
    void TeachModelComplete() { m_isTeachModel = false; }
    /// The overlay's tutorial ended: the stage is finished, the overlay dropped, the set saved.
    void endCurStage();
    /// Ends the running tutorial at once: recorded as finished, its overlay taken off the screen.
    void endTeach();
    /// A stage scene starts: an overlay still held from an earlier play is taken off and dropped,
    /// the mode goes off, and the next ask makes a fresh overlay (starting at step 1).
    void beginStagePlay();
    /// The stage ended (won or lost) or was left before its tutorial's end: the held overlay is
    /// taken off the screen and dropped, the mode goes off, and the tutorial stays due; for the
    /// rest of this play the stage is asked in vain, so the board takes every cell again.
    void abandonTutorial();

    /// Forwards to the held overlay: next step (its number) or the end (nothing).
    std::optional<int> addCurTeachStep();
    /// Forwards: the overlay blanks its hint while the board plays.
    void playKong();
    /// The current step's isMove; false while no overlay is held.
    bool isMove() const;
    /// The current step's taught cells, or nothing.
    std::optional<std::array<int, 2>> getSDIndex() const;
    /// Writes the finished set to "TeachData" when it changed since the last write.
    bool saveChange();

    /// The finished stage ids.
    const std::set<int>& teachData() const { return m_teachData; }
    /// True when the stage's tutorial is finished.
    bool isFinished(int stageId) const { return m_teachData.count(stageId) != 0; }
    /// The stage of the tutorial last asked for (0 before any).
    int curId() const { return m_curId; }
    /// The held overlay, if any.
    const std::shared_ptr<TeachOverlay>& teachObj() const { return m_teachObj; }
    /// The calendar date read at start-up (kept, used for nothing).
    const engine::LocalDate& date() const { return m_date; }

    /// The finished set as saved: stage id to the same id.
    SaveValue toRecord() const;
    /// The finished set from a save (a table of id to id, or a list of ids); values that are not
    /// stage ids are dropped.
    static std::set<int> finishedFromRecord(const SaveValue& record, bool* repaired = nullptr);

private:
    std::shared_ptr<SaveStore> m_store;
    TeachOverlayFactory m_makeOverlay;
    std::set<int> m_teachData;
    bool m_changeFlag = false;
    int m_curId = 0;
    bool m_isTeachModel = false;
    std::shared_ptr<TeachOverlay> m_teachObj;
    int m_teachObjStageId = 0;
    int m_abandonedStage = 0;  // the stage whose tutorial was abandoned in this play (0: none)
    engine::LocalDate m_date;
};
