#pragma once
// The ids of the stand-in server's seed organisation: server UUIDs of the
// form 5eedKKKK-0000-4000-8000-NNNNNNNNNNNN, the kind in hexadecimal and the
// number in decimal digits (a rental item: its rental's number times 1000
// plus its own).

#include <cstdio>
#include <string>

namespace nurv::testing {

enum class SeedKind {
    point = 1,
    employee,
    shift,
    client,
    bike,
    rental,
    rentalItem,
    booking,
    bookingItem,
    service,
    part,
    cashOperation,
    repair,
};

inline std::string seedId(SeedKind kind, long long number) {
    char text[40];
    std::snprintf(text, sizeof text, "5eed%04x-0000-4000-8000-%012lld", static_cast<unsigned>(kind), number);
    return text;
}

}  // namespace nurv::testing
