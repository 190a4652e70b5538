// The game's texts in the device language: one table per language under assets/texts/, chosen once
// at start-up. A key the table lacks shows as the key itself; there is no fall-back language.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

/// The texts of one language, key to UTF-8 text.
class TextTable {
public:
    /// The text of a key, or the key itself when the table has none. The text is returned as it
    /// is: it is data, never a format ("%s" or "{}" in a text stay as written).
    std::string valueFor(std::string_view key) const;
    /// True when the table holds a text for the key.
    bool has(std::string_view key) const;
    /// The number of texts.
    size_t size() const { return m_texts.size(); }
    /// Every key and text.
    const std::map<std::string, std::string, std::less<>>& texts() const { return m_texts; }
    /// Replaces every text.
    void replace(std::map<std::string, std::string, std::less<>> texts) { m_texts = std::move(texts); }

private:
    std::map<std::string, std::string, std::less<>> m_texts;
};

/// The text table of the chosen language; empty until a language is chosen (every text shows as its key).
extern TextTable Localizable;

class Localization {
public:
    /// The table a language code selects ("Localizable_en" for 0 ...); empty for 9, 11 and unknown codes.
    static std::string_view tableForLanguage(int code);
    /// Reads assets/texts/<tableName>.json; nothing (with a log line) when it is missing or broken.
    static std::optional<std::map<std::string, std::string, std::less<>>> loadTable(std::string_view tableName);
    /// Fills Localizable with the table of `code`; a code without a table, or a table that cannot be
    /// read, leaves it empty.
    static void chooseLanguage(int code);
    /// chooseLanguage with the device language (engine::DeviceLanguage::code()).
    static void chooseDeviceLanguage();
    /// The code given to the last chooseLanguage, or nothing before the first.
    static std::optional<int> chosenLanguage();
};
