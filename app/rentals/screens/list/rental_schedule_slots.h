#pragma once
// A free period of one bike picked on the schedule board: what the
// new-rental form and the new-booking form receive from it.

#include "cache/records/inventory_item_record.h"
#include "core/base/instant.h"

#include <cstdint>

namespace nurv {

struct NewRentalSlot {
    InventoryItemRecord bike;
    Instant start;
    std::int64_t minutes = 0;
};

struct NewBookingSlot {
    InventoryItemRecord bike;
    Instant start;
    std::int64_t minutes = 0;
};

}  // namespace nurv
