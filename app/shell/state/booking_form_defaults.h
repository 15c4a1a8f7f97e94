#pragma once
// The start a new booking form proposes.

#include "core/base/instant.h"

namespace nurv {

// The start a new booking proposes: the whole local hour one hour from now
// (09:49 gives 10:00, 10:00 gives 11:00, 23:30 the next day's 00:00).
Instant proposedBookingStart(const Instant& now);

}  // namespace nurv
