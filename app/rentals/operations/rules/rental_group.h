#pragma once
// A rental as the lists show it: the records of its rented items, never
// empty, in the order the grouping put them; the first speaks for it.

#include "cache/records/rental_record.h"

#include <vector>

namespace nurv {

struct RentalGroup {
    std::vector<RentalRecord> records;
};

const RentalRecord& primaryRentalRecord(const RentalGroup& group);
// The record whose status speaks for the rental: the first one not finished
// (isRentalFinished), else the primary one. After a partial return the
// returned item comes first; the rental still runs while another is out.
const RentalRecord& rentalGroupStatusRecord(const RentalGroup& group);
// All records when one has a group id; else one record per bike id, name and
// category, or row id, the first of each kept.
std::vector<RentalRecord> distinctGroupItems(const RentalGroup& group);

}  // namespace nurv
