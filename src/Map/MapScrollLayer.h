// The scrolling content of the world map: one button per stage at the place its layout marks,
// coloured by the stage's mode and locked beyond the frontier, a star badge on every stage won, the
// player's head marker on the frontier and a flash on the frontier button. A tap on an open button
// opens the stage-start popup (or the heart refill with no heart left); after the frontier stage
// was won, the next map entry glides the head to the new frontier, unlocks it and opens its popup.
//
// Built once with the map and kept as long as it: the buttons change only through the head move and
// the badges.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ScreenLayer.h"
#include "engine/Node.h"
#include "engine/PushButton.h"
#include "engine/Sprite.h"

class Map;

// The board and its small nodes are parts of the map, kept for the run: their owners hold them.

/// A star badge over a won stage's button: "ButtonStar2" for two stars, "ButtonStar3" otherwise
/// (one star shows only its middle star).
class ButtonStarLayer : public ScreenLayer {
public:
    struct Args {
        int starNum = 0;  ///< 1, 2 or 3
    };
    explicit ButtonStarLayer(Args args);

    std::string layoutName() const override { return starNum == 2 ? "ButtonStar2" : "ButtonStar3"; }
    const LayoutOwnerInfo& layoutOwnerInfo() const override;
    void initUI() override;
    /// Part of the map, kept for the run: its board holds it, never its layer.
    bool keptForRun() const override { return true; }

    int starNum;
    engine::Sprite::Ptr sp_star1, sp_star3;
};

/// The player's head marker.
class ButtonHead : public ScreenLayer {
public:
    std::string layoutName() const override { return "ButtonHead"; }
    bool keptForRun() const override { return true; }
};

/// The flash on the frontier button; its "flash" sequence replays on every map entry.
class ButtonFlash : public ScreenLayer {
public:
    std::string layoutName() const override { return "ButtonFlash"; }
    void initUI() override {}
    bool keptForRun() const override { return true; }
};

class MapScrollLayer : public ScreenLayer {
public:
    static constexpr const char* kLayoutName = "mapScrollLayer1";
    /// The board's content height, whatever the layout says.
    static constexpr float kContentHeight = 11360.f;
    /// Tag of a stage's star badge: kStarTagBase + the stage id.
    static constexpr int kStarTagBase = 8000;
    /// Seconds the head takes from the old frontier's button to the new one.
    static constexpr float kHeadMoveSeconds = 0.5f;
    /// The stage buttons' number font and its scale and anchor on the button.
    static constexpr const char* kTitleFont = "Fruit_shu_Font.fnt";
    static constexpr float kTitleScale = 0.4f;
    /// The event the stage progress sends when a stage's stars rise.
    static constexpr const char* kStarEvent = "BUTTON_STARNUM_CHANGE";

    struct Args {
        std::weak_ptr<Map> parObj;
    };
    explicit MapScrollLayer(Args args) : parObj(std::move(args.parObj)) {}

    std::string layoutName() const override { return kLayoutName; }
    const LayoutOwnerInfo& layoutOwnerInfo() const override;
    /// Kept for the run with the map, which holds it; its layer never does (the map's layer is
    /// taken off between visits without clean-up, so a hold by the layer would never end).
    bool keptForRun() const override { return true; }

    /// Builds the buttons, locks, badges and the head, and listens for star changes.
    void initUI() override;

    /// The position of a stage's button in the button layer (default: the frontier's), or (0, 0)
    /// for a stage without a button.
    engine::Vec2 getCurStageButtonPos(std::optional<int> stageId = std::nullopt) const;
    /// Puts the flash on the frontier button and replays it (only placed on the very first call,
    /// when its layout plays the first flash by itself).
    void rePlayFlash();
    /// The head's glide to the new frontier after a won frontier stage; at its end the button
    /// unlocks, the flash moves to it, its popup opens and the map's flag clears. False when there
    /// is nothing to move to (the frontier's button is open already, or there is none): the flag is
    /// cleared and nothing moves.
    bool headMoveToNext();
    /// Redraws a stage's star badge (nothing for a stage without stars or without a button).
    void reSetOneButtonStar(int stageId);
    /// Handler of every stage button.
    void onStageClick(engine::PushButton* sender, engine::ControlEvent event);
    /// Opens the stage-start popup of a stage on the map's own layer at z 2.
    void starStageById(int stageId);
    /// Enables a stage's button and shows its number.
    void setStageBtnEnable(int stageId);

    /// The button of a stage, or null when it has none.
    engine::PushButton::Ptr button(int stageId) const;
    /// The highest stage id the board looked for a place for.
    int lastStageId() const { return m_buttons.empty() ? 0 : static_cast<int>(m_buttons.size()) - 1; }
    /// True while the head glides.
    bool isHeadMoving() const { return m_headMoving; }

    std::weak_ptr<Map> parObj;
    engine::Node::Ptr buttonBaseLayer;
    /// The head marker's layer, built once.
    engine::Node::Ptr headLayer;
    /// The flash, made on first use.
    std::shared_ptr<ButtonFlash> flashObj;

private:
    void placeFlash();
    void addBadge(int stageId, int stars);

    std::vector<engine::PushButton::Ptr> m_buttons;  // index = stage id; null without a place
    std::shared_ptr<ButtonHead> m_head;
    std::map<int, std::shared_ptr<ButtonStarLayer>> m_badges;
    bool m_flashAdded = false;
    bool m_headMoving = false;
};
