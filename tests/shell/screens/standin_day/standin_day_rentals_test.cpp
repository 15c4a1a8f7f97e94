// The rentals of the day at the first point against the stand-in: in the
// day's shift the cashier returns one bike of a running two-bike rental and
// closes another rental below its plan with the rest refunded in cash; the
// stand-in's state holds both, the list shows them, and the refund is one
// cash expense on both sides.

#include "core/text/money_format.h"
#include "rentals/operations/rules/rental_row_texts.h"

#include "standin_day_steps.h"

namespace nurv::testing {
namespace {

using StandinDayRentalsTest = StandinDayStepsTest;

TEST_F(StandinDayRentalsTest, APartialReturnAndAClosingWithACashRefundReachTheStandinAndTheList) {
    host->resize(1400, 940);
    std::set<std::string> open = openSeedRentals();
    ASSERT_NO_FATAL_FAILURE(signInAsCashier(open));
    ASSERT_NO_FATAL_FAILURE(openTheDaysShift());
    ASSERT_NO_FATAL_FAILURE(openSectionOf(AppSection::rental));
    ASSERT_TRUE(runWhileServed([this] { return rentalsScreen() != nullptr && !view->state().busy; }));

    // The running rental of two bikes and a running rental of one.
    const std::string pair = runningRentalOf(2);
    const std::string single = runningRentalOf(1);
    ASSERT_FALSE(pair.empty());
    ASSERT_FALSE(single.empty());

    // «Вернуть часть»: the first bike of the pair.
    const std::string returnedItem = returnFirstBikeInCash(pair);
    ASSERT_FALSE(HasFailure());
    ASSERT_NO_FATAL_FAILURE(syncEverything());
    EXPECT_EQ(standinPayload("rentals", pair).value("status", ""), "active");
    EXPECT_EQ(standinPayload("rental_items", returnedItem).value("status", ""), "completed")
        << standinPayload("rental_items", returnedItem).dump();
    const std::string returnedBike = standinPayload("rental_items", returnedItem).value("bike_id", "");
    EXPECT_EQ(standinPayload("bikes", returnedBike).value("status", ""), "available");
    EXPECT_TRUE(runWhileServed([&] { return shownRentals().count(pair) == 1; }, 100));
    // Its row still holds both bikes, and its sum is the rental's price less
    // what it gave back, to the kopeck, as the stand-in holds them.
    const Json paired = standinPayload("rentals", pair);
    const std::int64_t kept = Money::fromRoubles(paired.value("total_amount", 0.0)).kopecks() -
                              Money::fromRoubles(paired.value("refunded_amount", 0.0)).kopecks();
    EXPECT_GT(Money::fromRoubles(paired.value("refunded_amount", 0.0)).kopecks(), 0) << paired.dump();
    const auto shownPair = [&]() -> std::optional<RentalGroup> {
        for (const RentalGroup& group : rentalsScreen()->shownGroups())
            if (group.records.front().group_id.value_or("") == pair) return group;
        return std::nullopt;
    };
    EXPECT_TRUE(runWhileServed(
        [&] {
            const std::optional<RentalGroup> group = shownPair();
            return group && group->records.size() == 2 && rentalGroupKeptAmount(*group).kopecks() == kept;
        },
        100))
        << kept << " " << (shownPair() ? rentalGroupKeptAmount(*shownPair()).kopecks() : -1);

    // «Закрыть прокат» at a custom amount 100 ₽ under the paid one, the rest
    // back in cash.
    ASSERT_NO_FATAL_FAILURE(closeBelowPaidWithCashRefund(single, 100.0));
    ASSERT_NO_FATAL_FAILURE(syncEverything());
    EXPECT_EQ(standinPayload("rentals", single).value("status", ""), "completed")
        << standinPayload("rentals", single).dump();
    std::vector<std::string> refunds;
    for (const Json& row : standinRows("cash_operations", "entity_id", single))
        if (row.at("payload").value("type", "") == "expense")
            refunds.push_back(row.at("payload").value("payment_method", "") + "|" +
                              std::to_string(std::llround(row.at("payload").value("amount", 0.0) * 100)));
    EXPECT_EQ(refunds, std::vector<std::string>{"cash|10000"});
    EXPECT_EQ(rows("SELECT json_extract(payload_json,'$.payment_method') || '|' || "
                   "CAST(round(json_extract(payload_json,'$.amount') * 100) AS INTEGER) FROM next_entity_cache WHERE "
                   "entity_type='cash_operations' AND json_extract(payload_json,'$.type')='expense' AND "
                   "json_extract(payload_json,'$.entity_id')='" +
                   single + "'"),
              refunds);
    // Today's list shows it closed.
    const auto shownStatus = [&] {
        for (const RentalGroup& group : rentalsScreen()->shownGroups())
            if (group.records.front().group_id.value_or("") == single) return group.records.front().status;
        return std::string("<not shown>");
    };
    EXPECT_TRUE(runWhileServed([&] { return shownStatus() == "completed"; }, 100)) << shownStatus();
    // Its sum is what the client kept paid: 100 ₽ under its price.
    const std::int64_t singleKept =
        Money::fromRoubles(standinPayload("rentals", single).value("total_amount", 0.0)).kopecks() - 10000;
    const auto shownSingleKept = [&]() -> std::int64_t {
        for (const RentalGroup& group : rentalsScreen()->shownGroups())
            if (group.records.front().group_id.value_or("") == single) return rentalGroupKeptAmount(group).kopecks();
        return -1;
    };
    EXPECT_TRUE(runWhileServed([&] { return shownSingleKept() == singleKept; }, 100))
        << singleKept << " " << shownSingleKept();
    saveShots(QStringLiteral("standin_day_rentals_closed"));
}

}  // namespace
}  // namespace nurv::testing
