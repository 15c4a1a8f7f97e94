// Which rentals the deposit hand-back offers: running, fully paid, holding
// a cash deposit above zero, with 1 to 100 items still out at the point.

#include "cash/shifts/deposits/deposit_return_candidates.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "cash_shifts_fixture.h"

namespace nurv::testing {
namespace {

const char* const kDepositPoint = "a1a1a1a1-0000-4000-8000-000000000001";
const char* const kDepositRental = "a1a1a1a1-0000-4000-8000-0000000000a1";

// The baseline meets every condition at once: status, payment, deposit state, amount and method.
// Paid equals total at 1500, so a case can break one rule by changing one field.
Json heldRental() {
    return Json{{"point_id", kDepositPoint},
                {"status", "active"},
                {"total_amount", 1500},
                {"paid_amount", 1500},
                {"payment_status", "paid"},
                {"deposit_status", "held"},
                {"deposit_amount", 2000},
                {"deposit_method", "cash"},
                {"start_time", "2026-01-01T08:00:00Z"},
                {"revision", 4}};
}

// Each case edits its own fresh copy of the baseline, so a refusal can only come from that case's
// change and never from an earlier one.
TEST(DepositReturnCandidatesTest, OnlyAFullyPaidRentalHoldingCashQualifies) {
    struct Case {
        const char* name;
        std::function<void(Json&)> change;
        bool qualifies;
    };
    // The amounts sit close to their limits. Paying 1499.99 of 1500 is one kopeck short and fails,
    // and a deposit of 0.004 is above zero as a raw number but less than half a kopeck, so it
    // counts as no deposit.
    const std::vector<Case> cases = {
        {"held cash deposit", [](Json&) {}, true},
        {"status open, upper case words",
         [](Json& r) {
             // Padding and letter case must not matter, and "open" has to count as running just as
             // "active" does.
             r["status"] = " Open ";
             r["deposit_method"] = "CASH";
         },
         true},
        {"closed rental", [](Json& r) { r["status"] = "completed"; }, false},
        {"partly paid", [](Json& r) { r["paid_amount"] = 1499.99; }, false},
        {"payment open", [](Json& r) { r["payment_status"] = "partial"; }, false},
        {"deposit returned", [](Json& r) { r["deposit_status"] = "returned"; }, false},
        {"card deposit", [](Json& r) { r["deposit_method"] = "card"; }, false},
        {"zero deposit", [](Json& r) { r["deposit_amount"] = 0.004; }, false},
        {"amounts as texts",
         [](Json& r) {
             // Amounts may arrive as text, and a decimal comma is accepted: "1500,00" still equals
             // the numeric total of 1500.
             r["paid_amount"] = "1500,00";
             r["deposit_amount"] = "2000";
         },
         true},
    };
    for (const Case& c : cases) {
        Json rental = heldRental();
        c.change(rental);
        EXPECT_EQ(rentalHoldsReturnableCashDeposit(rental), c.qualifies) << c.name;
    }
}

class DepositCandidatesStoreTest : public CashShiftsDatabaseTest {
protected:
    // The payload is taken by value so the id can be written into it, which keeps the payload's id
    // and the row's id the same. Putting an id that already exists replaces its row.
    void put(const char* type, const std::string& id, Json payload, std::int64_t revision = 1) {
        EntityCacheStore& cache = *store;
        cache.runEntityCacheTransaction([&](SqliteDatabase& db) {
            payload["id"] = id;
            cache.upsertEntityCacheRow(db, std::nullopt, id, type, payload, revision, "upsert");
        });
    }
    // Ids are numbered from 0 on every call, so a later call overwrites the rows of an earlier one
    // instead of adding to them.
    void items(int count, const std::string& status = "active") {
        for (int n = 0; n < count; ++n) {
            char id[64];
            std::snprintf(id, sizeof id, "b1b1b1b1-0000-4000-8000-%012d", n);
            put("rental_items", id,
                {{"rental_id", kDepositRental}, {"bike_id", "bike"}, {"price", 10}, {"status", status}});
        }
    }
    std::size_t candidates() {
        return listDepositReturnCandidates(*store, RentalPoint{1, "Набережная", kDepositPoint}).size();
    }
};

TEST_F(DepositCandidatesStoreTest, TheItemsStillOutDecideBetweenOneAndAHundred) {
    put("rentals", kDepositRental, heldRental(), 4);
    EXPECT_EQ(candidates(), 0U) << "no item out";
    items(1, "returned");
    EXPECT_EQ(candidates(), 0U) << "only a returned item";
    // This rewrites item 0, the returned one, as active and adds items 1 to 99, giving exactly 100
    // items out and not 101.
    items(100);
    const std::vector<DepositReturnCandidate> found =
        listDepositReturnCandidates(*store, RentalPoint{1, "Набережная", kDepositPoint});
    ASSERT_EQ(found.size(), 1U);
    EXPECT_EQ(found[0].items.size(), 100U);
    EXPECT_EQ(found[0].revision, 4);
    EXPECT_DOUBLE_EQ(found[0].deposit.roubles(), 2000);
    // The id ends in nines, far from the 0 to 99 that items() used, so this is a new row and the
    // count goes to 101.
    put("rental_items", "b1b1b1b1-0000-4000-8000-999999999999",
        {{"rental_id", kDepositRental}, {"bike_id", "bike"}, {"price", 10}, {"status", "active"}});
    EXPECT_EQ(candidates(), 0U) << "101 items";
    EXPECT_EQ(
        listDepositReturnCandidates(*store, RentalPoint{2, "Другая", "a1a1a1a1-0000-4000-8000-000000000002"}).size(),
        0U);
}

}  // namespace
}  // namespace nurv::testing
