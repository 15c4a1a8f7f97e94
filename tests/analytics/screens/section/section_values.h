/*
 * Builds instants and cache records from a few arguments, so that a test spells out just the
 * values it is about. The builders leave unnamed fields at the record's own defaults, and the
 * default point name is shared, so bikes, rentals and expenses built without one belong together.
 * They keep no state, and being inline they can be included by several test sources of one
 * program.
 */
#pragma once
// Small builders of the records the analytics section tests feed its values.

#include "cache/records/client_record.h"
#include "cache/records/expense_record.h"
#include "cache/records/inventory_item_record.h"
#include "cache/records/rental_record.h"
#include "cache/records/repair_record.h"
#include "core/base/instant.h"

#include <optional>
#include <string>

namespace nurv::testing {

// The fields are local time, as are the days the screens work in. The date must exist, because the
// result is dereferenced without a check.
inline Instant localDay(int year, int month, int day, int hour = 0, int minute = 0) {
    return *Instant::fromLocalFields({year, month, day, hour, minute});
}

// Point id and name are independent arguments: a bike at another point needs both, as in 9 with
// "Вокзал".
inline InventoryItemRecord bike(std::int64_t id, std::string category, std::string status = "free",
                                std::optional<std::int64_t> pointId = 1, std::string pointName = "Набережная") {
    InventoryItemRecord item;
    item.id = id;
    item.name = "Велосипед " + std::to_string(id);
    item.category = std::move(category);
    item.status = std::move(status);
    item.point_id = pointId;
    item.point_name = std::move(pointName);
    return item;
}

// Times stay as text, so a test can pass one that doesn't parse; nullopt leaves the field absent.
inline RentalRecord rental(std::optional<std::string> start, std::optional<std::string> closed,
                           std::optional<std::string> end = std::nullopt, std::string point = "Набережная") {
    RentalRecord r;
    r.start_time = std::move(start);
    r.closed_at = std::move(closed);
    r.end_time = std::move(end);
    r.point_name = std::move(point);
    return r;
}

inline CashOperationRecord expense(std::string category, double amount, std::string comment = "",
                                   std::string date = "2026-01-01", std::string point = "Набережная") {
    CashOperationRecord e;
    e.category = std::move(category);
    // The amount is rounded to whole kopecks here, so 1.005 is stored as 1.01.
    e.amount = Money::fromRoubles(amount);
    e.comment = std::move(comment);
    e.date = std::move(date);
    e.point_name = std::move(point);
    return e;
}

// The default creation time, 07:00 UTC, falls on 1 January in local time from UTC-7 to UTC+14. The
// point id is text here, while a bike's is a number.
inline ClientRecord client(std::optional<std::string> source,
                           std::optional<std::string> created = "2026-01-01T07:00:00Z",
                           std::optional<std::string> pointId = std::nullopt,
                           std::optional<std::string> pointName = std::nullopt) {
    ClientRecord c;
    c.referral_source = std::move(source);
    c.created_at = std::move(created);
    c.registration_point_id = std::move(pointId);
    c.registration_point_name = std::move(pointName);
    return c;
}

}  // namespace nurv::testing
