// The cache's readers of server rows against the largest numbers a server
// can send, in each place where a number becomes work, memory or a sum of
// kopecks: each reader holds its bound, and none loops, allocates or
// overflows by the number (the sanitizers stop an overflow).

#include "cache/lists/booking_projection.h"
#include "cache/records/projections/repair_projection.h"
#include "cache/records/values/payload_values.h"
#include "core/text/money_format.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace nurv {
namespace {

// Holds the extremes of both integer kinds, doubles far outside int64, twenty-digit texts that fit
// no 64-bit integer, and the first quantity above kMaxStockQuantity. The vector is built once, on
// the first call, and shared by reference.
const std::vector<Json>& largestNumbers() {
    static const std::vector<Json> numbers = {
        Json(std::numeric_limits<std::int64_t>::max()),
        Json(std::numeric_limits<std::int64_t>::min()),
        Json(std::numeric_limits<std::uint64_t>::max()),
        Json(1e300),
        Json(-1e300),
        Json(std::numeric_limits<double>::max()),
        Json("99999999999999999999"),
        Json("-99999999999999999999"),
        Json(kMaxStockQuantity + 1),
    };
    return numbers;
}

CachedEntityRecord boundsRow(std::string type, std::string id, Json payload) {
    CachedEntityRecord r;
    r.entity_type = std::move(type);
    r.entity_id = std::move(id);
    r.payload = std::move(payload);
    return r;
}

// A comma-separated list has one more entry than it has commas, so "77,77,77" counts as 3. The
// empty list is handled apart, as it would otherwise count as 1.
std::size_t idEntryCount(const std::string& ids) {
    return ids.empty() ? 0 : static_cast<std::size_t>(std::count(ids.begin(), ids.end(), ',')) + 1;
}

TEST(ServerNumberBoundsTest, RepairLineQuantitiesAndPricesHoldTheirBounds) {
    PartStockRecord pads;
    pads.id = 77;
    pads.name = "Колодки";
    pads.selling_price = Money::fromKopecks(35000);
    // The keys here and in the services map equal the ids that the lines carry, so the lines can
    // be matched to records. The checks below are upper limits only and would also pass on empty
    // lists.
    const CachedPartsMap parts{{"part-pads", pads}};
    ServiceRecord brakes;
    brakes.id = 31;
    brakes.name = "Тормоза";
    const CachedServicesMap services{{"svc-brakes", brakes}};
    const CachedEntityRecord repair = boundsRow("repairs", "rep-1", {{"status", "new"}});
    for (const Json& number : largestNumbers()) {
        for (const char* key : {"qty", "price"}) {
            Json partLine = {{"part_id", "part-pads"}, {"qty", 2}, {"price", 100}};
            Json serviceLine = {{"service_id", "svc-brakes"}, {"qty", 2}, {"price", 100}};
            // Replaces one field at a time: each number is tried once as a quantity with price
            // 100, and once as a price with quantity 2.
            partLine[key] = number;
            serviceLine[key] = number;
            const std::vector<CachedEntityRecord> partLines{boundsRow("repair_parts", "rp-1", partLine),
                                                            boundsRow("repair_parts", "rp-2", partLine)};
            const std::vector<CachedEntityRecord> serviceLines{boundsRow("repair_services", "rs-1", serviceLine)};
            const RepairRecord r =
                projectRepairRecord(repair, serviceLines, partLines, {}, {}, {}, parts, {}, services);
            // The limit applies per line. Both part lines feed the same parts_ids, so it is
            // doubled here, while the single service line gets it once.
            EXPECT_LE(idEntryCount(r.parts_ids), 2 * static_cast<std::size_t>(kMaxRepairLineEntries))
                << key << " " << number.dump();
            EXPECT_LE(idEntryCount(r.service_ids), static_cast<std::size_t>(kMaxRepairLineEntries))
                << key << " " << number.dump();
        }
    }
}

TEST(ServerNumberBoundsTest, ABookingsSnapshotKopecksAddWithoutOverflow) {
    const CachedEntityRecord booking = boundsRow("bookings", "bk-1", {{"status", "new"}});
    for (const Json& number : largestNumbers()) {
        const Json snapshot = {{"pricing_snapshot", {{"gross_amount_kopecks", number}}}};
        // Three items carry the same amount, so a plain int64 sum of the largest values would
        // overflow.
        const std::vector<CachedEntityRecord> items{boundsRow("booking_items", "bi-1", snapshot),
                                                    boundsRow("booking_items", "bi-2", snapshot),
                                                    boundsRow("booking_items", "bi-3", snapshot)};
        // The second argument points into items, which is also passed whole, so the vector must
        // stay alive and unchanged during the call.
        const BookingRecord b = projectCachedBooking(booking, &items.front(), {}, {}, {}, {}, items);
        EXPECT_TRUE(std::isfinite(b.total_price.roubles())) << number.dump();
        // Gives the kopecks of a single item, divided by 100.0 below to compare in roubles. The
        // absolute value is taken on doubles because that of the smallest int64 does not fit
        // int64.
        const std::int64_t one = readRoundedWholeNumber(number);
        // The sum of three is at least as far from zero as one of them.
        EXPECT_GE(std::fabs(b.total_price.roubles()), std::fabs(static_cast<double>(one) / 100.0)) << number.dump();
    }
}

TEST(ServerNumberBoundsTest, AmountsBecomeKopecksWithinTheirBound) {
    for (const Json& number : largestNumbers()) {
        // For a text, dump() starts with the quote, so index 1 is the first character of the text
        // itself: '-' there selects -1e20, anything else 1e20. That is the twenty-digit value as a
        // double.
        const double amount = number.is_number() ? number.get<double>() : 1e20 * (number.dump()[1] == '-' ? -1 : 1);
        // 1e300 roubles cannot be expressed as int64 kopecks, and converting an out-of-range
        // double to an integer is undefined in C++, so the amount has to be limited before the
        // conversion.
        const std::int64_t kopecks = Money::fromRoubles(amount).kopecks();
        EXPECT_LE(std::llabs(kopecks), kMaxMoneyKopecks) << number.dump();
        // Any three of them add up within int64.
        EXPECT_EQ(addKopecks(addKopecks(kopecks, kopecks), kopecks), 3 * kopecks) << number.dump();
    }
}

}  // namespace
}  // namespace nurv
