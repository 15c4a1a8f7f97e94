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

// Changes the fields only when one of them is empty.
void fillBookingFormDefaults(BookingFormDateFields& fields, const Instant& now);

}  // namespace nurv
