// The title screen, the first screen of the run: a touch on its play image replaces it by the world
// map (which joins the registry as `Map` from then on) and, on the Android build, opens the day's
// login reward when it has not been claimed. It claims no touch itself.
#pragma once

#include <memory>
#include <string>

#include "ScreenLayer.h"
#include "engine/Sprite.h"

class GameStartLayer : public ScreenLayer {
public:
    static constexpr const char* kLayoutName = "zjm2";

    std::string layoutName() const override { return kLayoutName; }
    const LayoutOwnerInfo& layoutOwnerInfo() const override;

    /// Touches at the dialogs' priority. The title then holds itself until its layer is shown (or
    /// cleaned up unshown): start-up hands on the layer alone.
    void initUI() override;
    /// A touch on the play image leaves for the map (once); never claims the touch.
    bool onTouchBegan(float x, float y) override;
    void onEnter() override { m_untilShown.reset(); }
    void onExit() override { m_untilShown.reset(); }

    /// The layout's own button and timeline callback: they do nothing.
    void onClickPlayGame() {}
    void rudongCallBack() {}

    engine::Sprite::Ptr sp_btnplay;

private:
    void leaveForMap();
    bool m_leaving = false;
    std::shared_ptr<GameStartLayer> m_untilShown;
};
