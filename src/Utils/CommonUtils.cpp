/*
 * Passes a text key on to the Localizable table's look-up.
 */
#include "CommonUtils.h"

#include "Localization.h"

namespace CommonUtils {

std::string localizableString(std::string_view key) { return Localizable.valueFor(key); }

}  // namespace CommonUtils
