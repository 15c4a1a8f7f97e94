#pragma once
// Service records of cached `services` entities and the order of service
// lists.

#include "cache/records/service_record.h"
#include "cache/store/cached_entity_record.h"

namespace nurv {

ServiceRecord projectServiceRecord(const CachedEntityRecord& row);

// By category, then by name, in code unit order (case-sensitive); negative,
// zero or positive.
int compareServiceRecords(const ServiceRecord& a, const ServiceRecord& b);

}  // namespace nurv
