// The player record: hearts with their recovery by the wall clock (also while the app is closed),
// beans and diamonds, and the two sound switches; saved in "pNormalLayer" after every change.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>

#include "Constants.h"
#include "SaveStore.h"
#include "SaveValue.h"
#include "Settings.h"
#include "engine/Clock.h"

/// The sound switches of the player record.
struct SoundSettings {
    bool settingBgMusic = true;       ///< music on
    bool setttingEffectMusic = true;  ///< sound effects on
    bool operator==(const SoundSettings&) const = default;
};

/// The player record, as saved.
struct PlayerInfo {
    int playerHeart = 5;
    int64_t playerBeans = 2000;
    int64_t playerGolds = 50;
    int64_t timeStamp = 0;  ///< start of the running heart-recovery period; 0 while the hearts are full
    SoundSettings SettingInfo;
    bool isNewPlayer = true;  ///< stored, never read
    /// Serial of the last stage win whose beans and heart this record holds (the stage progress
    /// stores each win with its serial); saved as "creditedWin" once there is one.
    int64_t creditedWin = 0;

    /// The record as the codec writes it.
    SaveValue toRecord() const;
    bool operator==(const PlayerInfo&) const = default;
};

/// Hearts and the seconds until the next one comes back (0 while they are full).
struct HeartsState {
    int hearts = 0;
    int secondsToNext = 0;
    bool operator==(const HeartsState&) const = default;
};

/// The answer of a heart refill: bought, short of diamonds, or hearts already full (-200).
enum BuyHeartsResult : int {
    BuyHeartsFailed = 0,
    BuyHeartsDone = 1,
    BuyHeartsFull = Constants::BUY_EXCEPTION,
};

class PlayerData {
public:
    static constexpr std::string_view kSaveFile = "pNormalLayer";
    static constexpr std::string_view kRecordName = "playInfo";
    static constexpr int PERHEARTTIME = 600;  ///< seconds per heart regained
    static constexpr int MAXHEARTS = 5;
    static constexpr int kHeartsPrice = 12;  ///< diamonds for a refill, whatever is missing
    /// Balances never grow past this (a saved number beyond it is clamped): the largest a save file
    /// keeps exactly, so a balance always reads back as it was written.
    static constexpr int64_t kMaxBalance = Settings::kMaxSavedWhole;

    /// Receives the analytics event names (the native bridge's AnalysisUMData).
    using AnalyticsSink = std::function<void(std::string_view eventName)>;

    /// Loads the record from `store` (the defaults, written at once, when it is missing or
    /// unreadable), then brings the hearts up to date by `clock`.
    PlayerData(std::shared_ptr<SaveStore> store, std::shared_ptr<const engine::Clock> clock,
               AnalyticsSink analytics = {});

    /// The live record: callers change the sound switches directly, then call saveChange.
    PlayerInfo& getPlayerInfo() { return m_playInfo; }
    /// Writes the record to "pNormalLayer"; false when the write failed.
    bool saveChange();
    /// Adds the beans and the hearts of stage win `serial` in one save, once: a serial at or below
    /// the last one credited changes nothing (false).
    bool creditWin(int64_t serial, int64_t beans, int hearts);
    /// True when the record did not come from a file (a first start, or a file that could not be
    /// read and had no good backup).
    bool startedFromDefaults() const { return m_startedFromDefaults; }
    /// True when the record in memory is stored: the last save succeeded.
    bool isStored() const { return m_stored; }

    /// Hearts after the recovery, and the seconds to the next heart.
    HeartsState getHearts();
    /// Adds n hearts (capped at 5, which stops the clock); a recovery moves the period start on by
    /// 600 s per heart. Saves and sends "recovery_heart" for n above 0; answers the hearts.
    int addHearts(int n, bool fromRecovery = false);
    /// Takes n hearts when at least n are held (taking from full starts the clock) and saves;
    /// n of 0 or less changes nothing. Answers the hearts.
    int subHearts(int n);
    /// The missing hearts, after the recovery.
    int getHeartsSubCount();
    /// 12 diamonds.
    int getHeartsPrice() const { return kHeartsPrice; }
    /// Refills the hearts for 12 diamonds: BuyHeartsFull when none is missing, BuyHeartsFailed when
    /// short of diamonds.
    BuyHeartsResult buyHearts();

    /// The bean balance.
    int64_t getBeans() const { return m_playInfo.playerBeans; }
    /// The diamond balance.
    int64_t getGolds() const { return m_playInfo.playerGolds; }
    /// Adds n beans and saves; nothing (false) when n is missing or not positive.
    bool addBeans(std::optional<int64_t> n);
    /// Adds n diamonds and saves; nothing (false) when n is missing or not positive.
    bool addGolds(std::optional<int64_t> n);
    /// Takes n beans when held and saves (true); more than held or negative: false, nothing changes;
    /// missing or 0: true, nothing changes.
    bool subBeans(std::optional<int64_t> n);
    /// Takes n diamonds when held and saves (true); else false and nothing changes.
    bool subGolds(int64_t n);
    /// Trades `diamonds` for `beans` in one save, so no crash can leave the beans without the
    /// diamonds taken: false, and nothing changes, when fewer diamonds are held, an amount is not
    /// positive or the beans would pass the balance cap.
    bool exchangeGoldsForBeans(int64_t diamonds, int64_t beans);

    // Forwarders to a tutorial object that is never set, so they do nothing; the working ones are
    // the tutorial record's.
    /// Does nothing.
    void endTeach() {}
    /// Does nothing.
    void addCurTeachStep() {}
    /// Does nothing.
    void playKong() {}
    /// Does nothing.
    void getCurTeachStep() {}

    /// The record read from a save, merged with the defaults and clamped to the fields' ranges;
    /// `now` starts a recovery period that a record with missing hearts lacks.
    static PlayerInfo infoFromRecord(const SaveValue& record, int64_t now, bool* repaired = nullptr);

private:
    int64_t now() const { return m_clock->wallSeconds(); }
    /// Credits the hearts regained since the period start (never negative: a clock set back
    /// restarts the period at now instead).
    void recoverHearts();
    /// addHearts without the save.
    void applyHearts(int n, bool fromRecovery);

    std::shared_ptr<SaveStore> m_store;
    std::shared_ptr<const engine::Clock> m_clock;
    AnalyticsSink m_analytics;
    PlayerInfo m_playInfo;
    bool m_stored = true;
    bool m_startedFromDefaults = false;
};
