/*
 * Looks up single fields of a save record and swaps what cannot be used for a default, a range
 * limit or nothing. Each repair passes through note, which logs it and sets a flag that stays set,
 * so an owner asks repaired() after its last read to learn whether the record should be written
 * back. The optional readers treat an absent field as normal and leave the flag alone. Numbers are
 * tested as doubles and converted to integers only once they are known to fit.
 */
#include "RecordReader.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <utility>

#include "engine/Log.h"

// Only a reference to the record is kept, so the record must outlive the reader.
RecordReader::RecordReader(const SaveValue& record, std::string owner) : m_record(record), m_owner(std::move(owner)) {}

void RecordReader::note(std::string_view key, std::string_view what) {
    m_repaired = true;
    engine::logWarning(m_owner, ": saved field ", key, " ", what);
}

// Logs nothing; the callers note the failure in their own words. Infinity equals its own floor, so
// the finite test is what rejects it.
bool RecordReader::isWholeIn(const SaveValue& value, int64_t lo, int64_t hi) {
    if (!value.isNumber()) return false;
    const double d = value.numberOr(0);
    if (!std::isfinite(d) || std::floor(d) != d) return false;
    return d >= static_cast<double>(lo) && d <= static_cast<double>(hi);
}

// With a range of 0 to 5 and a fallback of 4, a saved 7 gives 5, -1 gives 0 and 2.5 gives 4.
int64_t RecordReader::wholeNumber(std::string_view key, int64_t fallback, int64_t lo, int64_t hi) {
    const SaveValue& v = m_record.get(key);
    if (v.isNil()) {
        note(key, "is missing; using the default");
        return fallback;
    }
    // A value that is no number becomes NaN here and so leaves by the same branch as a fraction or
    // an infinity.
    const double d = v.numberOr(std::nan(""));
    if (!std::isfinite(d) || std::floor(d) != d) {
        note(key, "is not a whole number; using the default");
        return fallback;
    }
    // Compare as doubles first: a huge stored number must not overflow the cast.
    if (d < static_cast<double>(lo)) {
        note(key, "is below its range; clamped");
        return lo;
    }
    if (d > static_cast<double>(hi)) {
        note(key, "is above its range; clamped");
        return hi;
    }
    return static_cast<int64_t>(d);
}

int RecordReader::intInRangeOr(std::string_view key, int fallback, int lo, int hi) {
    const SaveValue& v = m_record.get(key);
    // The range test against int bounds has passed, so the cast cannot overflow.
    if (isWholeIn(v, lo, hi)) return static_cast<int>(v.numberOr(fallback));
    note(key, v.isNil() ? "is missing; using the default" : "is not a whole number in its range; using the default");
    return fallback;
}

std::optional<int64_t> RecordReader::optionalWholeNumber(std::string_view key, int64_t lo, int64_t hi) {
    if (m_record.get(key).isNil()) return std::nullopt;
    // The lower limit doubles as the fallback: a present but fractional value gives `lo`, not an
    // empty answer.
    return wholeNumber(key, lo, lo, hi);
}

bool RecordReader::boolean(std::string_view key, bool fallback) {
    const SaveValue& v = m_record.get(key);
    // Numbers are not converted, so a saved 1 counts as the wrong kind.
    if (v.isBool()) return v.boolOr(fallback);
    note(key, v.isNil() ? "is missing; using the default" : "is not a boolean; using the default");
    return fallback;
}

std::optional<bool> RecordReader::optionalBoolean(std::string_view key) {
    const SaveValue& v = m_record.get(key);
    if (v.isNil()) return std::nullopt;
    if (v.isBool()) return v.boolOr(false);
    note(key, "is not a boolean; dropped");
    return std::nullopt;
}

std::string RecordReader::string(std::string_view key, std::string_view fallback) {
    const SaveValue& v = m_record.get(key);
    if (v.isString()) return v.stringOr(fallback);
    note(key, v.isNil() ? "is missing; using the default" : "is not a string; using the default");
    return std::string(fallback);
}

// An absent table is not noted here; the caller decides whether that is a repair.
const SaveValue& RecordReader::table(std::string_view key) {
    const SaveValue& v = m_record.get(key);
    if (!v.isNil() && !v.isTable()) note(key, "is not a table; ignored");
    // Static because the answer is a reference that must stay valid after the return.
    static const SaveValue nil;
    return v.isTable() ? v : nil;
}

// With a range of 1 to 160, the values 3, 7, 3, 200 give 3, 7 and one warning for the whole list.
std::vector<int> RecordReader::idList(std::string_view key, int lo, int hi) {
    const SaveValue& v = m_record.get(key);
    std::vector<int> out;
    if (v.isNil()) {
        note(key, "is missing; starting empty");
        return out;
    }
    const SaveTable* t = v.table();
    if (!t) {
        note(key, "is not a list; starting empty");
        return out;
    }
    // The list part in position order first (the order of winning), then any stray keys as they come.
    std::vector<const SaveValue*> values;
    const size_t n = t->listLength();
    for (size_t i = 1; i <= n; ++i)
        values.push_back(&t->get(static_cast<double>(i)));
    for (const auto& [k, val] : *t) {
        // Skips what the loop above already gathered; otherwise each list entry would come up
        // twice and be reported as a repeat.
        const bool inList = k.isNumber() && k.asNumber() >= 1 && k.asNumber() <= static_cast<double>(n) &&
                            std::floor(k.asNumber()) == k.asNumber();
        if (!inList) values.push_back(&val);
    }
    // The set only spots repeats; the vector keeps the order in which ids first appear.
    std::set<int> seen;
    bool dropped = false;
    for (const SaveValue* val : values) {
        if (!isWholeIn(*val, lo, hi)) {
            dropped = true;
            continue;
        }
        const int id = static_cast<int>(val->numberOr(0));
        if (seen.insert(id).second)
            out.push_back(id);
        else
            dropped = true;
    }
    if (dropped) note(key, "held ids out of range or repeated; dropped them");
    return out;
}
