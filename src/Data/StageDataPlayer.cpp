/*
 * Keeps the player's stage progress in memory: the constructors read it from the store once, and
 * saveStageInfo writes the whole record back. Both ways of recording a win go through addWin,
 * which checks the id, extends one star list and fires the star event; the caller then saves once.
 * moveFrontier likewise changes memory only, so a win, its frontier step and its lastWin entry can
 * share a single write. Ids read from a record and ids of new wins are held to the same limit,
 * m_progressRange.
 */
#include "StageDataPlayer.h"

#include <algorithm>
#include <cctype>
#include <utility>

#include "Constants.h"
#include "Logging.h"
#include "RecordReader.h"
#include "Settings.h"

namespace {

// Makes listener names match in any letter case. The cast to unsigned char is needed because
// std::toupper is undefined for negative char values.
std::string upperCased(std::string_view name) {
    std::string out(name);
    for (char& c : out)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

// Appending keeps the order of winning: {7, 3} is stored as 1 = 7, 2 = 3, and idList reads it back
// in key order.
SaveValue listRecord(const std::vector<int>& ids) {
    SaveTable t;
    for (int id : ids)
        t.append(id);
    return t;
}

bool holds(const std::vector<int>& list, int id) { return std::find(list.begin(), list.end(), id) != list.end(); }

}  // namespace

SaveValue StageProgress::toRecord() const {
    SaveTable t{{"currentStageId", currentStageId},
                {"passedStages", listRecord(passedStages)},
                {"passedStages_star2", listRecord(passedStages_star2)},
                {"passedStages_star3", listRecord(passedStages_star3)}};
    // Serial 0 means no win yet, so nothing is written; progressFromRecord takes serials from 1 up
    // and would note such an entry as damaged.
    if (lastWin.serial > 0)
        t.set("lastWin", SaveTable{{"serial", lastWin.serial},
                                   {"stageId", lastWin.stageId},
                                   {"stars", lastWin.stars},
                                   {"score", lastWin.score},
                                   {"beans", lastWin.beans},
                                   {"hearts", lastWin.hearts}});
    return t;
}

StageProgress StageDataPlayer::progressFromRecord(const SaveValue& record, int stageTotalCount, bool* repaired) {
    RecordReader r(record, "stage progress");
    StageProgress p;
    // The frontier is clamped while the lists below drop bad ids: on a map of 160, a frontier of
    // 200 becomes 160, but a passed stage 200 vanishes instead of counting as a win of stage 160.
    p.currentStageId = r.intField("currentStageId", 1, 1, stageTotalCount);
    p.passedStages = r.idList("passedStages", 1, stageTotalCount);
    p.passedStages_star2 = r.idList("passedStages_star2", 1, stageTotalCount);
    p.passedStages_star3 = r.idList("passedStages_star3", 1, stageTotalCount);
    // Older files have no entry; a damaged one is dropped whole, since a half entry could pay twice.
    if (const SaveValue& win = r.table("lastWin"); win.isTable()) {
        // Answers nothing for a bad field instead of clamping it as intField does, because an
        // altered entry would describe a win that never took place. After isWholeIn the conversion
        // loses nothing.
        const auto field = [&win](const char* key, int64_t lo, int64_t hi) -> std::optional<int64_t> {
            const SaveValue& v = win.get(key);
            if (!RecordReader::isWholeIn(v, lo, hi)) return std::nullopt;
            return static_cast<int64_t>(v.numberOr(0));
        };
        const auto serial = field("serial", 1, Settings::kMaxSavedWhole);
        const auto stageId = field("stageId", 1, stageTotalCount);
        const auto stars = field("stars", 0, 3);
        const auto score = field("score", 0, 1'000'000'000);
        // One win pays one reward, so the three star reward is the most an entry can hold.
        const auto beans = field("beans", 0, Constants::star3RewardCount);
        const auto hearts = field("hearts", 0, 1);
        if (serial && stageId && stars && score && beans && hearts)
            p.lastWin = StageWinEntry{*serial,
                                      static_cast<int>(*stageId),
                                      static_cast<int>(*stars),
                                      static_cast<int>(*score),
                                      static_cast<int>(*beans),
                                      static_cast<int>(*hearts)};
        else
            r.note("lastWin", "is damaged; dropped");
    }
    if (repaired) *repaired = r.repaired();
    return p;
}

// A count below 1 becomes 1, so the range 1 to m_progressRange is never empty. m_progressRange
// reads m_stageTotalCount, which works because the class declares it later.
StageDataPlayer::StageDataPlayer(std::shared_ptr<SaveStore> store, int stageTotalCount)
    : m_store(std::move(store)),
      m_configStages(std::make_shared<const StageTable>()),
      m_stageTotalCount(std::max(1, stageTotalCount)),
      m_progressRange(m_stageTotalCount) {
    load();
}

// A null table is replaced by a default one, since the stage getters dereference m_configStages
// unchecked. With an empty table the count stays 0 while the range is 160, so a saved frontier of
// 90 survives.
StageDataPlayer::StageDataPlayer(std::shared_ptr<SaveStore> store, std::shared_ptr<const StageTable> stages)
    : m_store(std::move(store)),
      m_configStages(stages ? std::move(stages) : std::make_shared<const StageTable>()),
      m_stageTotalCount(m_configStages->getStageTotalCount()),
      m_progressRange(m_stageTotalCount > 0 ? m_stageTotalCount : kDefaultStageTotalCount) {
    if (m_stageTotalCount == 0)
        engine::logError("stage progress: the stage table is empty; the saved progress is kept as it is");
    load();
}

// Needs m_progressRange set, hence the call from the constructor bodies. With no file, m_stageInfo
// keeps its defaults: frontier 1 and empty lists.
void StageDataPlayer::load() {
    if (!m_store->exists(kSaveFile)) return;
    const SaveValue record = m_store->load(kSaveFile, kRecordName);
    // An unreadable file gives the initial record; the next save overwrites it.
    if (record.isTable()) m_stageInfo = progressFromRecord(record, m_progressRange);
}

// Saving is left to the caller. With 160 stages, 159 moves to 160 and 160 stays.
bool StageDataPlayer::moveFrontier() {
    if (m_stageInfo.currentStageId >= m_progressRange) {
        // The last stage has no successor to unlock; its win is in the passed lists.
        logLine("frontier stays at the last stage", m_progressRange);
        return false;
    }
    m_stageInfo.currentStageId += 1;
    return true;
}

void StageDataPlayer::setCurentStageId(int /*ignored*/) {
    if (moveFrontier()) saveStageInfo();
}

// The highest list is searched first because a stage can be in several: won with 1 star and later
// with 3, it stays in passedStages too.
int StageDataPlayer::StageStarInfo(int stageId) const {
    if (holds(m_stageInfo.passedStages_star3, stageId)) return 3;
    if (holds(m_stageInfo.passedStages_star2, stageId)) return 2;
    if (holds(m_stageInfo.passedStages, stageId)) return 1;
    return 0;
}

int StageDataPlayer::clearOneStage(int stageId, int stars) {
    const std::optional<int> reward = addWin(stageId, stars);
    if (!reward) return 0;
    saveStageInfo();
    return *reward;
}

// addWin comes first, so an id off the map returns before the frontier or lastWin changes. A win
// without improvement still replaces lastWin, with 0 beans.
std::optional<int> StageDataPlayer::recordWin(int stageId, int stars, int score, bool advanceFrontier, int hearts,
                                              int64_t serial) {
    const std::optional<int> reward = addWin(stageId, stars);
    if (!reward) return std::nullopt;
    if (advanceFrontier) moveFrontier();
    // addWin caps only its own copy of stars, so the clamp is repeated here: 5 is stored as 3 and
    // -1 as 0.
    m_stageInfo.lastWin = StageWinEntry{serial, stageId, std::clamp(stars, 0, 3), std::max(0, score), *reward, hearts};
    saveStageInfo();
    return reward;
}

// Pays the full reward of the new star count, not the difference: 1 star and later 3 pays 75, then
// 250, while a 2 star win after that pays 0.
std::optional<int> StageDataPlayer::addWin(int stageId, int stars) {
    if (stageId < 1 || stageId > m_progressRange) {
        engine::logWarning("stage progress: win of stage ", stageId, " is off the map (1 to ", m_progressRange,
                           "); not recorded");
        return std::nullopt;
    }
    if (stars > 3) {
        engine::logWarning("stage progress: win of stage ", stageId, " with ", stars, " stars counts as 3");
        stars = 3;
    }
    int reward = 0;
    if (stars > 0 && StageStarInfo(stageId) < stars) {
        switch (stars) {
            case 1:
                reward = Constants::star1RewardCount;
                m_stageInfo.passedStages.push_back(stageId);
                break;
            case 2:
                reward = Constants::star2RewardCount;
                m_stageInfo.passedStages_star2.push_back(stageId);
                break;
            default:
                reward = Constants::star3RewardCount;
                m_stageInfo.passedStages_star3.push_back(stageId);
                break;
        }
        // Sent after the list has grown, so a listener that calls StageStarInfo gets the new
        // count. The save, and in recordWin the frontier and lastWin, come later.
        dispatchEvent(kStarChangeEvent, StageStarChange{stageId});
    }
    return reward;
}

bool StageDataPlayer::saveStageInfo() { return m_store->save(kSaveFile, kRecordName, m_stageInfo.toRecord()); }

// Each name has one slot, so registering again replaces the earlier listener. The weak pointer
// does not keep the observer alive; its entry stays in the map, skipped by dispatchEvent, until
// replaced or removed.
void StageDataPlayer::registObserver(std::string_view name, const std::shared_ptr<const void>& observer,
                                     ObserverFunc func) {
    Assert(!name.empty(), "_obname is nil");
    Assert(observer != nullptr, "_observer is nil");
    m_observerArray[upperCased(name)] = Observer{observer, std::move(func)};
}

void StageDataPlayer::unRegistObserver(std::string_view name) { m_observerArray.erase(upperCased(name)); }

void StageDataPlayer::dispatchEvent(std::string_view name, const StageStarChange& data) {
    const auto it = m_observerArray.find(upperCased(name));
    if (it == m_observerArray.end() || it->second.obj.expired() || !it->second.func) return;
    // A copy: the listener may register or remove listeners while it runs.
    const ObserverFunc func = it->second.func;
    func(data);
}
