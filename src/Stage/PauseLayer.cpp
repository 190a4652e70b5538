/*
 * Wires the pause layout to its handlers, switches the music and the effects, and closes the
 * dialog or leaves the stage. Both switches take the same path: change the settings inside the
 * player record, apply the change to the sound, save the record, then redraw the pictures from it.
 * The stage is held weakly, so a handler that needs it locks it first and has a fall-back for when
 * it is gone. Quit reaches quitStage either directly or through a confirmation, and m_quit lets
 * that exit happen only once.
 */
#include "PauseLayer.h"

#include "ATC.h"
#include "App.h"
#include "BreakHeartConfirm.h"
#include "Constants.h"
#include "FruitChessBox.h"
#include "PlayerData.h"
#include "ScreenFlow.h"
#include "SettlementWorld.h"
#include "SoundUtils.h"
#include "StageLauncher.h"
#include "TestStage.h"
#include "UI.h"
#include "engine/Log.h"
#include "engine/Sprite.h"

namespace {

// Null without a running App or without player data in its registry, so callers check it. The
// pointer is not owned.
PlayerData* playerRecord() {
    App* a = App::current();
    return a ? a->registry().playerData.get() : nullptr;
}

// A button the layout did not supply is skipped, so the other switch still gets its picture.
void showImage(const engine::PushButton::Ptr& button, const char* image) {
    if (!button) return;
    button->setBackgroundForState(engine::Sprite::createWithSpriteFrame(UI::getUIImageFrame(image)),
                                  engine::PushButton::State::Normal);
}

}  // namespace

const LayoutOwnerInfo& PauseLayer::layoutOwnerInfo() const {
    // Built on the first call and shared by every PauseLayer: the entries are member pointers and
    // refer to no particular dialog.
    static const LayoutOwnerInfo info = LayoutOwnerInfo::make<PauseLayer>({
        {"Btn_bgMusic", &PauseLayer::Btn_bgMusic},
        {"Btn_efMusic", &PauseLayer::Btn_efMusic},
        {"onResumeClick", &PauseLayer::onResumeClick},
        {"onQuitClick", &PauseLayer::onQuitClick},
        {"onClickBgMusic", &PauseLayer::onClickBgMusic},
        {"onClickEffect", &PauseLayer::onClickEffect},
        {"zouCallBack", &PauseLayer::zouCallBack},
    });
    return info;
}

void PauseLayer::initUI() {
    registTouch(TouchPriority::kDialog);
    const int buttons = TouchPriority::buttonsOf(TouchPriority::kDialog);
    setTouchPriorityOfFields(buttons);
    // The switches are buttons of the dialog too: under its blanket claim they would never be reached.
    for (const auto& button : {Btn_bgMusic, Btn_efMusic})
        if (button) button->setTouchPriority(buttons);
    refreshSwitchImages();
}

void PauseLayer::refreshSwitchImages() {
    // Without a player record the pictures show the default-constructed settings.
    SoundSettings settings;
    if (PlayerData* player = playerRecord()) settings = player->getPlayerInfo().SettingInfo;
    showImage(Btn_bgMusic, settings.settingBgMusic ? kMusicOn : kMusicOff);
    showImage(Btn_efMusic, settings.setttingEffectMusic ? kEffectsOn : kEffectsOff);
}

void PauseLayer::onClickBgMusic() {
    CommonUtils::playEffect(CommonUtils::ef_button);
    PlayerData* player = playerRecord();
    if (!player) {
        engine::logWarning("PauseLayer: no player record to keep the music switch in; nothing changes");
        return;
    }
    // A reference into the record, so the change below is what saveChange stores.
    SoundSettings& settings = player->getPlayerInfo().SettingInfo;
    if (settings.settingBgMusic) {
        settings.settingBgMusic = false;
        CommonUtils::stopBG();
    } else {
        // The switch is stored as on even when the stage is gone; only the playing is skipped
        // then.
        settings.settingBgMusic = true;
        if (const auto stage = callbackObj.lock())
            CommonUtils::playBG(stage->stageMusic(), ATC::GAME_VOLUME);
        else
            engine::logWarning("PauseLayer: no stage scene to play the music of");
    }
    player->saveChange();
    refreshSwitchImages();
}

void PauseLayer::onClickEffect() {
    // Heard only while the effects are on: switching them on is silent.
    CommonUtils::playEffect(CommonUtils::ef_button);
    PlayerData* player = playerRecord();
    if (!player) {
        engine::logWarning("PauseLayer: no player record to keep the effects switch in; nothing changes");
        return;
    }
    SoundSettings& settings = player->getPlayerInfo().SettingInfo;
    settings.setttingEffectMusic = !settings.setttingEffectMusic;
    // The new setting picks the volume: from on to off gives 0, from off to on gives the default
    // volume.
    CommonUtils::setDefaultEffectVolume(settings.setttingEffectMusic ? Constants::DEFAULT_EFFECT_MUSIC_VOLUME : 0.f);
    player->saveChange();
    refreshSwitchImages();
}

void PauseLayer::onResumeClick() {
    CommonUtils::playEffect(CommonUtils::ef_button);
    removeSelf();
}

void PauseLayer::zouCallBack() { removeSelf(); }

void PauseLayer::onQuitClick() {
    if (m_quit) return;
    CommonUtils::playEffect(CommonUtils::ef_button);
    const auto stage = callbackObj.lock();
    if (!stage) {
        engine::logWarning("PauseLayer: no stage scene to quit; the dialog closes");
        removeSelf();
        return;
    }
    // The first heart stage itself already asks: only ids below kFirstHeartStage quit at once.
    if (stage->stageId < Constants::kFirstHeartStage) {
        quitStage();
        return;
    }
    // The heart this stage cost comes back only with a win: ask first.
    const std::weak_ptr<PauseLayer> weak = std::static_pointer_cast<PauseLayer>(shared_from_this());
    // The confirmation gets only the weak link, so it does not keep this dialog alive, and an
    // answer after the dialog is gone does nothing.
    auto confirm = std::make_shared<BreakHeartConfirm>(BreakHeartConfirm::Args{[weak] {
        if (const auto self = weak.lock()) self->quitStage();
    }});
    if (!ScreenFlow::addDialog(stage->layer.get(), confirm->createLayer(), kDepth))
        engine::logError("PauseLayer: the heart-loss question could not be shown; the stage goes on");
}

void PauseLayer::quitStage() {
    if (m_quit) return;
    // Set before anything is removed, so a second call during the removal returns at the check
    // above.
    m_quit = true;
    // The stage scene's layer holds this dialog: keep it until the move is over.
    const auto keep = shared_from_this();
    const auto stage = callbackObj.lock();
    if (!stage) {
        removeSelf();
        return;
    }
    // Done while the stage still leads to its board, before its layer is taken off the root. A
    // stage without a board skips it.
    if (stage->fruitChessBox) stage->fruitChessBox->ExitChessBoxUnRegister();
    SettlementNavigation::leaveStageToMap(stage->layer);
}
