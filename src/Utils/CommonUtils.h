// The utilities every screen and the board share, under one name: the sound names and functions,
// the stage result rules, the list helpers and the text look-up.
//
// Engine-free code (the board model) includes ResultRules.h alone.
#pragma once

#include <string>
#include <string_view>

#include "ResultRules.h"
#include "SoundUtils.h"

namespace CommonUtils {

/// The text of a key in the chosen language, or the key itself when it has none. Texts carry no
/// placeholders, so there are no arguments to format.
std::string localizableString(std::string_view key);

}  // namespace CommonUtils
