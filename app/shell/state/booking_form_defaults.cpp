#include "shell/state/booking_form_defaults.h"

#include <chrono>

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

}  // namespace nurv
