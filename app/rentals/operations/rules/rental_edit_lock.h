#pragma once
// The keys of a rental's records and the set of rental edits in progress,
// which keeps a second edit of the same group out while the first runs.

#include "cache/records/rental_record.h"

#include <set>
#include <string>
#include <vector>

namespace nurv {

// The trimmed group id, else the record's id.
std::string rentalEditGroupKey(const RentalRecord& record);
// The distinct non-empty group keys, sorted and joined with "|".
std::string rentalEditKey(const std::vector<RentalRecord>& records);

// Owned by the shell state for the life of the window.
class RentalEditLocks {
public:
    // False, changing nothing, for an empty key or one already held.
    bool tryBeginRentalEdit(const std::string& key);
    void endRentalEdit(const std::string& key);
    bool isEditing(const std::string& key) const { return keys_.count(key) > 0; }

private:
    std::set<std::string> keys_;
};

// Releases a held key on every way out of an edit flow.
class RentalEditLockGuard {
public:
    RentalEditLockGuard(RentalEditLocks& locks, std::string key);
    ~RentalEditLockGuard();
    RentalEditLockGuard(const RentalEditLockGuard&) = delete;
    RentalEditLockGuard& operator=(const RentalEditLockGuard&) = delete;
    bool acquired() const { return acquired_; }

private:
    RentalEditLocks& locks_;
    std::string key_;
    bool acquired_ = false;
};

}  // namespace nurv
