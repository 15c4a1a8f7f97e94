#pragma once
// The booking form's start values: when its date or its time field is
// empty, both take the local time one hour from now, the date as
// "YYYY-MM-DD" and the time as the hour with ":00". The shell fills them at
// the start-up bootstrap and when a new booking form opens.

#include "core/base/instant.h"

#include <string>

namespace nurv {

struct BookingFormDateFields {
    std::string date;
    std::string time;
};

// The start a new booking proposes: the whole local hour one hour from now
// (09:49 gives 10:00, 10:00 gives 11:00, 23:30 the next day's 00:00).
Instant proposedBookingStart(const Instant& now);

// Changes the fields only when one of them is empty.
void fillBookingFormDefaults(BookingFormDateFields& fields, const Instant& now);

}  // namespace nurv
