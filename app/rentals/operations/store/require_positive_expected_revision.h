#pragma once
// The refusal of an expected revision that no synchronized row can have.

#include <cstdint>

namespace nurv {

// The revision when above 0; StateError "Expected revision must be
// positive." otherwise.
std::int64_t requirePositiveExpectedRevision(std::int64_t revision);

}  // namespace nurv
