/*
 * Keeps the texts of one language in the global Localizable and fills it from a JSON file.
 * chooseLanguage is the path through it: it records the code, empties the table, maps the code to
 * a table name and moves in what loadTable read. A failure on the way ends with a log line and an
 * empty table, so lookups give back their keys. Nothing here takes a lock, so the language has to
 * be chosen before other threads look texts up.
 */
#include "Localization.h"

#include <nlohmann/json.hpp>

#include <array>

#include "engine/Assets.h"
#include "engine/DeviceLanguage.h"
#include "engine/FileSystem.h"
#include "engine/Log.h"

TextTable Localizable;

namespace {

// Indexed by language code; Hungarian (9) and Arabic (11) have no table of their own.
constexpr std::array<std::string_view, engine::kLanguageCount> kTables = {
    "Localizable_en", "Localizable_ch",
    "Localizable_fr", "Localizable_it",
    "Localizable_ge", "Localizable_sp",
    "Localizable_ru", "Localizable_ko",
    "Localizable_jp", "",
    "Localizable_po", "",
    "Localizable_du", "Localizable_id",
    "Localizable_in", "Localizable_my",
    "Localizable_ph", "Localizable_th",
    "Localizable_vn",
};

// Text tables are small; anything bigger is not one of ours.
constexpr size_t kMaxTableBytes = size_t{1} << 20;

// Set even when the code has no table: it tells which language was asked for, not that texts were
// loaded.
std::optional<int> g_chosen;

}  // namespace

std::string TextTable::valueFor(std::string_view key) const {
    auto it = m_texts.find(key);
    // A text that is present but empty comes back empty; only a missing key is echoed. The result
    // is a copy, so it outlives a later replace.
    return it == m_texts.end() ? std::string(key) : it->second;
}

bool TextTable::has(std::string_view key) const { return m_texts.find(key) != m_texts.end(); }

std::string_view Localization::tableForLanguage(int code) {
    // The negative test has to come before the cast, which would turn -1 into a huge index.
    if (code < 0 || code >= static_cast<int>(kTables.size())) return {};
    return kTables[static_cast<size_t>(code)];
}

std::optional<std::map<std::string, std::string, std::less<>>> Localization::loadTable(std::string_view tableName) {
    const std::string relative = "texts/" + std::string(tableName) + ".json";
    const auto path = engine::assets::find(relative);
    if (!path) {
        engine::logWarning("text table ", relative, " not found; texts show as their keys");
        return std::nullopt;
    }
    const std::optional<std::string> bytes = engine::FileSystem::readFile(path->string(), kMaxTableBytes);
    if (!bytes) {
        engine::logWarning("text table ", path->string(), " cannot be read; texts show as their keys");
        return std::nullopt;
    }
    // With exceptions off, malformed text yields a discarded value, which the next test turns into
    // a warning.
    const nlohmann::json json = nlohmann::json::parse(*bytes, nullptr, /*allow_exceptions=*/false);
    if (json.is_discarded() || !json.is_object()) {
        engine::logWarning("text table ", path->string(), " is not a JSON object; texts show as their keys");
        return std::nullopt;
    }
    std::map<std::string, std::string, std::less<>> texts;
    for (const auto& [key, value] : json.items()) {
        if (!value.is_string()) {
            engine::logWarning("text table ", path->string(), ": the text of ", key, " is not a string; skipped");
            continue;
        }
        texts.emplace(key, value.get<std::string>());
    }
    return texts;
}

void Localization::chooseLanguage(int code) {
    g_chosen = code;
    // Emptied before the lookup, so a language that fails to load never shows the previous
    // language's texts.
    Localizable.replace({});
    const std::string_view table = tableForLanguage(code);
    if (table.empty()) {
        engine::logInfo("language code ", code, " has no text table; texts show as their keys");
        return;
    }
    if (auto texts = loadTable(table)) Localizable.replace(std::move(*texts));
}

void Localization::chooseDeviceLanguage() { chooseLanguage(engine::DeviceLanguage::code()); }

std::optional<int> Localization::chosenLanguage() { return g_chosen; }
