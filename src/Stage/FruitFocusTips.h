// The focus marker over the selected piece (or the cell a prop aims at): layout "tishi". Its four
// sequences pulse for as long as it is shown; the animation layer takes it off.
#pragma once

#include <string>

#include "ScreenLayer.h"

class FruitFocusTips : public ScreenLayer {
public:
    std::string layoutName() const override { return "tishi"; }
    /// Runs a marker sequence ("focusTipsAnim", "focusTipsAnim_chanzi", "focusTipsAnim_tuolaji",
    /// "focusTipsAnim_mobang").
    void PlayFocusTipsAnim(const std::string& sequence);
};
