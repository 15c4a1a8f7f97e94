/*
 * Folds the list's filters and sort into one number that callers can compare to notice a change.
 */
#include "rentals/screens/list/rental_list_paging.h"

#include <functional>

namespace nurv {

std::size_t rentalPagingResetKey(const std::string& appliedSearch, const std::string& status,
                                 const std::string& dateFrom, const std::string& dateTo, const std::string& sortKey,
                                 bool ascending) {
    std::size_t hash = 0;
    // Mixing in the running hash makes order count: swapping the two dates normally gives another
    // key.
    const auto mix = [&](std::size_t value) { hash ^= value + 0x9e3779b97f4a7c15ULL + (hash << 6) + (hash >> 2); };
    for (const std::string* part : {&appliedSearch, &status, &dateFrom, &dateTo, &sortKey}) {
        mix(std::hash<std::string>{}(*part));
    }
    mix(ascending ? 1 : 0);
    return hash;
}

}  // namespace nurv
