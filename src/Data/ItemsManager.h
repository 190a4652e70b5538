// The props inventory: one ItemsBase per prop kind (101, 102, 201 to 206), bought with diamonds or
// beans when empty, the six board props refilling by themselves after their recovery time; saved in
// "ItemsData" whenever a kind's stored fields change.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "ItemsBase.h"
#include "PlayerData.h"
#include "SaveStore.h"
#include "SaveValue.h"
#include "engine/Clock.h"

class ItemsManager {
public:
    static constexpr std::string_view kSaveFile = "ItemsData";
    static constexpr std::string_view kRecordName = "itemsData";

    /// The default records, in their order (the first content of "ItemsData").
    static const std::vector<ItemRecord>& ItemsInfo();

    /// Loads the inventory from `store` (the defaults, written at once, when it is missing or
    /// unreadable); purchases are paid from `player`.
    ItemsManager(std::shared_ptr<SaveStore> store, std::shared_ptr<const engine::Clock> clock,
                 std::shared_ptr<PlayerData> player);
    ItemsManager(const ItemsManager&) = delete;
    ItemsManager& operator=(const ItemsManager&) = delete;

    /// The kind of a prop id. Asserts "ItemmsManager func getItemByType #1 _type is nil" without an
    /// id and "ItemmsManager func getItemByType Item is <id> is nil" for an id without a kind.
    std::shared_ptr<ItemsBase> getItemByType(std::optional<int> type);
    /// Buys an empty kind ("GoldCurrency": diamonds; any other currency: beans, the diamond price
    /// counted in beans when the kind has no bean price) and fills it; false when a charge is
    /// still held or the balance is short. Asserts "Buy _type is nil" without an id.
    bool buy(std::optional<int> type, std::string_view currency);
    /// Stores the kind's changed fields and saves when one changed. Asserts
    /// "ItemmsManager func modify #1 _type is nil" without an id.
    void modify(std::optional<int> type);
    /// Writes the records to "ItemsData" when something changed since the last write.
    bool saveChange();

    /// The stored records by prop id.
    const std::map<int, ItemRecord>& itemsData() const { return m_itemsData; }
    /// The stored records as the codec writes them.
    SaveValue toRecord() const;

    /// The records read from a save (keyed by prop id, or a plain list keyed by each record's
    /// type), merged with the defaults: a missing kind or field takes the default, values are
    /// clamped to their ranges, kinds the game does not know are dropped.
    static std::map<int, ItemRecord> recordsFromSave(const SaveValue& record, int64_t now, bool* repaired = nullptr);

private:
    std::shared_ptr<SaveStore> m_store;
    std::shared_ptr<const engine::Clock> m_clock;
    std::shared_ptr<PlayerData> m_player;
    std::map<int, ItemRecord> m_itemsData;
    std::map<int, std::shared_ptr<ItemsBase>> m_items;  // "Item" + id
    bool m_modifyFlag = false;
};
