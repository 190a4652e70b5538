/*
 * Asks App::current() anew on every call instead of caching an owner, so callers have to check
 * stageProgress() and playerRecord() for null each time. Localized text passes through
 * setTextInPlayersLanguage, which sets a TrueType label's language before it writes the text,
 * while numbers go straight to the label.
 */
#include "StageEndCommon.h"

#include <string>

#include "App.h"
#include "CommonUtils.h"
#include "Localization.h"
#include "PlayerData.h"
#include "ShareKitManger.h"
#include "StageDataPlayer.h"
#include "engine/DeviceLanguage.h"
#include "engine/Label.h"
#include "engine/Log.h"
#include "engine/NumberPulseLabel.h"

namespace StageEnd {

StageDataPlayer* stageProgress() {
    App* a = App::current();
    return a ? a->registry().stageDataPlayer.get() : nullptr;
}

PlayerData* playerRecord() {
    App* a = App::current();
    return a ? a->registry().playerData.get() : nullptr;
}

std::vector<ItemTarget> collectedRows(const std::map<int, ItemTarget>* collected) {
    std::vector<ItemTarget> rows;
    if (!collected) return rows;
    rows.reserve(collected->size());
    // std::map iterates in ascending key order, so the rows come out sorted by type; the key
    // itself is not copied.
    for (const auto& [type, row] : *collected)
        rows.push_back(row);
    return rows;
}

void setLocalizedText(const engine::Node::Ptr& label, std::string_view key, std::string_view who) {
    if (!label) {
        engine::logWarning(who, ": no label for the text \"", key, "\"");
        return;
    }
    setTextInPlayersLanguage(label, CommonUtils::localizableString(key));
}

void setTextInPlayersLanguage(const engine::Node::Ptr& label, const std::string& text) {
    if (!label) return;
    // A TrueType label draws the player's language only in that language's font.
    if (auto* ttf = dynamic_cast<engine::Label*>(label.get())) {
        // With no language chosen, index 0 is looked up. An empty name leaves the label's language
        // as it was.
        const std::string_view iso = engine::DeviceLanguage::isoName(Localization::chosenLanguage().value_or(0));
        if (!iso.empty()) ttf->setLanguage(std::string(iso));
    }
    engine::setLabelText(label.get(), text);
}

void setNumberText(const engine::Node::Ptr& label, int64_t value, std::string_view who) {
    // The null test comes first, so label.get() is never null in the call; a node that takes no
    // text logs the same warning as a missing one.
    if (!label || !engine::setLabelText(label.get(), std::to_string(value)))
        engine::logWarning(who, ": no label for the number ", value);
}

void sendAnalytics(std::string_view eventName) { ShareKitManger::getInstance()->AnalysisUMData(eventName); }

}  // namespace StageEnd
