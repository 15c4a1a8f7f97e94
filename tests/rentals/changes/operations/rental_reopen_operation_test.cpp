// The reopen of a completed rental: its items, bikes and comment, the
// historical prices it may not change (0.004 passes, 0.005 does not), the
// complete set of closed items, money that moved after the close, a bike
// taken by another rental, and the permission; refusals write nothing.

#include "core/base/errors.h"
#include "rentals/changes/reopen/build_rental_reopen_operation.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "running_rental_fixture.h"

namespace nurv {
namespace {

using testing::kSeedBikeA;
using testing::kSeedBikeB;
using testing::kSeedItemA;
using testing::kSeedItemB;
using testing::kSeedRental;
using testing::runTask;

// Seeds one completed rental of 1200 closed at 11:00, with two items of 600 and their bikes back
// in stock, then gives inputs that match this seed. Each test changes a single thing in the inputs
// or the stored rows, so what differs in the outcome comes from that change alone.
class RentalReopenOperationTest : public testing::RunningRentalTest {
protected:
    void SetUp() override {
        RunningRentalTest::SetUp();
        // One hour after the seeded close. The reopened_at expected below is read from this clock,
        // so it has to be set before the operation runs.
        clock.setNow(*Instant::parseIso8601("2026-01-01T12:00:00Z"));
        seedRow("rentals", kSeedRental,
                Json::object({{"id", kSeedRental},
                              {"point_id", testing::kSeedPoint},
                              {"client_id", testing::kSeedClient},
                              {"status", "completed"},
                              {"actual_end_time", "2026-01-01T11:00:00.000Z"},
                              {"total_amount", 1200.0},
                              {"paid_amount", 1200.0},
                              {"comment", "Старый"},
                              {"reopen_count", 1},
                              {"revision", 5}}),
                5);
        // The two items differ in status on purpose: "completed" and "returned" both count as
        // closed. Both have to come in the reopen and both turn active.
        seedItem(kSeedItemA, kSeedBikeA, 600, "completed");
        seedItem(kSeedItemB, kSeedBikeB, 600, "returned");
        seedBike(kSeedBikeA, "available");
        seedBike(kSeedBikeB, "available");
    }
    // Inputs the operation accepts as they stand. The prices repeat the seeded 600, and the 3 in
    // each line is the bike's revision, as the stale bike case shows by expecting 2 and being told
    // the actual 3.
    RentalReopenInputs reopenInputs() {
        RentalReopenInputs in;
        in.login = &admin;
        in.mayReopen = true;
        in.administrator = true;
        in.employee = employee;
        // Has to equal the seeded revision of the rental. A successful reopen writes 6, and an
        // input of 4 is refused as changed since it was loaded.
        in.expectedRevision = 5;
        in.items = {
            RentalItemPriceLine{kSeedItemA, kSeedBikeA, Money::fromRoubles(600), 3, std::nullopt, std::nullopt},
            RentalItemPriceLine{kSeedItemB, kSeedBikeB, Money::fromRoubles(600), 3, std::nullopt, std::nullopt}};
        in.point = point;
        // The outer spaces are there to be trimmed: the stored comment must hold the reason
        // without them.
        in.reason = "  Клиент вернулся  ";
        in.rentalId = kSeedRental;
        return in;
    }
    // Runs the operation to its end and returns the id under which its business_operations row is
    // stored.
    std::string reopen(RentalReopenInputs in) {
        return runTask(buildRentalReopenOperation(store.get(), std::move(in)));
    }
    // Takes the inputs by value, so the move inside the lambda empties this copy and not the
    // caller's.
    std::string reopenRefusal(RentalReopenInputs in) {
        return refusalOf([&] { reopen(std::move(in)); });
    }
};

TEST_F(RentalReopenOperationTest, TheRentalItsItemsAndBikesAreActiveAgain) {
    const std::string id = reopen(reopenInputs());
    EXPECT_EQ(field("rentals", kSeedRental, "status"), "active");
    // The end time is cleared along with the status, since an active rental must not keep the time
    // of its earlier close.
    EXPECT_EQ(field("rentals", kSeedRental, "actual_end_time"), "");
    EXPECT_EQ(field("rentals", kSeedRental, "reopen_count"), "2");
    EXPECT_EQ(field("rentals", kSeedRental, "reopened_at"), "2026-01-01T12:00:00.000Z");
    // The reason is added on a new line under the old comment, so the earlier text is kept.
    EXPECT_EQ(field("rentals", kSeedRental, "comment"), "Старый\nReopened: Клиент вернулся");
    EXPECT_EQ(revisionOf("rentals", kSeedRental), "6");
    for (const char* item : {kSeedItemA, kSeedItemB}) EXPECT_EQ(field("rental_items", item, "status"), "active");
    for (const char* bike : {kSeedBikeA, kSeedBikeB}) EXPECT_EQ(field("bikes", bike, "status"), "rented");
    EXPECT_EQ(field("business_operations", id, "kind"), "rental_reopen");
    // A reopen moves no money itself: the operation is recorded with an empty list of cash
    // entries.
    EXPECT_EQ(field("business_operations", id, "cash_entries"), "[]");
    // The rental, two items and two bikes change together and leave one outbox row, not one for
    // each entity.
    EXPECT_EQ(outboxCount(), "1");
}

TEST_F(RentalReopenOperationTest, AnEmptyCommentGivesJustTheReopenLine) {
    // Two spaces instead of an empty text: a blank comment must count as none, or the result would
    // begin with spaces and a line break.
    db().execute(
        "UPDATE next_entity_cache SET payload_json = json_set(payload_json, '$.comment', '  ') WHERE entity_type = "
        "'rentals'");
    reopen(reopenInputs());
    EXPECT_EQ(field("rentals", kSeedRental, "comment"), "Reopened: Клиент вернулся");
}

// The cases share one database, so each must leave it as it found it: the checks after a refusal
// compare with the seeded state, and the rows a case adds are deleted before the next one.
TEST_F(RentalReopenOperationTest, RefusalsLeaveTheFileAsItWas) {
    struct Case {
        const char* name;
        std::function<void(RentalReopenInputs&)> change;
        std::string refusal;
    };
    // A cash row of 100 tied to the rental. Its type and its time are the two things the money
    // cases vary.
    const auto cashRow = [this](const std::string& id, const std::string& type, const std::string& at) {
        seedRow("cash_operations", id,
                Json::object({{"id", id},
                              {"entity_type", type},
                              {"entity_id", kSeedRental},
                              {"occurred_at", at},
                              {"amount", 100.0}}));
    };
    // Every case starts from fresh valid inputs and breaks one rule, so the exact text of the
    // refusal shows which check stopped it. The price case is the near side of the tolerance:
    // 600.005 against 600 is already a change.
    const Case cases[] = {
        {"no right", [](RentalReopenInputs& in) { in.mayReopen = false; },
         "Отменить прокат или вернуть его в работу может только администратор."},
        {"blank reason", [](RentalReopenInputs& in) { in.reason = "  "; },
         "Укажите причину возврата проката в работу."},
        {"price off by 0.005", [](RentalReopenInputs& in) { in.items[0].price = Money::fromRoubles(600.005); },
         "При возврате проката в работу нельзя менять прежние цены."},
        {"one item left out", [](RentalReopenInputs& in) { in.items.pop_back(); },
         "Rental reopen must contain the complete closed item set."},
        {"stale bike revision", [](RentalReopenInputs& in) { in.items[0].bike_revision = 2; },
         std::string("Bike ") + kSeedBikeA + " revision changed before rental reopen: expected 2, actual 3."},
        {"bike taken elsewhere", [this](RentalReopenInputs&) { seedOtherRentalOn(kSeedBikeA); },
         "Этот велосипед уже выдан в другом активном прокате."},
        {"an early refund",
         [&](RentalReopenInputs&) {
             // Half an hour before the 11:00 close and still refused: for a rental_refund the type
             // is enough, whatever its time.
             cashRow("ca5ca5ca-0000-4000-8000-0000000000a1", "rental_refund", "2026-01-01T10:30:00Z");
         },
         "Прокат нельзя вернуть в действующие: после его закрытия уже были возврат или другие финансовые операции."},
        {"a later cash row",
         [&](RentalReopenInputs&) {
             // One microsecond after the close, finer than the milliseconds of actual_end_time.
             // Cut to milliseconds both times would be equal and the row would no longer look
             // later, so the comparison has to keep the full fraction.
             cashRow("ca5ca5ca-0000-4000-8000-0000000000a2", "rental", "2026-01-01T11:00:00.000001Z");
         },
         "Прокат нельзя вернуть в действующие: после его закрытия уже были возврат или другие финансовые операции."},
        {"changed since read", [](RentalReopenInputs& in) { in.expectedRevision = 4; },
         "Прокат изменился после загрузки. Обновите данные и повторите."},
    };
    for (const Case& c : cases) {
        RentalReopenInputs in = reopenInputs();
        c.change(in);
        EXPECT_EQ(reopenRefusal(in), c.refusal) << c.name;
        // The revision is still the seeded 5, and there is neither an operation nor an outbox row:
        // the refusal comes with nothing half written.
        EXPECT_EQ(revisionOf("rentals", kSeedRental), "5") << c.name;
        EXPECT_EQ(count("entity_type='business_operations'"), "0") << c.name;
        EXPECT_EQ(outboxCount(), "0") << c.name;
        // The underscore stands for exactly one character, so the pattern takes the ids ending in
        // a1 and a2 that the money cases add.
        db().execute("DELETE FROM next_entity_cache WHERE entity_type = 'cash_operations' AND entity_id LIKE '%a_'");
        // Removes what the "bike taken elsewhere" case seeded. Left in place, it would keep bike A
        // taken and the cases after it could meet that refusal instead of their own.
        db().execute("DELETE FROM next_entity_cache WHERE entity_id IN (?, ?)",
                     {testing::kOtherRental, "11111111-0000-4000-8000-0000000000f1"});
    }
}

TEST_F(RentalReopenOperationTest, APriceOffByLessThanHalfAKopeckPasses) {
    RentalReopenInputs in = reopenInputs();
    in.items[0].price = Money::fromRoubles(600.004);
    reopen(in);
    EXPECT_EQ(field("rentals", kSeedRental, "status"), "active");
}

}  // namespace
}  // namespace nurv
