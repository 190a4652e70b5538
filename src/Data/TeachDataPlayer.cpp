/*
 * Decides whether a stage shows its tutorial and remembers which tutorials are done. The
 * constructor reads the finished set; getNewPlayerByStageId then checks a stage against it and
 * makes or reuses the one held overlay. Ending a tutorial adds the current stage to the set and
 * saves, while abandoning it only bars that stage until beginStagePlay. Methods that call into the
 * overlay first take their own shared pointer, because the call may lead back here and clear the
 * member.
 */
#include "TeachDataPlayer.h"

#include <utility>

#include "RecordReader.h"
#include "engine/Log.h"

namespace {
constexpr int kMaxStageId = 100000;
}

std::set<int> TeachDataPlayer::finishedFromRecord(const SaveValue& record, bool* repaired) {
    std::set<int> out;
    bool dropped = false;
    if (const SaveTable* t = record.table()) {
        // Every value becomes a key with itself as value, so a saved list reads as a set too.
        for (const auto& [key, value] : *t) {
            if (RecordReader::isWholeIn(value, 1, kMaxStageId))
                out.insert(static_cast<int>(value.numberOr(0)));
            else
                dropped = true;
        }
    }
    if (dropped) engine::logWarning("tutorial record: saved entries that are not stage ids were dropped");
    if (repaired) *repaired = dropped;
    return out;
}

SaveValue TeachDataPlayer::toRecord() const {
    SaveTable t;
    // Each id is its own key, so the set {3, 7} is saved as 3 to 3 and 7 to 7. A file holding 7
    // under key 1 loads as the same set but compares unequal to this form, which makes the
    // constructor rewrite it.
    for (int id : m_teachData)
        t.set(id, id);
    return t;
}

TeachDataPlayer::TeachDataPlayer(std::shared_ptr<SaveStore> store, std::shared_ptr<const engine::Clock> clock,
                                 TeachOverlayFactory makeOverlay)
    : m_store(std::move(store)), m_makeOverlay(std::move(makeOverlay)) {
    m_date = clock->localDate();
    SaveValue saved;
    if (m_store->exists(kSaveFile)) saved = m_store->load(kSaveFile, kRecordName);
    if (saved.isTable()) {
        bool repaired = false;
        m_teachData = finishedFromRecord(saved, &repaired);
        // Rewrite a list-form or damaged file in the set form.
        m_changeFlag = repaired || !(saved == toRecord());
    } else {
        m_changeFlag = true;
    }
    saveChange();
}

std::shared_ptr<TeachOverlay> TeachDataPlayer::getNewPlayerByStageId(int stageId) {
    if (m_teachObj && m_teachObjStageId != stageId) {
        // Never hand a stage the overlay of another stage's tutorial.
        m_teachObj.reset();
        m_teachObjStageId = 0;
    }
    const auto& table = TeachInfo();
    const auto it = table.find(stageId);
    // These early returns leave m_curId and the mode flag as they were.
    if (it == table.end() || isFinished(stageId) || stageId == m_abandonedStage) return nullptr;
    m_curId = stageId;
    if (!m_teachObj) {
        const TeachEntry& e = it->second;
        if (m_makeOverlay)
            m_teachObj = m_makeOverlay(e.overlayClass, TeachOverlayConfig{this, e.layoutName, e.steps, stageId});
        if (!m_teachObj) {
            // Without an overlay the board must not wait for taught cells: the stage plays untaught.
            engine::logError("tutorial record: no overlay of class ", e.overlayClass, " for stage ", stageId,
                             "; the stage plays without its tutorial");
            return nullptr;
        }
        m_teachObjStageId = stageId;
    }
    // Set on every successful ask, so asking again turns the mode back on after
    // TeachModelComplete.
    m_isTeachModel = true;
    return m_teachObj;
}

void TeachDataPlayer::endCurStage() {
    // insert reports true only for a new id, so ending a finished stage again writes nothing. The
    // mode flag is not touched here.
    if (m_curId != 0 && m_teachData.insert(m_curId).second) m_changeFlag = true;
    m_teachObj.reset();
    m_teachObjStageId = 0;
    saveChange();
}

void TeachDataPlayer::endTeach() {
    // The overlay is kept through the call: endCurStage drops it.
    const std::shared_ptr<TeachOverlay> obj = m_teachObj;
    if (!obj) return;
    // Runs before dismiss, so the stage is already recorded and the member empty if dismiss calls
    // back.
    endCurStage();
    obj->dismiss();
}

void TeachDataPlayer::beginStagePlay() {
    const std::shared_ptr<TeachOverlay> obj = std::exchange(m_teachObj, nullptr);
    m_teachObjStageId = 0;
    m_isTeachModel = false;
    m_abandonedStage = 0;
    if (obj) obj->dismiss();
}

void TeachDataPlayer::abandonTutorial() {
    const std::shared_ptr<TeachOverlay> obj = std::exchange(m_teachObj, nullptr);
    m_teachObjStageId = 0;
    m_isTeachModel = false;
    // If stage 5 is current and unfinished, this becomes 5 and getNewPlayerByStageId(5) answers
    // null until beginStagePlay resets it to 0.
    if (m_curId != 0 && !isFinished(m_curId)) m_abandonedStage = m_curId;
    if (obj) obj->dismiss();
}

std::optional<int> TeachDataPlayer::addCurTeachStep() {
    // Keep the overlay alive through the call: its last step ends in endCurStage, which drops it.
    const std::shared_ptr<TeachOverlay> obj = m_teachObj;
    if (!obj) return std::nullopt;
    return obj->addCurTeachStep();
}

void TeachDataPlayer::playKong() {
    const std::shared_ptr<TeachOverlay> obj = m_teachObj;
    if (obj) obj->playKong();
}

bool TeachDataPlayer::isMove() const { return m_teachObj && m_teachObj->isMove(); }

std::optional<std::array<int, 2>> TeachDataPlayer::getSDIndex() const {
    if (!m_teachObj) return std::nullopt;
    return m_teachObj->getSDIndex();
}

bool TeachDataPlayer::saveChange() {
    // True here means there was nothing to write; otherwise the store's own result is returned.
    if (!m_changeFlag) return true;
    m_changeFlag = false;
    return m_store->save(kSaveFile, kRecordName, toRecord());
}
