/*
 * Holds one kind's charges and works out recovery on demand: no timer runs, and getCount credits
 * the elapsed time when it is asked. The live clock value is m_timeStamp from the base class,
 * which record() merges back into the stored fields. Each change ends in changed(), on which the
 * manager reads record() again, so the fields must be set before that call.
 */
#include "ItemsBase.h"

#include <algorithm>

#include "Constants.h"
#include "ItemsManager.h"
#include "engine/Log.h"

ItemsBase::ItemsBase(const ItemRecord& record, ItemsManager* parObj, std::shared_ptr<const engine::Clock> clock)
    : TimeStamp(std::move(clock), record.timeStamp), m_record(record), m_parObj(parObj) {}

ItemRecord ItemsBase::record() const {
    ItemRecord r = m_record;
    r.timeStamp = m_timeStamp;
    return r;
}

void ItemsBase::changed() {
    if (m_parObj) m_parObj->modify(m_record.type);
}

ItemCount ItemsBase::getCount() {
    int64_t elapsed = 0;
    if (m_record.count <= 0 && m_record.count < m_record.maxRecoverCount && m_timeStamp != 0) {
        elapsed = diffTime();
        if (elapsed < 0) {
            // The device clock went back: credit nothing, take nothing, count the wait from now.
            engine::logWarning("props: the clock reads before the recovery start of kind ", m_record.type,
                               "; restarting it now");
            setTS();
            elapsed = 0;
        } else {
            // With recoverTime 21600 and maxRecoverCount 1, 21599 seconds give k = 0, while 21600
            // give 1, which refills the kind and stops the clock.
            const int64_t k = elapsed / m_record.recoverTime;
            if (m_record.count + k >= m_record.maxRecoverCount) {
                m_record.count = m_record.maxRecoverCount;
                m_timeStamp = 0;
            } else {
                m_record.count += static_cast<int>(k);
            }
        }
        changed();
    }
    ItemCount c{m_record.count, 0};
    if (m_timeStamp != 0) {
        // One more than recoverTime, so that a wait of 21600 seconds that has just begun shows as
        // 21600 and not as 0.
        const int64_t period = int64_t{m_record.recoverTime} + 1;
        const int64_t left = int64_t{m_record.maxRecoverCount - m_record.count} * m_record.recoverTime - elapsed;
        c.secondsLeft = ((left % period) + period) % period;
    }
    return c;
}

std::optional<int> ItemsBase::subCount(int n) {
    // Tests the count as it stands; only getCount credits a recovery that has come due.
    if (n <= 0 || n > m_record.count) return std::nullopt;
    m_record.count -= n;
    if (m_record.count == 0 && m_record.maxRecoverCount != 0) setTS();
    changed();
    return m_record.count;
}

std::optional<int> ItemsBase::addCount(int n) {
    if (n <= 0 || m_record.count + n > m_record.maxCount) return std::nullopt;
    m_record.count += n;
    if (m_record.count >= m_record.maxRecoverCount) m_timeStamp = 0;
    changed();
    return m_record.count;
}

// Works only from zero: with 1 of 3 held, 1 + 3 passes maxCount and addCount changes nothing.
void ItemsBase::buy() { addCount(m_record.maxCount); }

int ItemsBase::getPrice(std::optional<std::string_view> currency) const {
    if (currency && *currency == Constants::CurrencyTypeCoin && m_record.beansPrice) return *m_record.beansPrice;
    return m_record.price;
}
