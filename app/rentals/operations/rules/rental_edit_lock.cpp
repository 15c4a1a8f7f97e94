/*
 * Names a set of rental records by one key and holds that key while an edit runs. The guard takes
 * the key when built and gives it back when destroyed; callers must check acquired() before
 * editing.
 */
#include "rentals/operations/rules/rental_edit_lock.h"

#include "core/base/text.h"

namespace nurv {

std::string rentalEditGroupKey(const RentalRecord& record) {
    std::string groupId = trimText(record.group_id.value_or(std::string()));
    return groupId.empty() ? std::to_string(record.id) : groupId;
}

std::string rentalEditKey(const std::vector<RentalRecord>& records) {
    // The sorted set makes the key independent of record order: groups B, A, B give "A|B".
    std::set<std::string> keys;
    for (const RentalRecord& record : records) {
        std::string key = rentalEditGroupKey(record);
        if (!key.empty()) keys.insert(std::move(key));
    }
    return joinTexts(std::vector<std::string>(keys.begin(), keys.end()), "|");
}

bool RentalEditLocks::tryBeginRentalEdit(const std::string& key) {
    if (key.empty()) return false;
    return keys_.insert(key).second;
}

void RentalEditLocks::endRentalEdit(const std::string& key) { keys_.erase(key); }

RentalEditLockGuard::RentalEditLockGuard(RentalEditLocks& locks, std::string key)
    : locks_(locks), key_(std::move(key)), acquired_(locks.tryBeginRentalEdit(key_)) {}

RentalEditLockGuard::~RentalEditLockGuard() {
    // A refused guard must not release the key, which belongs to the edit that holds it.
    if (acquired_) locks_.endRentalEdit(key_);
}

}  // namespace nurv
