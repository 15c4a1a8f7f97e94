#pragma once
// How one rental list came from the one before it: the records of the named
// rentals were read again, and every other record of the new list is the
// previous list's record (the same shared entry), in the same order. A reader that holds
// the previous list can then redo only those rentals.

#include "cache/lists/rental_record_list.h"

#include <functional>
#include <set>
#include <string>

namespace nurv {

struct RentalListChange {
    // Identity only: the list the change starts from.
    const RentalRecordList* previous = nullptr;
    // Trimmed rental entity ids (the records' group ids); looked up by view.
    std::set<std::string, std::less<>> rentalIds;
};

}  // namespace nurv
