// The flashes over the wild boar when a collected piece hits it, and the damage of a whole turn
// rising over it as a number.
#pragma once

#include <string>

#include "ScreenLayer.h"
#include "engine/Label.h"

class WildBoarHitEffect : public ScreenLayer {
public:
    static constexpr const char* kLayoutName = "hit";
    /// The hit flashes are "hit_1" to "hit_4".
    static constexpr int kHitFlashes = 4;

    std::string layoutName() const override { return kLayoutName; }
    const LayoutOwnerInfo& layoutOwnerInfo() const override;

    /// Runs a hit flash ("hit_1".."hit_4").
    void PlayHitAnim(const std::string& sequence);
    /// Shows "-n" over the boar and lets it rise and fade ("shuzi").
    void PlayBloodAnim(int n);

    /// End of a hit flash: nothing to do.
    void hitcallback() {}
    /// End of the damage number: the number goes.
    void displaybloodcallback();

    engine::Label::Ptr lb_blood;

private:
    void run(const std::string& sequence);
};
