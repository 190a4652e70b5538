// The value a save file holds: nil, a boolean, a number, a string, or a table of such values keyed by
// booleans, numbers or strings. Plain values: copying a table copies it whole, so a record can never
// hold a cycle and two places never share one sub-table by accident.
#pragma once

#include <compare>
#include <cstddef>
#include <initializer_list>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

class SaveValue;

/// A table key: a boolean, a number or a string (never nil, never NaN, never a table).
class SaveKey {
public:
    /// A number key (also for whole numbers: 101 and 101.0 are one key). NaN throws std::invalid_argument.
    SaveKey(double number);
    /// Number keys from whole numbers of any width.
    SaveKey(int number) : SaveKey(static_cast<double>(number)) {}
    SaveKey(long number) : SaveKey(static_cast<double>(number)) {}
    SaveKey(long long number) : SaveKey(static_cast<double>(number)) {}
    SaveKey(unsigned number) : SaveKey(static_cast<double>(number)) {}
    SaveKey(unsigned long number) : SaveKey(static_cast<double>(number)) {}
    SaveKey(unsigned long long number) : SaveKey(static_cast<double>(number)) {}
    /// A string key.
    SaveKey(std::string text) : m_value(std::move(text)) {}
    /// String keys from literals and views.
    SaveKey(const char* text) : m_value(std::string(text)) {}
    SaveKey(std::string_view text) : m_value(std::string(text)) {}
    /// A boolean key; spelled out so that a pointer never turns into one by accident.
    static SaveKey boolean(bool value);

    /// The kind of the key.
    bool isBool() const { return m_value.index() == 0; }
    bool isNumber() const { return m_value.index() == 1; }
    bool isString() const { return m_value.index() == 2; }
    /// The boolean (false for other kinds).
    bool asBool() const;
    /// The number (0 for other kinds).
    double asNumber() const;
    /// The string (empty for other kinds).
    const std::string& asString() const;
    /// The key as the value it is.
    SaveValue toValue() const;

    /// Keys compare by kind, then by value (the order of the look-up index, not of the entries).
    bool operator==(const SaveKey&) const = default;
    std::strong_ordering operator<=>(const SaveKey& other) const;

private:
    struct BoolTag {};
    SaveKey(BoolTag, bool value) : m_value(value) {}
    std::variant<bool, double, std::string> m_value;
};

/// A table: its entries in the order they were first set (the writer walks them in that order), with
/// a look-up by key. Setting a key that is there replaces its value in place; setting nil removes it.
class SaveTable {
public:
    using Entry = std::pair<SaveKey, SaveValue>;

    /// An empty table.
    SaveTable();
    /// A table from entries, in order; a later duplicate key replaces the earlier value.
    SaveTable(std::initializer_list<Entry> entries);
    /// Copies are whole and independent; moves leave the source empty.
    SaveTable(const SaveTable&);
    SaveTable(SaveTable&&) noexcept;
    SaveTable& operator=(const SaveTable&);
    SaveTable& operator=(SaveTable&&) noexcept;
    ~SaveTable();

    /// Sets a key; a nil value removes the key, as if it had never been set.
    void set(const SaveKey& key, SaveValue value);
    /// The value under a key, or nil.
    const SaveValue& get(const SaveKey& key) const;
    /// The value under a key for changing in place, or null when the key is absent.
    SaveValue* find(const SaveKey& key);
    /// True when the key holds a value.
    bool has(const SaveKey& key) const;
    /// Removes a key; true when it was there.
    bool erase(const SaveKey& key);
    /// Appends a value at the next list position (the list length plus one).
    void append(SaveValue value);
    /// The number of key-value pairs.
    size_t size() const;
    /// True when the table has no key.
    bool empty() const { return size() == 0; }
    /// The length of the list part: the count of keys 1, 2, 3 ... present without a gap.
    size_t listLength() const;
    /// Removes every key.
    void clear();

    /// The entries in order (each as key and value).
    std::vector<Entry>::const_iterator begin() const;
    std::vector<Entry>::const_iterator end() const;

    /// Equal when both hold the same keys with equal values, in any order.
    bool operator==(const SaveTable& other) const;

private:
    std::vector<Entry> m_entries;
    std::map<SaveKey, size_t> m_index;
};

/// One value of a record.
class SaveValue {
public:
    enum class Kind { Nil, Boolean, Number, String, Table };

    /// Nil: "nothing" (a missing key, a file that gave no record).
    SaveValue() = default;
    SaveValue(std::nullptr_t) {}
    /// A boolean.
    SaveValue(bool value) : m_value(value) {}
    /// A number, from any arithmetic type (whole numbers up to 2^53 are exact).
    SaveValue(int value) : m_value(static_cast<double>(value)) {}
    SaveValue(long value) : m_value(static_cast<double>(value)) {}
    SaveValue(long long value) : m_value(static_cast<double>(value)) {}
    SaveValue(unsigned value) : m_value(static_cast<double>(value)) {}
    SaveValue(unsigned long value) : m_value(static_cast<double>(value)) {}
    SaveValue(unsigned long long value) : m_value(static_cast<double>(value)) {}
    SaveValue(double value) : m_value(value) {}
    /// A string (any bytes).
    SaveValue(std::string value) : m_value(std::move(value)) {}
    SaveValue(std::string_view value) : m_value(std::string(value)) {}
    SaveValue(const char* value) : m_value(std::string(value)) {}
    /// A table.
    SaveValue(SaveTable table) : m_value(std::move(table)) {}

    /// The kind of the value.
    Kind kind() const { return static_cast<Kind>(m_value.index()); }
    /// The kind's name as the error texts use it: "nil", "boolean", "number", "string", "table".
    std::string_view kindName() const;
    static std::string_view kindName(Kind kind);

    /// Tests of the kind.
    bool isNil() const { return kind() == Kind::Nil; }
    bool isBool() const { return kind() == Kind::Boolean; }
    bool isNumber() const { return kind() == Kind::Number; }
    bool isString() const { return kind() == Kind::String; }
    bool isTable() const { return kind() == Kind::Table; }
    /// False only for nil and false, as conditions read values.
    bool isTruthy() const { return !isNil() && !(isBool() && std::get<bool>(m_value) == false); }

    /// The boolean, or `fallback` for any other kind (a damaged file must not crash its reader).
    bool boolOr(bool fallback) const;
    /// The number, or `fallback` for any other kind.
    double numberOr(double fallback) const;
    /// The number cut to an int when it is a whole number in int's range, else `fallback`.
    int intOr(int fallback) const;
    /// The string, or `fallback` for any other kind.
    std::string stringOr(std::string_view fallback) const;

    /// The table, or null for any other kind.
    const SaveTable* table() const { return std::get_if<SaveTable>(&m_value); }
    SaveTable* table() { return std::get_if<SaveTable>(&m_value); }
    /// The value under a key of this table; nil when this is no table or the key is absent.
    const SaveValue& get(const SaveKey& key) const;

    /// Same kind and equal value (tables: same keys with equal values, in any order).
    bool operator==(const SaveValue& other) const { return m_value == other.m_value; }

private:
    std::variant<std::monostate, bool, double, std::string, SaveTable> m_value;
};
