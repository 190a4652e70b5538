// The record value: tables keep their first-set order, keys of one number are one key, nil removes,
// and the readers' fall-backs keep a damaged record from crashing its owner.
#include "SaveValue.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Both boolean keys turn into the same text, "bool", so an order check built on this cannot tell a
// true key from a false one.
std::vector<std::string> keyOrder(const SaveTable& t) {
    std::vector<std::string> out;
    for (const auto& [key, value] : t)
        out.push_back(key.isString() ? key.asString() : key.isNumber() ? std::to_string(key.asNumber()) : "bool");
    return out;
}

TEST(SaveTable, KeepsFirstSetOrderAndReplacesInPlace) {
    SaveTable t;
    t.set("c", 1);
    t.set("a", 2);
    t.set("b", 3);
    t.set("a", 20);
    EXPECT_EQ(keyOrder(t), (std::vector<std::string>{"c", "a", "b"}));
    EXPECT_EQ(t.get("a"), SaveValue(20));
    t.set("a", SaveValue());  // nil removes
    EXPECT_EQ(keyOrder(t), (std::vector<std::string>{"c", "b"}));
    EXPECT_FALSE(t.has("a"));
    EXPECT_TRUE(t.get("a").isNil());
    t.set("a", 5);  // and a key set again goes to the end
    EXPECT_EQ(keyOrder(t), (std::vector<std::string>{"c", "b", "a"}));
    EXPECT_EQ(t.get("b"), SaveValue(3));
}

TEST(SaveTable, NumberKeysAreOneKeyWhateverTheirType) {
    SaveTable t;
    t.set(101, "int");
    t.set(101.0, "double");
    t.set(101LL, "long long");
    t.set(0.0, "zero");
    t.set(-0.0, "minus zero");
    // Five calls leave two entries: 101, 101.0 and 101LL meet in one, 0.0 and -0.0 in the other.
    // Each later set replaces the value, so the reads below find the last one written.
    EXPECT_EQ(t.size(), 2u);
    EXPECT_EQ(t.get(101u), SaveValue("long long"));
    EXPECT_EQ(t.get(0), SaveValue("minus zero"));
    EXPECT_FALSE(t.has("101"));  // a string key is another key
    EXPECT_FALSE(t.has(SaveKey::boolean(true)));
    // NaN is unequal even to itself, so an entry under it could never be found again; the key
    // refuses it when it is made.
    EXPECT_THROW(SaveKey(std::nan("")), std::invalid_argument);
}

TEST(SaveTable, ListLengthCountsPositionsWithoutAGap) {
    SaveTable t;
    EXPECT_EQ(t.listLength(), 0u);
    t.append("a");
    t.append("b");
    t.set("x", 1);
    // Position 3 is still free here, so the length stops at 2. The next append fills 3, joins up
    // with 4, and the length jumps to 4. The key "x" counts in size() but not in the length.
    t.set(4, "d");
    EXPECT_EQ(t.listLength(), 2u);
    t.append("c");
    EXPECT_EQ(t.listLength(), 4u);
    EXPECT_EQ(t.get(3), SaveValue("c"));
    EXPECT_EQ(t.size(), 5u);
    EXPECT_TRUE(t.erase(1));
    EXPECT_FALSE(t.erase(1));
    // Positions 2, 3 and 4 still hold values, but counting starts at 1, and 1 is gone.
    EXPECT_EQ(t.listLength(), 0u);
    EXPECT_EQ(t.get(4), SaveValue("d"));  // the index survives an erase before it
    t.clear();
    EXPECT_TRUE(t.empty());
}

TEST(SaveTable, EqualityIgnoresOrderButNotKindsOrValues) {
    const SaveTable a{{"x", 1}, {"y", SaveTable{{1, true}}}};
    const SaveTable b{{"y", SaveTable{{1, true}}}, {"x", 1}};
    EXPECT_EQ(a, b);
    EXPECT_NE(a, (SaveTable{{"x", 1}, {"y", SaveTable{{1, false}}}}));
    EXPECT_NE(a, (SaveTable{{"x", "1"}, {"y", SaveTable{{1, true}}}}));
    EXPECT_NE(a, (SaveTable{{"x", 1}}));
    EXPECT_NE(SaveValue(1), SaveValue(true));
    EXPECT_NE(SaveValue("1"), SaveValue(1));
}

TEST(SaveTable, CopiesAreIndependent) {
    SaveValue a = SaveTable{{"inner", SaveTable{{"n", 1}}}};
    SaveValue b = a;
    // find() hands out a pointer to the stored value, so this writes into b itself. The change is
    // made in the nested table, because a copy that shared its inner tables would show 2 in a as
    // well.
    b.table()->find("inner")->table()->set("n", 2);
    EXPECT_EQ(a.get("inner").get("n"), SaveValue(1));
    EXPECT_EQ(b.get("inner").get("n"), SaveValue(2));
}

TEST(SaveValue, FallbacksGuardEveryWrongKind) {
    // One value of each kind. Each differs from the fall-back used below (true and false, 2.5 and
    // -1, "text" and "-"), so a reader that wrongly falls back is noticed.
    const SaveValue values[] = {SaveValue(), true, 2.5, "text", SaveTable{{"k", 1}}};
    for (const SaveValue& v : values) {
        EXPECT_EQ(v.boolOr(false), v.isBool()) << v.kindName();
        EXPECT_EQ(v.numberOr(-1), v.isNumber() ? 2.5 : -1) << v.kindName();
        EXPECT_EQ(v.stringOr("-"), v.isString() ? "text" : "-") << v.kindName();
        EXPECT_EQ(v.table() != nullptr, v.isTable()) << v.kindName();
        EXPECT_EQ(v.get("k").isNil(), !v.isTable()) << v.kindName();
    }
}

TEST(SaveValue, IntOrTakesOnlyWholeNumbersInRange) {
    // 2.5 is not whole, and 1e300 is whole but far beyond int. Converting such a value, an
    // infinity or NaN straight to int is undefined behaviour, so the range has to be tested first.
    // The string "5" is not parsed.
    const std::vector<std::pair<SaveValue, int>> cases = {
        {5, 5},
        {-200, -200},
        {1700000000, 1700000000},
        {2.5, -1},
        {1e300, -1},
        {-1e300, -1},
        {std::numeric_limits<double>::infinity(), -1},
        {std::nan(""), -1},
        {"5", -1},
        {SaveValue(), -1},
    };
    for (const auto& [value, expected] : cases)
        EXPECT_EQ(value.intOr(-1), expected);
}

TEST(SaveValue, KindNamesAndTruth) {
    // Zero, the empty string and the empty table count as true, unlike in C++; nil and false are
    // the two false values.
    const std::vector<std::tuple<SaveValue, std::string, bool>> cases = {
        {SaveValue(), "nil", false}, {false, "boolean", false}, {true, "boolean", true},
        {0, "number", true},         {"", "string", true},      {SaveTable{}, "table", true},
    };
    for (const auto& [value, name, truthy] : cases) {
        EXPECT_EQ(value.kindName(), name);
        EXPECT_EQ(value.isTruthy(), truthy) << name;
    }
}

}  // namespace
