/*
 * Implements insertion-ordered tables and the forgiving typed reads of the values inside them. A
 * table keeps its pairs in a vector and a sorted map from each key to its pair's position there.
 * Whatever adds or removes a key must change both, or look-ups land on the wrong pair. Look-ups go
 * through the map, while iteration walks the vector. A read that meets the wrong kind yields a
 * fallback, and a missing key yields nil or a null pointer, so neither throws.
 */
#include "SaveValue.h"

#include <cmath>
#include <limits>
#include <stdexcept>

// --- SaveKey -------------------------------------------------------------------------------------

SaveKey::SaveKey(double number) : m_value(number == 0.0 ? 0.0 : number) {
    // NaN equals nothing, so it could never be found again; -0 and 0 are one key.
    if (std::isnan(number)) throw std::invalid_argument("a table key cannot be NaN");
}

SaveKey SaveKey::boolean(bool value) { return SaveKey(BoolTag{}, value); }

bool SaveKey::asBool() const {
    const bool* b = std::get_if<bool>(&m_value);
    return b ? *b : false;
}

double SaveKey::asNumber() const {
    const double* d = std::get_if<double>(&m_value);
    return d ? *d : 0.0;
}

// Returns a reference, so other kinds need a string that outlives the call, hence the static.
const std::string& SaveKey::asString() const {
    static const std::string empty;
    const std::string* s = std::get_if<std::string>(&m_value);
    return s ? *s : empty;
}

SaveValue SaveKey::toValue() const {
    if (isBool()) return SaveValue(asBool());
    if (isNumber()) return SaveValue(asNumber());
    return SaveValue(asString());
}

// The variant index decides first: booleans sort before numbers, numbers before strings. So 5 and
// "5" are different keys.
std::strong_ordering SaveKey::operator<=>(const SaveKey& other) const {
    if (m_value.index() != other.m_value.index()) return m_value.index() <=> other.m_value.index();
    if (isBool()) return asBool() <=> other.asBool();
    if (isNumber()) {
        // Never NaN (the constructor refuses it), so the order is total.
        const double a = asNumber(), b = other.asNumber();
        if (a < b) return std::strong_ordering::less;
        if (a > b) return std::strong_ordering::greater;
        return std::strong_ordering::equal;
    }
    return asString().compare(other.asString()) <=> 0;
}

// --- SaveTable -----------------------------------------------------------------------------------

SaveTable::SaveTable() = default;
// Defaulted here because the header declares SaveTable while SaveValue is still incomplete, and
// these members need its full size.
SaveTable::SaveTable(const SaveTable&) = default;
SaveTable::SaveTable(SaveTable&&) noexcept = default;
SaveTable& SaveTable::operator=(const SaveTable&) = default;
SaveTable& SaveTable::operator=(SaveTable&&) noexcept = default;
SaveTable::~SaveTable() = default;

SaveTable::SaveTable(std::initializer_list<Entry> entries) {
    for (const Entry& e : entries)
        set(e.first, e.second);
}

// Replacing keeps the key's position, but removing a key and setting it again moves it to the end.
void SaveTable::set(const SaveKey& key, SaveValue value) {
    if (value.isNil()) {
        erase(key);
        return;
    }
    auto it = m_index.find(key);
    if (it != m_index.end()) {
        m_entries[it->second].second = std::move(value);
        return;
    }
    // The size before the push is the new entry's position, so it must be read first.
    m_index.emplace(key, m_entries.size());
    m_entries.emplace_back(key, std::move(value));
}

// The reference points into the vector: adding or erasing a key can leave it dangling.
const SaveValue& SaveTable::get(const SaveKey& key) const {
    static const SaveValue nil;
    auto it = m_index.find(key);
    return it == m_index.end() ? nil : m_entries[it->second].second;
}

// Assigning nil through this pointer does not remove the key; use set() or erase() for that.
SaveValue* SaveTable::find(const SaveKey& key) {
    auto it = m_index.find(key);
    return it == m_index.end() ? nullptr : &m_entries[it->second].second;
}

bool SaveTable::has(const SaveKey& key) const { return m_index.count(key) != 0; }

bool SaveTable::erase(const SaveKey& key) {
    auto it = m_index.find(key);
    if (it == m_index.end()) return false;
    const size_t pos = it->second;
    m_index.erase(it);
    m_entries.erase(m_entries.begin() + static_cast<std::ptrdiff_t>(pos));
    // Later entries have moved down one. With a, b, c at 0, 1, 2, erasing b puts c at 1. The cost
    // grows with the table's size.
    for (auto& [k, index] : m_index)
        if (index > pos) --index;
    return true;
}

// With keys 1, 2 and 4 the value goes under 3, and the list length becomes 4. Appending nil
// changes nothing.
void SaveTable::append(SaveValue value) { set(static_cast<double>(listLength() + 1), std::move(value)); }

size_t SaveTable::size() const { return m_entries.size(); }

size_t SaveTable::listLength() const {
    size_t n = 0;
    while (has(static_cast<double>(n + 1)))
        ++n;
    return n;
}

void SaveTable::clear() {
    m_entries.clear();
    m_index.clear();
}

std::vector<SaveTable::Entry>::const_iterator SaveTable::begin() const { return m_entries.begin(); }
std::vector<SaveTable::Entry>::const_iterator SaveTable::end() const { return m_entries.end(); }

bool SaveTable::operator==(const SaveTable& other) const {
    if (size() != other.size()) return false;
    // Keys are unique and the sizes match, so finding each key of one table in the other is
    // enough.
    for (const auto& [key, value] : m_entries) {
        auto it = other.m_index.find(key);
        if (it == other.m_index.end() || !(other.m_entries[it->second].second == value)) return false;
    }
    return true;
}

// --- SaveValue -----------------------------------------------------------------------------------

std::string_view SaveValue::kindName(Kind kind) {
    switch (kind) {
        case Kind::Nil:
            return "nil";
        case Kind::Boolean:
            return "boolean";
        case Kind::Number:
            return "number";
        case Kind::String:
            return "string";
        case Kind::Table:
            return "table";
    }
    return "unknown";
}

// kind() casts the variant's index, so the order of Kind must match the order of the alternatives.
std::string_view SaveValue::kindName() const { return kindName(kind()); }

bool SaveValue::boolOr(bool fallback) const {
    const bool* b = std::get_if<bool>(&m_value);
    return b ? *b : fallback;
}

double SaveValue::numberOr(double fallback) const {
    const double* d = std::get_if<double>(&m_value);
    return d ? *d : fallback;
}

int SaveValue::intOr(int fallback) const {
    const double* d = std::get_if<double>(&m_value);
    // A hand-edited or damaged file may hold 1e300 or 2.5 where a count belongs.
    if (!d || !std::isfinite(*d) || std::trunc(*d) != *d) return fallback;
    // Checked before the cast, since converting an out-of-range double to int is undefined.
    if (*d < static_cast<double>(std::numeric_limits<int>::min()) ||
        *d > static_cast<double>(std::numeric_limits<int>::max()))
        return fallback;
    return static_cast<int>(*d);
}

std::string SaveValue::stringOr(std::string_view fallback) const {
    const std::string* s = std::get_if<std::string>(&m_value);
    return s ? *s : std::string(fallback);
}

// Answering nil for a non-table lets calls be chained: get("a").get(1) is nil when "a" is absent.
const SaveValue& SaveValue::get(const SaveKey& key) const {
    static const SaveValue nil;
    const SaveTable* t = table();
    return t ? t->get(key) : nil;
}
