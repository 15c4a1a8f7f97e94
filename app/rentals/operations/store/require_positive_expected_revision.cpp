/*
 * Stops an operation whose expected revision is zero or negative, passing other values through
 * unchanged.
 */
#include "rentals/operations/store/require_positive_expected_revision.h"

#include "core/base/errors.h"

namespace nurv {

std::int64_t requirePositiveExpectedRevision(std::int64_t revision) {
    if (revision <= 0) throw StateError("Expected revision must be positive.");
    return revision;
}

}  // namespace nurv
