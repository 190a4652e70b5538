// Reads the fields of a loaded save record defensively: a field that is missing, of the wrong kind
// or out of its range takes its default (or is clamped) with one warning line, so a record from an
// older or hand-edited file always gives a usable owner.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "SaveValue.h"

class RecordReader {
public:
    /// Reads fields of `record` (any kind; a non-table reads as an empty record) for the owner named
    /// `owner` in the log lines.
    RecordReader(const SaveValue& record, std::string owner);

    /// A whole number in [lo, hi]: missing or not whole gives `fallback`, out of range is clamped.
    int64_t wholeNumber(std::string_view key, int64_t fallback, int64_t lo, int64_t hi);
    /// The same, for fields that are ints.
    int intField(std::string_view key, int fallback, int lo, int hi) {
        return static_cast<int>(wholeNumber(key, fallback, lo, hi));
    }
    /// A whole number in [lo, hi]; missing, not whole or out of range gives `fallback` (for settings
    /// where a clamped value would be as wrong as any other).
    int intInRangeOr(std::string_view key, int fallback, int lo, int hi);
    /// A whole number in [lo, hi], or nothing when the field is absent (a wrong value is noted).
    std::optional<int64_t> optionalWholeNumber(std::string_view key, int64_t lo, int64_t hi);
    /// A boolean; missing or another kind gives `fallback`.
    bool boolean(std::string_view key, bool fallback);
    /// A boolean, or nothing when the field is absent.
    std::optional<bool> optionalBoolean(std::string_view key);
    /// A string; missing or another kind gives `fallback`.
    std::string string(std::string_view key, std::string_view fallback);
    /// A sub-table, or nil when absent or of another kind (noted when present but not a table).
    const SaveValue& table(std::string_view key);
    /// The values of a list field in key order (number keys 1, 2, 3 ... and any others after them);
    /// values that are not whole numbers in [lo, hi] are dropped, repeats kept once.
    std::vector<int> idList(std::string_view key, int lo, int hi);

    /// True when any field needed a default or a clamp.
    bool repaired() const { return m_repaired; }
    /// Records a repair made by the caller, with a warning line.
    void note(std::string_view key, std::string_view what);

    /// True when `value` is a finite whole number in [lo, hi].
    static bool isWholeIn(const SaveValue& value, int64_t lo, int64_t hi);

private:
    const SaveValue& m_record;
    std::string m_owner;
    bool m_repaired = false;
};
