// The pause dialog over a stage: the music and effects switches (stored in the player record),
// Resume, and Quit back to the world map, which first asks on the stages that cost a heart. It takes
// every touch while it is open and stops nothing: the board's timers, its animations and the music
// go on underneath.
#pragma once

#include <memory>
#include <string>

#include "ScreenLayer.h"
#include "engine/PushButton.h"

class TestStage;

class PauseLayer : public ScreenLayer {
public:
    static constexpr const char* kLayoutName = "ui_zanting";
    /// Depth of the dialog (and of its confirmation, above it) on the stage scene's layer.
    static constexpr int kDepth = 2;
    /// The switch pictures: whole image files.
    static constexpr const char* kMusicOn = "shengyin_kai.png";
    static constexpr const char* kMusicOff = "shengyin_guan.png";
    static constexpr const char* kEffectsOn = "yinyue_kai.png";
    static constexpr const char* kEffectsOff = "yinyue_guan.png";

    std::string layoutName() const override { return kLayoutName; }
    const LayoutOwnerInfo& layoutOwnerInfo() const override;

    /// The stage scene the dialog pauses (its id, its mode, its board and its layer).
    void setCallBackListener(std::weak_ptr<TestStage> stage) { callbackObj = std::move(stage); }

    /// Takes every touch (the buttons before it) and shows the switches as they stand.
    void initUI() override;

    // --- layout callbacks ----------------------------------------------------------------------
    void onResumeClick();
    void onQuitClick();
    void onClickBgMusic();
    void onClickEffect();
    /// Removes the dialog (a layout may fire it at the end of an animation).
    void zouCallBack();

    /// Quit's action: the board stops its timers, the stage scene's layer goes with everything on
    /// it, and the world map's layer comes in its place. Runs once.
    void quitStage();

    std::weak_ptr<TestStage> callbackObj;
    engine::PushButton::Ptr Btn_bgMusic, Btn_efMusic;

private:
    void refreshSwitchImages();

    bool m_quit = false;
};
