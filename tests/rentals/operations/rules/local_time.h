#pragma once
// Local instants for the rule tests (the test main fixes Europe/Moscow).

#include "core/base/instant.h"

namespace nurv::testing {

inline Instant localAt(int year, int month, int day, int hour, int minute) {
    return *Instant::fromLocalFields(CalendarFields{year, month, day, hour, minute, 0, 0});
}

}  // namespace nurv::testing
