#include "shell/state/booking_form_defaults.h"

#include <chrono>
#include <cstdio>

namespace nurv {

Instant proposedBookingStart(const Instant& now) {
    const Instant later = now + std::chrono::hours(1);
    CalendarFields ahead = later.toLocal().fields();
    ahead.minute = 0;
    ahead.second = 0;
    ahead.microsecond = 0;
    // An hour the clocks skip keeps the instant an hour from now.
    return Instant::fromLocalFields(ahead).value_or(later);
}

void fillBookingFormDefaults(BookingFormDateFields& fields, const Instant& now) {
    if (!fields.date.empty() && !fields.time.empty()) return;
    const CalendarFields ahead = proposedBookingStart(now).toLocal().fields();
    char date[16];
    std::snprintf(date, sizeof date, "%04d-%02d-%02d", ahead.year, ahead.month, ahead.day);
    char time[8];
    std::snprintf(time, sizeof time, "%02d:00", ahead.hour);
    fields.date = date;
    fields.time = time;
}

}  // namespace nurv
