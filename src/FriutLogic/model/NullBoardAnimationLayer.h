// An animation layer that shows nothing: every call does nothing. Tests, the harness and tools
// derive their fakes from it and override only the calls they record.
//
// Note for a board that plays turns on it: GainFruitAnimation must go on to the board's
// playAllDropAnim, which this one does not do; a fake under a turn overrides it.
#pragma once

#include "BoardPlayHooks.h"

#include <string>
#include <vector>

/// Every call of BoardAnimationLayer as a no-op, on top of any interface that extends it.
template <class Layer>
class NullBoardAnimationLayerOf : public Layer {
public:
    void updateIceLander(int, bool) override {}
    void AddGainFruitSp(int, float, float, int, bool) override {}
    void GainFruitAnimation() override {}
    void AddEggAnimal(int, float, float) override {}
    void refreshChessAnim() override {}
    void GoodsSpriteTipsAnim(int, int, float, float, const std::string&, int) override {}
    void CleanPreTipsFruit(const std::vector<HintTag>&) override {}
    void AddFlowerSp(int, int, int, float, float) override {}
    void AddPailSp(int, int, int, float, float) override {}
    void IceLanderAnimation() override {}
    void FlowerAnimation() override {}
    void PailAnimation() override {}
};

/// The board model's animation layer that shows nothing.
using NullBoardAnimationLayer = NullBoardAnimationLayerOf<BoardAnimationLayer>;
