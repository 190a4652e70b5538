// Fixed settings of the game that a build may replace. The save-file key lives here and nowhere
// else; it is never logged.
#pragma once

#include <cstddef>
#include <string_view>

// Builds that want their own key pass -DPLOVENDA_SAVE_KEY="\"Abcdefg\"" (seven ASCII letters).
// Changing it makes every existing save file unreadable, which the game treats as "no save yet".
#ifndef PLOVENDA_SAVE_KEY
#define PLOVENDA_SAVE_KEY "PlvFarm"
#endif

namespace Settings {

/// The key every save file is enciphered and deciphered with.
inline constexpr std::string_view kSaveFileKey = PLOVENDA_SAVE_KEY;

/// The extension of every save file ("pNormalLayer" is stored as "pNormalLayer.sav").
inline constexpr std::string_view kSaveFileExtension = ".sav";

/// Save files larger than this are refused on reading and never written (a record is a few KiB).
inline constexpr size_t kMaxSaveFileBytes = size_t{4} << 20;

/// Deepest table nesting a save record may have; deeper files are refused unread.
inline constexpr int kMaxSaveDepth = 32;

namespace detail {
constexpr bool isSevenLetters(std::string_view key) {
    if (key.size() != 7) return false;
    for (char c : key)
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))) return false;
    return true;
}
}  // namespace detail

static_assert(detail::isSevenLetters(kSaveFileKey), "PLOVENDA_SAVE_KEY must be seven ASCII letters");

}  // namespace Settings
