/*
 * Loads the props, repairs bad fields of the save, and keeps the live kinds, their stored copies
 * and the save file in step. The constructor fills m_itemsData from the save or from ItemsInfo,
 * then makes one ItemsBase per record. A later change goes from the kind's changed() to modify,
 * which copies the live record into m_itemsData and has saveChange write the whole table if
 * m_modifyFlag is set. buy takes the price from the player before it fills the kind.
 */
#include "ItemsManager.h"

#include <algorithm>
#include <string>
#include <utility>

#include "Constants.h"
#include "Logging.h"
#include "RecordReader.h"
#include "engine/Log.h"

const std::vector<ItemRecord>& ItemsManager::ItemsInfo() {
    using namespace Constants;
    // The columns follow ItemRecord: type, name, count, maxCount, maxRecoverCount, price,
    // beansPrice, timeStamp, recoverTime. The first row starts with 3 of 3 charges, recovers to 1,
    // costs 12 diamonds or 250 beans and takes 21600 seconds, or six hours, to recover.
    static const std::vector<ItemRecord> rows = {
        {PropsNameEradicate, "铲子", 3, 3, 1, 12, 250, 0, 21600},
        {PropsNameCleanFruit, "脏变干净", 1, 1, 1, 14, std::nullopt, 0, 43200},
        {PropsNameFiveSteps, "+五步", 0, 1, 0, 6, std::nullopt, 0, 43200},
        {PropsNameBomb, "炸弹", 0, 1, 0, 10, std::nullopt, 0, 43200},
        {PropsNameClearRow, "消一排", 1, 1, 1, 12, std::nullopt, 0, 43200},
        {PropsNameFruitAddition, "任务道具+1", 1, 1, 1, 15, std::nullopt, 0, 43200},
        {PropsNameClearMagic, "消某一类", 1, 1, 1, 19, std::nullopt, 0, 43200},
        {PropsNameEvoluation, "砸蛋", 1, 1, 1, 17, std::nullopt, 0, 43200},
    };
    return rows;
}

namespace {

SaveValue itemRecordValue(const ItemRecord& r) {
    SaveTable t{{"type", r.type},
                {"name", r.name},
                {"count", r.count},
                {"maxCount", r.maxCount},
                {"maxRecoverCount", r.maxRecoverCount},
                {"price", r.price},
                {"timeStamp", r.timeStamp},
                {"recoverTime", r.recoverTime}};
    if (r.beansPrice) t.set("beansPrice", *r.beansPrice);
    return t;
}

constexpr int kMaxCharges = 999;
constexpr int kMaxPrice = 1000000;

ItemRecord mergeRecord(const ItemRecord& def, const SaveValue& saved, int64_t now, bool& repaired) {
    RecordReader r(saved, "props kind " + std::to_string(def.type));
    ItemRecord out;
    out.type = def.type;
    out.name = r.string("name", def.name);
    // maxCount is read first because it is the upper bound for maxRecoverCount and count below.
    out.maxCount = r.intInRangeOr("maxCount", def.maxCount, 1, kMaxCharges);
    out.maxRecoverCount = r.intField("maxRecoverCount", def.maxRecoverCount, 0, out.maxCount);
    out.count = r.intField("count", def.count, 0, out.maxCount);
    out.price = r.intInRangeOr("price", def.price, 1, kMaxPrice);
    // A kind with a default bean price always keeps one; another kind gets one only if the save
    // gives it.
    if (def.beansPrice) {
        out.beansPrice = r.intInRangeOr("beansPrice", *def.beansPrice, 1, kMaxPrice);
    } else if (auto bp = r.optionalWholeNumber("beansPrice", 1, kMaxPrice)) {
        out.beansPrice = static_cast<int>(*bp);
    }
    out.recoverTime = r.intInRangeOr("recoverTime", def.recoverTime, 1, 366 * 86400);
    out.timeStamp = r.wholeNumber("timeStamp", 0, 0, int64_t{1} << 40);
    // The recovery clock runs exactly while a recovering kind is empty.
    const bool shouldRun = out.count == 0 && out.maxRecoverCount > 0;
    if (!shouldRun && out.timeStamp != 0) {
        r.note("timeStamp", "runs while the kind needs no recovery; stopped");
        out.timeStamp = 0;
    } else if (shouldRun && out.timeStamp == 0) {
        r.note("timeStamp", "is off while the kind is empty; the recovery starts now");
        out.timeStamp = now;
    }
    // The flag is shared by all kinds, so a record without repairs must not reset what an earlier
    // one reported.
    repaired = repaired || r.repaired();
    return out;
}

}  // namespace

std::map<int, ItemRecord> ItemsManager::recordsFromSave(const SaveValue& record, int64_t now, bool* repaired) {
    bool fixed = false;
    // A plain-form save comes back as a list: key every record by its own type.
    std::map<int, const SaveValue*> byType;
    if (const SaveTable* t = record.table()) {
        for (const auto& [key, value] : *t) {
            const SaveValue& type = value.get("type");
            if (!value.isTable() || !RecordReader::isWholeIn(type, 1, 1000000)) {
                engine::logWarning("props: a saved entry without a valid type was dropped");
                fixed = true;
                continue;
            }
            // The pointer leads into record, which must outlive byType. If two entries carry the
            // same type, the later one wins.
            byType[static_cast<int>(type.numberOr(0))] = &value;
        }
    }
    std::map<int, ItemRecord> out;
    // Walking the defaults instead of the save gives the result exactly the known kinds; a record
    // that is not a table leaves byType empty and yields all defaults.
    for (const ItemRecord& def : ItemsInfo()) {
        const auto it = byType.find(def.type);
        if (it == byType.end()) {
            engine::logWarning("props: kind ", def.type, " is missing from the save; using its defaults");
            out[def.type] = def;
            fixed = true;
        } else {
            out[def.type] = mergeRecord(def, *it->second, now, fixed);
            // Taking out each used entry leaves just the unknown kinds for the loop below.
            byType.erase(it);
        }
    }
    for (const auto& [type, value] : byType) {
        engine::logWarning("props: the save holds unknown kind ", type, "; dropped");
        fixed = true;
    }
    if (repaired) *repaired = fixed;
    return out;
}

ItemsManager::ItemsManager(std::shared_ptr<SaveStore> store, std::shared_ptr<const engine::Clock> clock,
                           std::shared_ptr<PlayerData> player)
    : m_store(std::move(store)), m_clock(std::move(clock)), m_player(std::move(player)) {
    SaveValue saved;
    if (m_store->exists(kSaveFile)) saved = m_store->load(kSaveFile, kRecordName);
    if (saved.isTable()) {
        bool repaired = false;
        m_itemsData = recordsFromSave(saved, m_clock->wallSeconds(), &repaired);
        // A load without repairs leaves the flag false, so the saveChange at the end of the
        // constructor writes nothing.
        m_modifyFlag = repaired;
    } else {
        for (const ItemRecord& def : ItemsInfo())
            m_itemsData[def.type] = def;
        m_modifyFlag = true;
    }
    for (const auto& [type, rec] : m_itemsData)
        m_items[type] = std::make_shared<ItemsBase>(rec, this, m_clock);
    saveChange();
}

std::shared_ptr<ItemsBase> ItemsManager::getItemByType(std::optional<int> type) {
    Assert(type.has_value(), "ItemmsManager func getItemByType #1 _type is nil");
    const auto it = m_items.find(*type);
    Assert(it != m_items.end(), "ItemmsManager func getItemByType Item is " + std::to_string(*type) + " is nil");
    return it->second;
}

bool ItemsManager::buy(std::optional<int> type, std::string_view currency) {
    Assert(type.has_value(), "Buy _type is nil");
    const std::shared_ptr<ItemsBase> item = getItemByType(type);
    // getCount credits a due recovery first, so a kind that has just regained a charge is not
    // sold. Past this test the count is zero, which item->buy() needs to be able to add maxCount.
    if (item->getCount().count > 0) return false;
    const int price = item->getPrice(currency);
    // Any currency but diamonds pays in beans; a kind without a bean price then costs its diamond
    // price in beans (the bomb: 10 beans).
    const bool paid = currency == Constants::CurrencyTypeGold ? m_player->subGolds(price) : m_player->subBeans(price);
    // A failed payment returns before the kind is touched, so no charges are given.
    if (!paid) return false;
    item->buy();
    return true;
}

void ItemsManager::modify(std::optional<int> type) {
    Assert(type.has_value(), "ItemmsManager func modify #1 _type is nil");
    const auto it = m_items.find(*type);
    if (it == m_items.end()) return;
    const ItemRecord live = it->second->record();
    ItemRecord& stored = m_itemsData[*type];
    // getCount can report a change when no field differs, for example while a wait is still
    // running; the comparison keeps such calls from writing the file.
    if (!(stored == live)) {
        stored = live;
        m_modifyFlag = true;
    }
    saveChange();
}

bool ItemsManager::saveChange() {
    if (!m_modifyFlag) return true;
    m_modifyFlag = false;
    // toRecord reads m_itemsData and not the live kinds, so modify must have copied a change there
    // first.
    return m_store->save(kSaveFile, kRecordName, toRecord());
}

SaveValue ItemsManager::toRecord() const {
    SaveTable t;
    for (const ItemRecord& def : ItemsInfo()) {
        const auto it = m_itemsData.find(def.type);
        if (it != m_itemsData.end()) t.set(def.type, itemRecordValue(it->second));
    }
    return t;
}
