// Windowed tests run on SDL's offscreen driver, which behaves like a window but shows nothing.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>

namespace test_support {

/// True in the AddressSanitizer build.
constexpr bool addressSanitized() {
#if defined(__SANITIZE_ADDRESS__)
    return true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    return true;
#else
    return false;
#endif
#else
    return false;
#endif
}

/// Software drawing into the driver's own framebuffer: otherwise the offscreen driver draws
/// through a GL emulation that is slow.
inline void useOffscreenWindow() {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("SDL_RENDER_DRIVER", "software", 1);
    setenv("SDL_FRAMEBUFFER_ACCELERATION", "0", 1);
}

/// Back to the dummy driver every other test uses.
inline void leaveOffscreenWindow() {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    unsetenv("SDL_RENDER_DRIVER");
    unsetenv("SDL_FRAMEBUFFER_ACCELERATION");
}

}  // namespace test_support

// The offscreen driver still starts Mesa's JIT, which deadlocks inside the sanitizer's slow
// unwinder; the window paths are covered by the plain build.
#define SKIP_WINDOW_TEST_UNDER_ASAN()                                                       \
    do {                                                                                    \
        if (test_support::addressSanitized())                                               \
            GTEST_SKIP() << "window tests run in the plain build (Mesa's JIT vs. ASan)";    \
    } while (0)
