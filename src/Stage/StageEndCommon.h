// Small pieces the stage-end screens share: the data owners of the running App (null outside a
// run), the collected rows as the result rule reads them, texts in the player's language, and
// the analytics event to the native bridge.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "StageRecord.h"
#include "engine/Node.h"

class PlayerData;
class StageDataPlayer;

namespace StageEnd {

/// The running App's stage progress, or null (no App, or none made).
StageDataPlayer* stageProgress();
/// The running App's player record, or null.
PlayerData* playerRecord();

/// The rows of a collected-targets table (null: none).
std::vector<ItemTarget> collectedRows(const std::map<int, ItemTarget>* collected);

/// Sets a label to the text of `key` in the player's language, in that language's font; logs
/// a missing label under `who`.
void setLocalizedText(const engine::Node::Ptr& label, std::string_view key, std::string_view who);
/// Writes `text` (already in the player's language) into a label of any kind, a TrueType one in
/// that language's font; nothing without a label.
void setTextInPlayersLanguage(const engine::Node::Ptr& label, const std::string& text);
/// Sets a label (any label kind) to a plain number; logs a missing label under `who`.
void setNumberText(const engine::Node::Ptr& label, int64_t value, std::string_view who);

/// Hands one analytics event to the native bridge.
void sendAnalytics(std::string_view eventName);

}  // namespace StageEnd
