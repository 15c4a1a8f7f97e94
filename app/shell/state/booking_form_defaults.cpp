#include "shell/state/booking_form_defaults.h"

#include <chrono>
#include <cstdio>

namespace nurv {

void fillBookingFormDefaults(BookingFormDateFields& fields, const Instant& now) {
    if (!fields.date.empty() && !fields.time.empty()) return;
    const CalendarFields ahead = (now + std::chrono::hours(1)).toLocal().fields();
    char date[16];
    std::snprintf(date, sizeof date, "%04d-%02d-%02d", ahead.year, ahead.month, ahead.day);
    char time[8];
    std::snprintf(time, sizeof time, "%02d:00", ahead.hour);
    fields.date = date;
    fields.time = time;
}

}  // namespace nurv
