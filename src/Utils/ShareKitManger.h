// The app's native side, as the desktop build has it: analytics events and advertisement and
// offer-wall requests go nowhere but a log of JSON lines in the writable folder (and a list kept
// for tests); the offer-wall reward comes back through GF_CallbackGems, which checks it first.
#pragma once

#include <nlohmann/json_fwd.hpp>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

/// Request kinds and arguments of requestPushApplication.
inline constexpr int PUSH_WALL = 1;             ///< open the offer wall
inline constexpr int PUSH_ADVERTISEMENT = 2;    ///< advertisement after a stage
inline constexpr int PUHS_VIDEO = 3;            ///< the map's video-advertisement entry (1 shown, 0 hidden)
inline constexpr int OFFERWALL_THIRDPARTY = 1;  ///< offer-wall provider code; not used
inline constexpr int CUSTOM_THIRDPARTY = 2;     ///< provider code sent with every offer-wall request
inline constexpr int AD_RATE_BEFORE = 3;        ///< advertisement argument after a stage up to 20
inline constexpr int AD_RATE_AFTER = 0;         ///< advertisement argument after a later stage

/// Where offer-wall diamonds go: the player record implements it.
class GemsWallet {
public:
    virtual ~GemsWallet() = default;
    /// Adds `count` (1 to the reward cap) diamonds and saves the record; true when the save stored
    /// it, false when it is credited in memory only (the save failed).
    virtual bool addRewardGolds(int count) = 0;
};

/// What shows a credited reward: the world map's balances and the reward tip above every dialog.
class GemsRewardDisplay {
public:
    virtual ~GemsRewardDisplay() = default;
    /// Refreshes the bean and diamond display.
    virtual void initBeansAndDiamon() = 0;
    /// Shows the tip for `count` diamonds received.
    virtual void showGemsRewardTip(int count) = 0;
};

class ShareKitManger {
public:
    /// The largest reward the native side may grant at once; more is taken for a fault or a forgery.
    static constexpr int kMaxRewardGems = 10000;
    /// The log's file name in the writable folder.
    static constexpr std::string_view kLogFileName = "native_bridge.jsonl";
    /// The log file is started afresh past this size; the one before stays as `<name>.1`.
    static constexpr size_t kLogRotateBytes = size_t{1} << 20;
    /// Lines kept in memory (lines()); older ones are dropped.
    static constexpr size_t kKeptLines = 1000;

    /// A bridge whose log lives in `writableDir` (empty: no log file, the lines are only kept).
    explicit ShareKitManger(std::string writableDir);

    /// The bridge every caller uses; a later App installs its own with setInstance. Until then one
    /// over the engine's writable folder.
    static std::shared_ptr<ShareKitManger> getInstance();
    /// Replaces what getInstance answers (null: the default is made again on the next call).
    static void setInstance(std::shared_ptr<ShareKitManger> bridge);

    /// Hands one analytics event to the native side.
    void AnalysisUMData(std::string_view eventName);
    /// Hands the native side a request of a kind (PUSH_WALL ...) with its argument.
    void requestPushApplication(int kind, int argument);

    /// The player record that rewards are credited to (held weakly).
    void setGemsWallet(std::weak_ptr<GemsWallet> wallet) { m_wallet = std::move(wallet); }
    /// What refreshes and shows a reward once credited (held weakly; none: credit only).
    void setGemsRewardDisplay(std::weak_ptr<GemsRewardDisplay> display) { m_display = std::move(display); }
    /// Checks a reward from the native side and, when it is a whole number from 1 to the cap,
    /// credits it once, refreshes the display and shows the tip; true when credited. Anything else
    /// is refused with a log line.
    bool receiveGemsReward(const nlohmann::json& count);
    /// False when the last credited reward could not be saved (it stays credited in memory).
    bool lastRewardSaved() const { return m_lastRewardSaved; }

    /// The whole number of diamonds a reward grants, or nothing with the reason in `reason`.
    static std::optional<int> checkGemsReward(const nlohmann::json& count, std::string* reason = nullptr);

    /// The last lines written (one JSON object each, at most kKeptLines), oldest first.
    const std::vector<std::string>& lines() const { return m_lines; }
    /// The log file's path; empty when there is none.
    const std::string& logPath() const { return m_logPath; }

private:
    void write(const nlohmann::json& line);

    std::string m_logPath;
    std::vector<std::string> m_lines;
    std::weak_ptr<GemsWallet> m_wallet;
    std::weak_ptr<GemsRewardDisplay> m_display;
    bool m_warnedWrite = false;
    bool m_lastRewardSaved = true;
};

/// Called by the native side when the offer wall grants diamonds: getInstance()->receiveGemsReward.
bool GF_CallbackGems(const nlohmann::json& count);
/// A reward as the native side sends it in text ("25"): the number when the text is one and nothing
/// else (no blanks around it), else the text itself (which the reward check then refuses).
nlohmann::json gemsRewardFromText(std::string_view text);
