#pragma once
// The order of the legacy repair list of a point.

#include "cache/records/repair_record.h"

namespace nurv {

// Negative when `a` comes first: orders in work, then ready orders
// ("ready", "repair_ready"), then finished ones; within a rank the later date
// (the first of created_at, closed_at, updated_at that reads as ISO-8601,
// else the epoch) first; then the higher id first.
int compareLegacyRepairs(const RepairRecord& a, const RepairRecord& b);

}  // namespace nurv
