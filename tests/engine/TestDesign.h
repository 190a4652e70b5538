// The design area the engine's tests lay their scenes out in — any would do; a phone's portrait
// screen at scale 1 keeps the numbers readable — and a director configuration in it.
#pragma once

#include "engine/Director.h"

namespace engine_test {

inline constexpr engine::Size kDesignSize{640.f, 1136.f};

/// `c` laid out in kDesignSize (its pixels too, unless it sets them).
inline engine::DirectorConfig inDesign(engine::DirectorConfig c = {}) {
    c.designSize = kDesignSize;
    return c;
}

}  // namespace engine_test
