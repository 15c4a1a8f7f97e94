#pragma once
// The labour time of a catalog service: its stored minutes, or an estimate
// read from the words of its name, description and category.

#include "cache/records/service_record.h"

#include <cstdint>
#include <string_view>

namespace nurv {

// The minutes the words of a service usually take (maintenance 90 or 240,
// a tube change 25, a wheel true 45, ... anything else 30).
std::int64_t estimateServiceLaborMinutes(std::string_view text);
// The stored labour minutes when 1 or more, else the estimate of the name,
// description and category joined by blanks.
std::int64_t serviceLaborMinutes(const ServiceRecord& service);

}  // namespace nurv
