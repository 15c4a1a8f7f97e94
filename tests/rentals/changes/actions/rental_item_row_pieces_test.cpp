// The row tests and sums the rental change operations share: paid, finished
// and returned rows, the other open items of a rental or bike, kopeck sums
// with their refusals, the odometer requests, the close allocation over
// groups and the reopen's administrator checks.

#include "rentals/changes/actions/rental_item_row_pieces.h"

#include "core/base/errors.h"
#include "session/records/login_record.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace nurv {
namespace {

// Exercises the row tests, sums and permission checks on small hand-built records. Cached items
// arrive as Json payloads whose prices, bike ids and readings may be numbers, texts, null or
// absent, while list rows arrive as RentalRecord, so the two builders here cover both shapes. Sums
// run in whole kopecks and take the running total as their first argument. Input that can't be
// used is refused with a StateError, and most refusals are compared by their full message.
CachedEntityRecord itemRow(const char* id, Json payload) {
    CachedEntityRecord row;
    row.entity_type = "rental_items";
    row.entity_id = id;
    row.payload = std::move(payload);
    return row;
}

// Inventory defaults to a set id, so only a case about a row without inventory has to pass
// `std::nullopt`.
RentalRecord rentalRow(const char* status, const char* payment, std::optional<std::int64_t> inventory = 7) {
    RentalRecord row;
    row.status = status;
    row.payment_status = payment;
    row.inventory_id = inventory;
    return row;
}

TEST(RentalItemRowPiecesTest, PaidAndFinishedRows) {
    EXPECT_TRUE(isPaidItemRow(rentalRow("active", "paid")));
    EXPECT_FALSE(isPaidItemRow(rentalRow("active", "unpaid")));
    EXPECT_FALSE(groupHasPaidItem({rentalRow("active", "unpaid"), rentalRow("active", "unpaid")}));
    EXPECT_TRUE(groupHasPaidItem({rentalRow("active", "unpaid"), rentalRow("active", "paid")}));
    // An empty group has no paid item, so the answer is false and not an error.
    EXPECT_FALSE(groupHasPaidItem({}));
    EXPECT_TRUE(isFinishedRentalRowWithInventory(rentalRow("completed", "paid")));
    // A finished status isn't enough: without an inventory id the row doesn't count.
    EXPECT_FALSE(isFinishedRentalRowWithInventory(rentalRow("completed", "paid", std::nullopt)));
    EXPECT_FALSE(isFinishedRentalRowWithInventory(rentalRow("active", "paid")));
}

TEST(RentalItemRowPiecesTest, OpenItemsComeFirstThenByTheirIds) {
    const auto item = [](const char* status, std::optional<std::string> id) {
        RentalRecord row = rentalRow(status, "paid");
        row.local_rental_item_id = std::move(id);
        return row;
    };
    // " Open " needs trimming and lower-casing to count as open. The open rows come first as it-b,
    // it-c. Among the finished ones the row without an id sorts before it-a.
    std::vector<RentalRecord> items = {item("completed", "it-a"), item(" Open ", "it-c"),
                                       item("returned", std::nullopt), item("active", "it-b")};
    std::sort(items.begin(), items.end(), compareRentalItemsOpenFirst);
    std::vector<std::string> order;
    // The dash stands in for a missing id in this printed order only; the comparison itself sees
    // the empty optional.
    for (const RentalRecord& row : items) order.push_back(row.local_rental_item_id.value_or("-"));
    EXPECT_EQ(order, (std::vector<std::string>{"it-b", "it-c", "-", "it-a"}));
}

TEST(RentalItemRowPiecesTest, KopeckSumsRoundAndRefuseBadPrices) {
    // "350,5" is read with a decimal comma as 35050 kopecks and added to the 100 already summed,
    // giving 35150.
    EXPECT_EQ(sumReturnedItemPricesKopecks(100, {{"price", "350,5"}}), 35150);
    // 0.125 roubles is 12.5 kopecks, and the half rounds up to 13.
    EXPECT_EQ(sumReturnedItemPricesKopecks(0, {{"price", 0.125}}), 13);
    // 1.005 has no exact binary form and lies slightly below its written value, so plain
    // multiplication by 100 and rounding would give 100. The expected 111 is 10 plus 101, which
    // holds the rounding to the decimal value.
    EXPECT_EQ(sumItemNetPriceKopecks(10, {{"price", 1.005}}), 111);
    // A negative price, a text that is no number and a missing price are all refused. None of them
    // may count as zero, or the sum would be too low without notice.
    for (const Json& payload : {Json{{"price", -1}}, Json{{"price", "много"}}, Json::object()}) {
        SCOPED_TRACE(payload.dump());
        try {
            sumReturnedItemPricesKopecks(0, payload);
            ADD_FAILURE() << "accepted";
        } catch (const StateError& error) {
            EXPECT_STREQ(error.what(), "Цена возвращённой позиции в кэше некорректна.");
        }
        EXPECT_THROW(sumItemNetPriceKopecks(0, payload), StateError);
    }
    EXPECT_EQ(requireRentalItemServerId(" it-9 "), "it-9");
    try {
        // An id made of blanks is as good as missing, so it is refused after trimming instead of
        // being returned empty.
        requireRentalItemServerId("  ");
        ADD_FAILURE() << "accepted";
    } catch (const StateError& error) {
        EXPECT_STREQ(error.what(), "Не найден серверный идентификатор позиции проката.");
    }
}

TEST(RentalItemRowPiecesTest, OdometerRequestsForPartnerItemsAndItemsWithAStartReading) {
    InventoryItemRecord numbered;
    numbered.name = "Kugoo M4";
    numbered.local_ref = "B-1";
    numbered.inventory_number = 12;
    InventoryItemRecord plain;
    plain.name = "Stels Navigator";
    plain.local_ref = "b-2";
    InventoryItemRecord byNumber;
    byNumber.name = "Forward";
    byNumber.local_ref = "7";
    // An item is asked about if it has a partner or a start reading. it-3 has neither, since its
    // reading is null, and is left out. it-4 stays in because 0 is a real reading.
    const std::vector<CachedEntityRecord> items = {
        itemRow("it-1", {{"bike_id", " b-1 "}, {"odometer_start_km", 120.5}}),
        itemRow("it-2", {{"bike_id", "b-2"}, {"partner_terms", {{"partner_id", "p-1"}}}}),
        itemRow("it-3", {{"bike_id", "b-3"}, {"odometer_start_km", nullptr}}),
        itemRow("it-4", {{"bike_id", "b-4"}, {"odometer_start_km", 0}}),
        // A bike id written as a number still names its bike.
        itemRow("it-5", {{"bike_id", 7}, {"odometer_start_km", 3}}),
    };
    // The label is the bike's name, with its inventory number added when there is one. Bike b-4
    // isn't in the list, so its label is built from the id. The partner item has no start reading
    // and keeps `start_km` as null.
    const Json expected = Json::array({
        {{"item_id", "it-1"}, {"start_km", 120.5}, {"label", "Kugoo M4 · № 12"}},
        {{"item_id", "it-2"}, {"start_km", nullptr}, {"label", "Stels Navigator"}},
        {{"item_id", "it-4"}, {"start_km", 0}, {"label", "Велосипед b-4"}},
        {{"item_id", "it-5"}, {"start_km", 3}, {"label", "Forward"}},
    });
    EXPECT_EQ(buildOdometerReadingRequests(items, {numbered, plain, byNumber}), expected);
}

TEST(RentalItemRowPiecesTest, TheCloseAmountOverGroups) {
    const auto money = [](double roubles) { return Money::fromRoubles(roubles); };
    // With no rows in the second argument there is nothing to allocate for, so the result is
    // empty, not a list of zeros.
    EXPECT_TRUE(allocateCloseAmountOverGroups({money(500), money(500)}, {}, money(300)).empty());
    // The amount is split in proportion to the group totals: 300 × 600 / 900 = 200 and 300 × 300 /
    // 900 = 100, which add up to 300 again.
    EXPECT_EQ(allocateCloseAmountOverGroups({money(600), money(300)}, {rentalRow("active", "paid")}, money(300)),
              (std::vector<Money>{money(200), money(100)}));
}

TEST(RentalItemRowPiecesTest, AReopenNeedsAnAdministratorWithTheRight) {
    LoginRecord admin;
    admin.role = "admin";
    LoginRecord cashier;
    cashier.role = "cashier";
    struct Case {
        const LoginRecord* login;
        bool right;
        bool allowed;
    };
    // Role and right are both required, and a missing login is refused like a wrong role even when
    // the right is given.
    for (const Case& c : {Case{&admin, true, true}, Case{&admin, false, false}, Case{&cashier, true, false},
                          Case{nullptr, true, false}}) {
        if (c.allowed) {
            EXPECT_NO_THROW(requireAdministratorForCancelReopen(c.login, c.right));
        } else {
            try {
                requireAdministratorForCancelReopen(c.login, c.right);
                ADD_FAILURE() << "allowed";
            } catch (const StateError& error) {
                EXPECT_STREQ(error.what(), "Отменить прокат или вернуть его в работу может только администратор.");
            }
        }
    }
    EmployeeRecord employee;
    employee.id = 7;
    // The scope must carry this server id. The numeric id 7 is set beside it so that a mix-up of
    // the two would show.
    employee.local_ref = "e0e0e0e0-0000-4000-8000-000000000007";
    const RentalPoint point{1, "Центр", std::string("a0a0a0a0-0000-4000-8000-000000000001")};
    const RentalCommandScope scope = reopenWithoutShiftScope(&admin, true, employee, point);
    EXPECT_EQ(scope.point_id, "a0a0a0a0-0000-4000-8000-000000000001");
    EXPECT_EQ(scope.employee_id, "e0e0e0e0-0000-4000-8000-000000000007");
    // The shift stays empty, since this scope is made for a reopen done without an active shift.
    EXPECT_FALSE(scope.shift_id);
    // One half of the condition fails in each pair: an administrator without the right, then a
    // cashier with it. Both get the same message.
    for (const auto& [login, flag] : {std::pair<const LoginRecord*, bool>{&admin, false}, {&cashier, true}}) {
        try {
            reopenWithoutShiftScope(login, flag, employee, point);
            ADD_FAILURE() << "allowed";
        } catch (const StateError& error) {
            EXPECT_STREQ(error.what(), "Rental reopen without an active shift requires administrator permission.");
        }
    }
}

}  // namespace
}  // namespace nurv
