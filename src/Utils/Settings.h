// Fixed settings of the game that a build may replace. The save-file key lives here and nowhere
// else; it is never logged.
#pragma once

#include <cstddef>
#include <string_view>

// Builds that want their own key pass -DPLOVENDA_SAVE_KEY="\"Abcdefg\"" (seven ASCII letters).
// Changing it makes every existing save file unreadable: the game keeps such files aside as ".bad"
// copies and starts without them.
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

/// The largest whole number a save file keeps exactly: numbers are written with 14 significant
/// digits, so a count or balance above it would read back as another number.
inline constexpr long long kMaxSavedWhole = 99'999'999'999'999;

/// Beside every save file: the previous good copy (`pNormalLayer.sav.bak`), which a save replaces
/// and the loader falls back to, and the files that could not be read, kept aside instead of being
/// overwritten (`pNormalLayer.sav.bad`, then `.bad.1`, `.bad.2`, newest first).
inline constexpr std::string_view kBackupSuffix = ".bak";
inline constexpr std::string_view kBadCopySuffix = ".bad";
inline constexpr int kKeptBadCopies = 3;

/// The file in the data folder whose lock a running game holds: one game per data folder.
inline constexpr std::string_view kDataFolderLockName = "plovenda.lock";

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
