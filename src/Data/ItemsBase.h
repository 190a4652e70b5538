// One prop kind of the inventory: its charges, price and recovery clock. Every change is handed to
// the manager, which stores it and writes the file when a field really changed.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "TimeStamp.h"

class ItemsManager;

/// The stored fields of one prop kind.
struct ItemRecord {
    int type = 0;
    std::string name;         ///< a short label, stored and never shown
    int count = 0;            ///< charges held, 0 to maxCount
    int maxCount = 1;         ///< most charges held; also what a purchase gives
    int maxRecoverCount = 0;  ///< count that recovery refills to; 0: never recovers
    int price = 0;            ///< in diamonds
    std::optional<int> beansPrice;
    int64_t timeStamp = 0;  ///< when the kind ran empty; 0 while the clock is off
    int recoverTime = 1;    ///< seconds from running empty to the charge regained

    bool operator==(const ItemRecord&) const = default;
};

/// Charges held and the seconds until the next one comes back (0 while the clock is off).
struct ItemCount {
    int count = 0;
    int64_t secondsLeft = 0;
    bool operator==(const ItemCount&) const = default;
};

class ItemsBase : public TimeStamp {
public:
    /// The kind made from its record; `parObj` is the manager that stores it (it outlives the kind).
    ItemsBase(const ItemRecord& record, ItemsManager* parObj, std::shared_ptr<const engine::Clock> clock);

    /// Charges after the recovery, and the seconds left until the next charge.
    ItemCount getCount();
    /// Takes n charges when held (reaching 0 starts the recovery clock) and answers the new count;
    /// nothing when n is not positive or more than held.
    std::optional<int> subCount(int n);
    /// Adds n charges when that stays within maxCount (reaching maxRecoverCount stops the clock)
    /// and answers the new count; nothing when n is not positive or would pass maxCount.
    std::optional<int> addCount(int n);
    /// Fills an empty kind to maxCount.
    void buy();
    /// The bean price for "CoinCurrency" when the kind has one, else the diamond price.
    int getPrice(std::optional<std::string_view> currency = std::nullopt) const;
    /// Most charges held (also what a purchase gives).
    int getMaxCount() const { return m_record.maxCount; }
    /// The count that recovery refills to (0: never recovers).
    int getMaxRecoverCount() const { return m_record.maxRecoverCount; }
    /// Seconds from running empty to the charge regained.
    int getRecoverTime() const { return m_record.recoverTime; }
    /// The prop id.
    int getType() const { return m_record.type; }

    /// The live fields, as the manager stores them.
    ItemRecord record() const;

private:
    void changed();

    ItemRecord m_record;
    ItemsManager* m_parObj;
};
