// The tutorial overlay over a stage: it dims the stage, shows a hand and the text of the current
// step, lets touches through only inside the step's pass-through area (they reach the board or the
// button below), moves to the next step when the board, a prop button or the confirm bar says so,
// and at the end records the tutorial as finished and removes itself. A step without a
// pass-through area ends the tutorial at the next touch, wherever it lands.
//
// The layout of each tutorial names, per step n, the pass-through node of the step (`cz_1` ...,
// whose own box (0, 0, width, height) is the area), its label (`lb_teach<n>` or `lb_<n>`) and a
// sequence named by the step's aniName (the auto-play sequence shows step 1); "kong" blanks the
// current step while the board plays.
#pragma once

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ScreenLayer.h"
#include "TeachOverlay.h"

class TeachBase : public ScreenLayer, public TeachOverlay {
public:
    /// The sequence that blanks the current step.
    static constexpr const char* kEmptySequence = "kong";

    explicit TeachBase(const TeachOverlayConfig& config);

    std::string layoutName() const override { return layoutFile; }
    const LayoutOwnerInfo& layoutOwnerInfo() const override;

    /// Takes every touch before any other handler of the game, starts at step 1 and puts each
    /// step's text ("TeachStage_<stage>_<n>") into its label.
    void initBase();

    /// True claims the touch: outside the step's area; inside it the touch goes on below. A step
    /// without an area ends the tutorial and claims the touch.
    bool onTouchBegan(float x, float y) override;

    /// The next step (its number), or after the last the end: the tutorial is recorded as
    /// finished and the overlay removed (nothing is answered).
    std::optional<int> addCurTeachStep() override;
    /// Ends the tutorial at once.
    void endTeach();
    void playKong() override;
    bool isMove() const override;
    std::optional<std::array<int, 2>> getSDIndex() const override;
    /// The current step, 1 to the number of steps.
    int getCurTeachStep() const { return curStep; }
    /// Bound by the layouts; does nothing.
    void callBack() {}
    /// Takes the overlay off the screen; the tutorial is not recorded.
    void dismiss() override;

    /// The tutorial record (outlives every overlay).
    TeachDataPlayer* parObj = nullptr;
    /// The layout of this tutorial.
    std::string layoutFile;
    /// The steps.
    std::vector<TeachStep> inf;
    int stageId = 0;
    int curStep = 1;

private:
    /// The layer is on the running scene (once removed, or gone with its stage, it counts as gone).
    bool shown() const;
    const TeachStep* current() const;
    int steps() const { return static_cast<int>(inf.size()); }
};

/// The overlay class every tutorial entry names: the base, set up when its layout is built.
class TeachChanzi : public TeachBase {
public:
    static constexpr const char* kClassName = "TeachChanzi";
    using TeachBase::TeachBase;
    void initUI() override { initBase(); }

    /// The overlay maker the tutorial record is given: a TeachChanzi for its class name, else
    /// nothing (logged).
    static std::shared_ptr<TeachOverlay> make(const std::string& overlayClass, const TeachOverlayConfig& config);
};
