// The world map: the hub of the run. It shows the player's beans, diamonds and hearts with the
// countdown to the next heart, hosts the scrolling board of stage buttons (MapScrollLayer), and opens
// the heart refill, the exchange, the offer wall, the task popup and the login-reward popup.
//
// One map object and one map layer exist for the whole run: Map::create builds them on its first
// call and answers the same pair afterwards. The map is the screen kept for the run
// (keptForRun): leaving the root layer takes its layer off intact, so its scroll position, buttons
// and badges are there again on the next visit.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "MapDialogs.h"
#include "PurchaseRequest.h"
#include "ScreenLayer.h"
#include "ShareKitManger.h"
#include "engine/DigitLabel.h"
#include "engine/Node.h"
#include "engine/Scheduler.h"
#include "engine/ScrollView.h"
#include "engine/Sprite.h"

class MapScrollLayer;

/// What addLabelAtlas may be told besides the label, the anchor and the scale.
struct LabelAtlasOptions {
    std::optional<std::string> str;       ///< the text (default: the label's own)
    std::optional<std::string> fontName;  ///< the digit strip (default "shuzi_18.png")
    std::optional<int> fontWidth;         ///< glyph width (default 18)
    std::optional<int> fontHeight;        ///< glyph height (default 32)
};

class Map : public ScreenLayer, public GemsRewardDisplay, public PurchaseListener {
public:
    static constexpr const char* kLayoutName = "ditu";
    /// The sequences of "ditu": the map's controls come in, and go away under a stage-start popup.
    static constexpr const char* kComeIn = "chuxian";
    static constexpr const char* kGoAway = "xiaoshi";
    /// Depth of the dialogs the map opens on its layer's parent, and of the reward tip.
    static constexpr int kDialogDepth = 2;
    static constexpr int kTipDepth = 3;

    /// The map object and its layer.
    struct Created {
        std::shared_ptr<Map> map;
        engine::Node::Ptr layer;
    };
    /// The running App's map and layer: built on the first call, the same pair on every later one.
    /// Empty (logged) outside a run; a layer that could not be built is null (logged once).
    static Created create();
    /// The map the running App made already, or null: nothing is built.
    static std::shared_ptr<Map> existing();

    std::string layoutName() const override { return kLayoutName; }
    const LayoutOwnerInfo& layoutOwnerInfo() const override;
    bool keptForRun() const override { return true; }

    /// Builds the stage board into the scroll view and centres the frontier, puts digit labels in
    /// place of the four numbers, writes the balances, hides the Android-only entries elsewhere.
    void initUI() override;
    /// Each entry: hearts, clock and balances; the head move after a won frontier stage, else the
    /// controls come in and the frontier flashes; the video-advertisement entry is shown.
    void onEnter() override;
    /// Each exit: the clock stops and the video-advertisement entry is hidden.
    void onExit() override;

    /// Writes the player's beans and diamonds into the display ("0" for a missing value).
    void initBeansAndDiamon() override;
    /// The tip for diamonds an offer-wall reward granted, over everything on the root layer.
    void showGemsRewardTip(int count) override;
    /// The heart dialog's purchase listener: hearts, clock and balances again.
    void UpdatePropsItemStatus(int propType, int newCount) override;
    /// Set when a won stage was the frontier; the head move clears it.
    void setNeedMoveHeadFlag(bool on) { needMoveHeadFlag = on; }
    /// Scrolls so that the frontier's button stands at half the window's height.
    void reSetContentOffSet();
    /// Runs one of the map's sequences by name.
    void runSequence(const std::string& name);

    /// A digit label in place of a layout label (which is hidden), in the label's parent at its
    /// position: anchor (1, 0.5) and scale 0.8 unless given, strip and glyphs from the options.
    /// Null for a missing label.
    static engine::DigitLabel::Ptr addLabelAtlas(const engine::Node::Ptr& label,
                                                 std::optional<engine::Vec2> anchor = std::nullopt,
                                                 std::optional<float> scale = std::nullopt,
                                                 const LabelAtlasOptions& options = {});
    /// Seconds as the clock shows them: minutes and seconds, two digits each, joined by "=" (the
    /// strip's colon): 125 gives "02=05".
    static std::string timeFormat(int seconds);

    /// Hearts and the countdown from the player record; below five hearts the one-second clock
    /// (re)starts, at five it stops and the countdown reads 00=00.
    void initTimeLabel();
    /// Stops the clock.
    void stopClock();

    // Buttons of "ditu".
    void onGoldClick();
    void onBeansClick();
    void onHeartClick();
    void OnTaskDailyClick();
    void OnTaskWeekClick();
    void onFreeGemsClick();

    std::shared_ptr<MapScrollLayer> mapScrollObj;
    bool isDidScroll = false;
    bool needMoveHeadFlag = false;
    /// The seconds to the next heart last shown.
    int time = 0;
    /// The running heart clock, kNoTimer when stopped.
    engine::TimerId sid = engine::kNoTimer;
    /// The dialogs the map's buttons and its popups open.
    MapDialogs dialogs;

    // Outlets of "ditu"; the four labels are digit labels once initUI has run.
    engine::Node::Ptr lb_beans, lb_diamon, lb_hearts, lb_time;
    engine::Sprite::Ptr sp_login, sp_task, sp_gems;
    engine::ScrollView::Ptr scrollView;

private:
    void startClock();
    /// Adds a dialog the dialogs made to the map layer's parent (the root layer) at z 2.
    void showDialog(const engine::Node::Ptr& dialog);
};
