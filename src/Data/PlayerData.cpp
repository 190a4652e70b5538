/*
 * Holds hearts, beans and diamonds in one record in memory and writes the whole record after a
 * change. The balance methods check the request, alter m_playInfo and call saveChange; their
 * answer tells whether the request was accepted, while isStored tells whether the last write
 * succeeded. Heart recovery has no timer: recoverHearts works out what is due from timeStamp when
 * the object is built and when the hearts are asked for. The rule that ties the fields together is
 * that timeStamp is 0 exactly while the hearts are full.
 */
#include "PlayerData.h"

#include <algorithm>
#include <utility>

#include "Logging.h"
#include "RecordReader.h"
#include "engine/Log.h"

SaveValue PlayerInfo::toRecord() const {
    SaveTable t{{"playerHeart", playerHeart},
                     {"playerBeans", playerBeans},
                     {"playerGolds", playerGolds},
                     {"timeStamp", timeStamp},
                     {"SettingInfo", SaveTable{{"settingBgMusic", SettingInfo.settingBgMusic},
                                               {"setttingEffectMusic", SettingInfo.setttingEffectMusic}}},
                     {"isNewPlayer", isNewPlayer}};
    // Left out while 0; infoFromRecord reads a missing field back as 0, so both forms mean that no
    // win has been credited.
    if (creditedWin > 0) t.set("creditedWin", creditedWin);
    return t;
}

PlayerInfo PlayerData::infoFromRecord(const SaveValue& record, int64_t now, bool* repaired) {
    const PlayerInfo defaults;
    RecordReader r(record, "player record");
    PlayerInfo p;
    p.playerHeart = r.intField("playerHeart", defaults.playerHeart, 0, MAXHEARTS);
    p.playerBeans = r.wholeNumber("playerBeans", defaults.playerBeans, 0, kMaxBalance);
    p.playerGolds = r.wholeNumber("playerGolds", defaults.playerGolds, 0, kMaxBalance);
    p.timeStamp = r.wholeNumber("timeStamp", defaults.timeStamp, 0, int64_t{1} << 40);
    p.isNewPlayer = r.boolean("isNewPlayer", defaults.isNewPlayer);
    p.creditedWin = r.optionalWholeNumber("creditedWin", 0, Settings::kMaxSavedWhole).value_or(0);
    const SaveValue& settings = r.table("SettingInfo");
    RecordReader s(settings, "player record SettingInfo");
    if (settings.isNil()) r.note("SettingInfo", "is missing; using the defaults");
    p.SettingInfo.settingBgMusic = s.boolean("settingBgMusic", defaults.SettingInfo.settingBgMusic);
    p.SettingInfo.setttingEffectMusic = s.boolean("setttingEffectMusic", defaults.SettingInfo.setttingEffectMusic);
    // The clock runs exactly while hearts are missing.
    if (p.playerHeart == MAXHEARTS && p.timeStamp != 0) {
        r.note("timeStamp", "runs while the hearts are full; stopped");
        p.timeStamp = 0;
    } else if (p.playerHeart < MAXHEARTS && p.timeStamp == 0) {
        r.note("timeStamp", "is off while hearts are missing; the recovery starts now");
        p.timeStamp = now;
    }
    // The nested settings have a reader of their own, so a repair seen by either one has to count.
    if (repaired) *repaired = r.repaired() || s.repaired();
    return p;
}

PlayerData::PlayerData(std::shared_ptr<SaveStore> store, std::shared_ptr<const engine::Clock> clock,
                       AnalyticsSink analytics)
    : m_store(std::move(store)), m_clock(std::move(clock)), m_analytics(std::move(analytics)) {
    SaveValue record;
    // A file that exists but yields no record gives nil here and takes the same path as a missing
    // one.
    if (m_store->exists(kSaveFile)) record = m_store->load(kSaveFile, kRecordName);
    if (record.isTable()) {
        bool repaired = false;
        m_playInfo = infoFromRecord(record, now(), &repaired);
        // A repaired record is written back at once, so the file matches memory again.
        if (repaired) saveChange();
    } else {
        m_playInfo = PlayerInfo{};
        m_startedFromDefaults = true;
        saveChange();
    }
    // Runs last because it needs the loaded hearts and timeStamp; this credits the time the app
    // was closed.
    recoverHearts();
}

bool PlayerData::saveChange() {
    m_stored = m_store->save(kSaveFile, kRecordName, m_playInfo.toRecord());
    return m_stored;
}

void PlayerData::recoverHearts() {
    if (m_playInfo.playerHeart >= MAXHEARTS) return;
    const int64_t t = now();
    if (t < m_playInfo.timeStamp) {
        // The device clock went back: credit nothing, take nothing, and count the period from now.
        engine::logWarning("player record: the clock reads before the heart period start; restarting it now");
        m_playInfo.timeStamp = t;
        saveChange();
        return;
    }
    // With 2 hearts, timeStamp 1000 and the clock at 2300, 1300 / 600 gives 2 hearts. applyHearts
    // then sets 4 hearts and timeStamp 2200, so the 100 seconds already spent on the next heart
    // still count.
    const int64_t k = (t - m_playInfo.timeStamp) / PERHEARTTIME;
    // Capping before the cast keeps a very long absence within int. When k is 0, addHearts returns
    // without an event or a save.
    addHearts(static_cast<int>(std::min<int64_t>(k, MAXHEARTS)), true);
}

HeartsState PlayerData::getHearts() {
    recoverHearts();
    HeartsState s{m_playInfo.playerHeart, 0};
    if (m_playInfo.timeStamp != 0) {
        const int64_t left =
            (MAXHEARTS - m_playInfo.playerHeart) * int64_t{PERHEARTTIME} - (now() - m_playInfo.timeStamp);
        // With 4 hearts, timeStamp 2200 and the clock at 2300, left is 600 - 100 = 500. With 3
        // hearts it is 1100, and the remainder is again 500, because whole periods drop out.
        // Adding PERHEARTTIME before the second remainder keeps the result within 0 to 599 even
        // for a negative left.
        s.secondsToNext = static_cast<int>(((left % PERHEARTTIME) + PERHEARTTIME) % PERHEARTTIME);
    }
    return s;
}

int PlayerData::addHearts(int n, bool fromRecovery) {
    if (n <= 0) return m_playInfo.playerHeart;
    applyHearts(n, fromRecovery);
    saveChange();
    return m_playInfo.playerHeart;
}

// Changes memory only, so that creditWin can put hearts, beans and serial into one save; the
// caller must call saveChange. The event goes out for purchases and wins as well as for recovery.
void PlayerData::applyHearts(int n, bool fromRecovery) {
    if (m_analytics) m_analytics(Constants::RECOVERY_HEART);
    const int before = m_playInfo.playerHeart;
    m_playInfo.playerHeart = std::min(MAXHEARTS, before + n);
    // Reaching the cap stops the clock. Below it, hearts from a purchase or a win leave timeStamp
    // alone, so the running period goes on undisturbed.
    if (m_playInfo.playerHeart >= MAXHEARTS) {
        m_playInfo.timeStamp = 0;
    } else if (fromRecovery) {
        // Move the period start on by the credited hearts, so the time already spent in the
        // running period is kept.
        m_playInfo.timeStamp += int64_t{PERHEARTTIME} * n;
    }
}

int PlayerData::subHearts(int n) {
    if (n > 0 && m_playInfo.playerHeart > 0 && n <= m_playInfo.playerHeart) {
        // Tested before the subtraction, and just for full hearts: below full the clock is already
        // running, and restarting it would lose the time spent so far.
        if (m_playInfo.playerHeart == MAXHEARTS) m_playInfo.timeStamp = now();
        m_playInfo.playerHeart -= n;
        saveChange();
    }
    return m_playInfo.playerHeart;
}

int PlayerData::getHeartsSubCount() { return MAXHEARTS - getHearts().hearts; }

BuyHeartsResult PlayerData::buyHearts() {
    // Going through getHearts credits due hearts first, so no diamonds are taken when the recovery
    // has already filled them.
    if (getHeartsSubCount() == 0) return BuyHeartsFull;
    if (!subGolds(kHeartsPrice)) return BuyHeartsFailed;
    // Adds 5 whatever is missing; applyHearts trims the sum to the cap and stops the clock.
    addHearts(MAXHEARTS);
    return BuyHeartsDone;
}

namespace {

// Changes the balance in memory and leaves the save to the caller.
bool addTo(int64_t& balance, std::optional<int64_t> n, std::string_view what) {
    if (!n) return false;
    if (*n <= 0) {
        engine::logWarning("player record: refused to add ", *n, " ", what, " (not a positive amount)");
        return false;
    }
    // Capping n first keeps a huge amount from overflowing the sum. At 10 below the cap, adding 25
    // ends at the cap, and the answer is still true.
    balance = std::min(PlayerData::kMaxBalance, balance + std::min(*n, PlayerData::kMaxBalance));
    return true;
}

}  // namespace

bool PlayerData::addBeans(std::optional<int64_t> n) {
    if (!addTo(m_playInfo.playerBeans, n, "beans")) return false;
    saveChange();
    return true;
}

bool PlayerData::addGolds(std::optional<int64_t> n) {
    if (!addTo(m_playInfo.playerGolds, n, "diamonds")) return false;
    saveChange();
    return true;
}

bool PlayerData::creditWin(int64_t serial, int64_t beans, int hearts) {
    // Serials must rise: with creditedWin at 7, serial 7 or 5 is refused and 8 is credited.
    // Start-up can therefore offer a stored win again without paying it twice.
    if (serial <= m_playInfo.creditedWin) return false;
    if (beans > 0) addTo(m_playInfo.playerBeans, beans, "beans");
    if (hearts > 0) applyHearts(hearts, false);
    m_playInfo.creditedWin = serial;
    // One save carries the reward and its serial together, so the file cannot hold one without the
    // other.
    saveChange();
    return true;
}

bool PlayerData::subBeans(std::optional<int64_t> n) {
    // A missing or zero price counts as paid, so nothing is written.
    if (!n || *n == 0) return true;
    // A negative amount has to be refused, since subtracting it would raise the balance.
    if (*n < 0 || *n > m_playInfo.playerBeans) return false;
    m_playInfo.playerBeans -= *n;
    saveChange();
    return true;
}

bool PlayerData::exchangeGoldsForBeans(int64_t diamonds, int64_t beans) {
    if (diamonds <= 0 || beans <= 0) {
        engine::logWarning("player record: refused an exchange of ", diamonds, " diamonds for ", beans,
                           " beans (not positive amounts)");
        return false;
    }
    if (diamonds > m_playInfo.playerGolds) return false;
    // Beans past the cap would be dropped: no diamonds are taken for beans the player cannot get.
    if (beans > kMaxBalance - m_playInfo.playerBeans) {
        engine::logWarning("player record: refused an exchange of ", diamonds, " diamonds for ", beans,
                           " beans (the beans would pass the cap of ", kMaxBalance, ")");
        return false;
    }
    m_playInfo.playerGolds -= diamonds;
    // The checks above have ruled out a refusal or a trimmed amount here, so the full beans arrive
    // for the diamonds just taken.
    addTo(m_playInfo.playerBeans, beans, "beans");
    saveChange();
    return true;
}

bool PlayerData::subGolds(int64_t n) {
    if (n < 0 || n > m_playInfo.playerGolds) return false;
    // Taking nothing succeeds without a write.
    if (n == 0) return true;
    m_playInfo.playerGolds -= n;
    saveChange();
    return true;
}
