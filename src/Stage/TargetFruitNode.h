// The icon of one target kind in its slot of the stage's heads-up display: it stands still in the
// kind's resting look and gives a short shake whenever a collected piece of its kind lands.
#pragma once

#include <string>

#include "ScreenLayer.h"

class TargetFruitNode : public ScreenLayer {
public:
    static constexpr const char* kLayoutName = "doudong";

    /// What the icon is made with.
    struct InitData {
        int type = 0;  ///< the target kind shown
    };

    std::string layoutName() const override { return kLayoutName; }

    /// Takes the kind; called before createLayer.
    void initData(const InitData& data) { fruittype = data.type; }
    /// Starts the kind's idle sequence (a kind the layout does not draw runs none).
    void initUI() override;
    /// Runs the shake sequence of `kind`; it ends in the icon's resting look.
    void playShakeAnim(int kind);

    /// The idle sequence of a kind, or empty for a kind without one.
    static std::string idleSequenceOf(int kind);
    /// The shake sequence of a kind, or empty.
    static std::string shakeSequenceOf(int kind);

    int fruittype = 0;

private:
    void run(const std::string& sequence);
};
