// The title screen, the first screen of the run: a touch on its play image replaces it by the world
// map (which joins the registry as `Map` from then on) and, on the Android build, opens the day's
// login reward when it has not been claimed. It claims no touch itself. While it shows, it decodes
// the map's pictures ahead, one a frame.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "ScreenLayer.h"
#include "engine/Scheduler.h"
#include "engine/Sprite.h"

class GameStartLayer : public ScreenLayer {
public:
    static constexpr const char* kLayoutName = "zjm2";

    std::string layoutName() const override { return kLayoutName; }
    const LayoutOwnerInfo& layoutOwnerInfo() const override;

    /// Touches at the dialogs' priority. Its layer then holds the title from the start (shown or
    /// not, until clean-up): start-up hands on the layer alone.
    void initUI() override;
    /// A touch on the play image leaves for the map (once); never claims the touch.
    bool onTouchBegan(float x, float y) override;
    /// Starts warming the map's pictures, one a frame, while the title plays.
    void onEnter() override;
    void onExit() override;

    /// The pictures the world map draws first, decoded while the title shows (with the stage
    /// buttons' number font) so that opening the map decodes nothing.
    static const std::vector<std::string>& mapPictures();

    /// The layout's own button and timeline callback: they do nothing.
    void onClickPlayGame() {}
    void rudongCallBack() {}

    engine::Sprite::Ptr sp_btnplay;

private:
    void leaveForMap();
    bool m_leaving = false;
    engine::TimerId m_warm = engine::kNoTimer;
    size_t m_warmed = 0;  // steps taken: two a picture and two for the font (its size, then its texture)
};
