/*
 * Pins the rules behind editing a rental: splitting a payment into methods, locking the edited
 * rentals, reading loosely typed cached values, and deciding rights, point and price. Most cases
 * feed raw JSON or bare records to one free function and compare the normalised result. The lock
 * cases share one lock object, so their order matters: a key begun earlier stays held until it is
 * ended. Bad input has two outcomes here, an empty result or a StateError whose text is compared,
 * and callers must be ready for both.
 */
#include "category_registry_fixture.h"
#include "core/base/errors.h"
#include "local_time.h"
#include "rentals/operations/rules/payment_composition.h"
#include "rentals/operations/rules/rental_edit_flow_rules.h"
#include "rentals/operations/rules/rental_edit_lock.h"
#include "rentals/operations/rules/rental_edit_values.h"

#include <gtest/gtest.h>

namespace nurv {
namespace {

using testing::localAt;

TEST(PaymentComposition, ReadsOnlyWhatAddsUp) {
    // Amounts may be numbers or text with a decimal comma, and they are rounded to the kopeck
    // before adding: "300,004" becomes 300.00, and with 200 this meets the 50000 kopecks asked
    // for. The parts do not come back in input order, since card precedes cash below.
    const Json value = Json::parse(R"([{"payment_method":" Cash ","amount":"300,004"},
                                       {"payment_method":"card","amount":200}])");
    const auto parts = parsePaymentComposition(value, Money::fromKopecks(50000));
    ASSERT_TRUE(parts);
    ASSERT_EQ(parts->size(), 2U);
    EXPECT_EQ((*parts)[0].payment_method, "card");
    EXPECT_EQ((*parts)[0].amount, Money::fromRoubles(200));
    EXPECT_EQ((*parts)[1].payment_method, "cash");
    EXPECT_EQ((*parts)[1].amount, Money::fromRoubles(300));
    // One kopeck of difference from the total is enough to refuse the whole composition.
    EXPECT_FALSE(parsePaymentComposition(value, Money::fromRoubles(500.01)));
    // Methods are compared after normalising, so "cash" and "CASH" count as a repeat. In the third
    // entry 499.997 rounds to 500.00 and matches the total, yet the list is refused because 0.003
    // rounds to a part of zero.
    const char* const refused[] = {
        R"([{"payment_method":"cash","amount":300},{"payment_method":"CASH","amount":200}])",
        R"([{"payment_method":"bonus","amount":500}])",
        R"([{"payment_method":"cash","amount":499.997},{"payment_method":"card","amount":0.003}])",
        R"([{"payment_method":"cash","amount":"abc"}])",
        R"([{"payment_method":"cash"}])",
        R"(["cash"])",
        R"({"payment_method":"cash","amount":500})",
    };
    for (const char* text : refused)
        EXPECT_FALSE(parsePaymentComposition(Json::parse(text), Money::fromRoubles(500))) << text;
    // An empty list is a valid composition of a zero total: the optional holds a value, which
    // differs from a refusal.
    EXPECT_TRUE(parsePaymentComposition(Json::array(), Money::fromRoubles(0)));
    EXPECT_TRUE(parsePaymentComposition(Json::parse(R"([{"payment_method":"client_balance","amount":500}])"),
                                        Money::fromRoubles(500.004)));
}

TEST(PaymentComposition, DominantTopUp) {
    EXPECT_EQ(dominantTopUpMethod({{"cash", Money::fromRoubles(300)}},
                                  {{"cash", Money::fromRoubles(300)}, {"card", Money::fromRoubles(100)}}),
              "card");
    // The rise of 0.003 disappears in rounding, so no method has grown and the result is empty.
    EXPECT_FALSE(dominantTopUpMethod({{"cash", Money::fromRoubles(300)}}, {{"cash", Money::fromRoubles(300.003)}}));
    EXPECT_EQ(dominantTopUpMethod({}, {{"card", Money::fromRoubles(100)}, {"cash", Money::fromRoubles(100)}}),
              "card");  // the earlier on a tie
    EXPECT_FALSE(dominantTopUpMethod({}, {{"bonus", Money::fromRoubles(100)}}));
    // The later "cash" entry of 100 replaces the 300 instead of adding to it, so going to 200 is a
    // rise of 100. Adding the two would give 400 and turn it into a fall.
    EXPECT_EQ(dominantTopUpMethod({{"cash", Money::fromRoubles(300)}, {"cash", Money::fromRoubles(100)}},
                                  {{"cash", Money::fromRoubles(200)}}),
              "cash");  // later repeat counts
}

// Builds a record with just the fields the lock and open-record rules need; passing std::nullopt
// as the group makes the record stand for itself by id.
RentalRecord grouped(std::int64_t id, std::optional<std::string> group, const std::string& status = "active") {
    RentalRecord r;
    r.id = id;
    r.group_id = std::move(group);
    r.status = status;
    return r;
}

TEST(RentalEditLock, KeysAndLocks) {
    // Group ids are trimmed, repeats dropped and the parts sorted, so the same set of rentals
    // gives the same key in whatever order it was selected. Record 7 has no group and contributes
    // its own id.
    EXPECT_EQ(rentalEditKey({grouped(1, "b"), grouped(2, "a"), grouped(3, " a "), grouped(7, std::nullopt)}), "7|a|b");
    EXPECT_EQ(rentalEditGroupKey(grouped(5, "  ")), "5");
    RentalEditLocks locks;
    // An empty key cannot be locked, even when nothing is held.
    EXPECT_FALSE(locks.tryBeginRentalEdit(""));
    EXPECT_TRUE(locks.tryBeginRentalEdit("7|a"));
    EXPECT_FALSE(locks.tryBeginRentalEdit("7|a"));
    EXPECT_TRUE(locks.tryBeginRentalEdit("b"));
    locks.endRentalEdit("7|a");
    EXPECT_TRUE(locks.tryBeginRentalEdit("7|a"));
    locks.endRentalEdit("7|a");
    // The throw leaves the block while the first guard holds the key. Unwinding destroys both
    // guards, the second one first, before the handler runs, so the check after the block sees the
    // final state.
    try {
        RentalEditLockGuard guard(locks, "7|a");
        ASSERT_TRUE(guard.acquired());
        RentalEditLockGuard second(locks, "7|a");
        EXPECT_FALSE(second.acquired());
        throw StateError("сбой");
    } catch (const StateError&) {
    }
    EXPECT_FALSE(locks.isEditing("7|a"));  // released on the failure path
}

TEST(RentalEditValues, StatusesOpenRecordsAndFlags) {
    EXPECT_EQ(normalizeRentalItemStatus(Json(" Finished ")), "completed");
    EXPECT_EQ(normalizeRentalItemStatus(Json("canceled")), "cancelled");
    EXPECT_EQ(normalizeRentalItemStatus(Json("returned")), "returned");
    // A status outside the known words, like a null one, falls back to "active", so such a row is
    // treated as still running.
    EXPECT_EQ(normalizeRentalItemStatus(Json("reserved")), "active");
    EXPECT_EQ(normalizeRentalItemStatus(Json()), "active");
    // Ungrouped record 1 comes out once although it is passed twice, while both grouped records
    // with id 3 are kept. Closed record 4 is left out, and the rest keep their input order.
    const auto open =
        openRentalsForEdit({grouped(1, std::nullopt), grouped(2, std::nullopt), grouped(1, std::nullopt, "Open"),
                            grouped(3, "g"), grouped(3, "g"), grouped(4, std::nullopt, "closed")});
    ASSERT_EQ(open.size(), 4U);
    EXPECT_EQ(open[0].id, 1);
    EXPECT_EQ(open[1].id, 2);
    EXPECT_EQ(open[2].id, 3);
    EXPECT_EQ(open[3].id, 3);
    EXPECT_TRUE(isTruthyText(Json(" Yes ")));
    EXPECT_TRUE(isTruthyText(Json(1)));
    EXPECT_FALSE(isTruthyText(Json(false)));
    EXPECT_FALSE(isTruthyText(Json("нет")));
    EXPECT_FALSE(isTruthyText(Json()));
}

TEST(RentalEditValues, DepositFromPayload) {
    const Json payload = Json::parse(R"({"deposit_status":" Held ","deposit_amount":"1500,5",
        "deposit_method":" CARD ","deposit_settlement_payment_method":"Cash",
        "deposit_received_at":"2026-05-01T07:00:00Z","deposit_resolved_at":"потом"})");
    const RentalDepositState state = depositStateFromPayload(payload);
    EXPECT_EQ(state.status, "held");
    EXPECT_DOUBLE_EQ(state.amount.roubles(), 1500.5);
    EXPECT_EQ(state.receive_payment_method, "card");
    EXPECT_EQ(state.settlement_payment_method, "cash");
    // 07:00 UTC is expected as 10:00 local time, so this holds where local time is three hours
    // ahead of UTC. The unreadable resolve date next to it gives no value and does not throw.
    EXPECT_EQ(state.received_at, localAt(2026, 5, 1, 10, 0));
    EXPECT_FALSE(state.resolved_at);
    const RentalDepositState empty = depositStateFromPayload(Json::object());
    EXPECT_EQ(empty.status, "none");
    EXPECT_DOUBLE_EQ(empty.amount.roubles(), 0);
    EXPECT_EQ(empty.receive_payment_method, "");
    EXPECT_EQ(depositStateFromPayload(Json{{"deposit_status", "lost"}}).status, "none");
    // Unlike an unknown status, which becomes "none", a negative amount throws.
    try {
        depositStateFromPayload(Json{{"deposit_amount", "-5"}});
        FAIL();
    } catch (const StateError& error) {
        EXPECT_STREQ(error.what(), "Сумма залога в кэше некорректна.");
    }
}

TEST(RentalEditValues, InventoryItemForRental) {
    InventoryItemRecord stels;
    stels.id = 5;
    stels.name = "Stels";
    stels.category = "adult";
    RentalRecord record;
    record.id = 40;
    record.inventory_id = 5;
    record.pricing_snapshot = Json{{"category_id", "child"}};
    // The category in the pricing snapshot wins over the one of the matched inventory item,
    // "child" over "adult".
    EXPECT_EQ(inventoryItemForRental(record, {stels}).category, "child");
    // When the id finds nothing, the name is tried, ignoring case and outer spaces.
    record.inventory_id = 99;
    record.inventory_name = " STELS ";
    EXPECT_EQ(inventoryItemForRental(record, {stels}).id, 5);
    // With neither id nor name matching, an item is built from the record itself. Its price is the
    // one before the discount: 450 + 50 = 500.
    record.inventory_name = "Forward";
    record.inventory_category = "Горные";
    record.price = Money::fromRoubles(450);
    record.promotion_discount = Money::fromRoubles(50);
    record.point_name = "Центр";
    const InventoryItemRecord substitute = inventoryItemForRental(record, {stels});
    EXPECT_EQ(substitute.id, 99);
    EXPECT_EQ(substitute.category, "child");
    EXPECT_EQ(substitute.category_name, "Горные");
    EXPECT_EQ(substitute.status, "free");
    EXPECT_EQ(substitute.price, Money::fromKopecks(50000));
    // Without an inventory id the substitute takes the id of the rental record, 40.
    record.inventory_id.reset();
    EXPECT_EQ(inventoryItemForRental(record, {}).id, 40);
}

TEST(RentalEditFlowRules, CanEditRentals) {
    EXPECT_FALSE(canEditRentals(nullptr));
    LoginRecord login;
    login.role = "cashier";
    login.permissions = R"({"__complete":true,"rental":{"access":true,"edit":true}})";
    EXPECT_TRUE(canEditRentals(&login));
    // Editing needs both flags of the "rental" section: "edit" without "access" is refused, and so
    // are full rights in another section.
    login.permissions = R"({"__complete":true,"rental":{"access":false,"edit":true}})";
    EXPECT_FALSE(canEditRentals(&login));
    login.permissions = R"({"__complete":true,"clients":{"access":true,"edit":true}})";
    EXPECT_FALSE(canEditRentals(&login));
    // The role alone decides here, since the permissions still grant nothing for rentals.
    login.role = "super_admin";
    EXPECT_TRUE(canEditRentals(&login));
}

TEST(RentalEditFlowRules, PointAndEditedPrice) {
    const std::vector<RentalPoint> points = {RentalPoint{1, "Центр", std::nullopt},
                                             RentalPoint{2, "Парк", std::nullopt}};
    RentalRecord record;
    record.point_name = " парк ";
    EXPECT_EQ(pointByIdOrCurrent(record, points, points.front())->id, 2);
    // A blank point name falls back to the point passed in; when that is absent too, the result is
    // empty.
    record.point_name = "";
    EXPECT_EQ(pointByIdOrCurrent(record, points, points.front())->id, 1);
    EXPECT_FALSE(pointByIdOrCurrent(record, points, std::nullopt));

    // A named object, so it lives until the test ends and covers the pricing calls below.
    testing::ScopedCategoryRegistry registry(testing::sampleRegistry());
    InventoryItemRecord adult;
    adult.id = 3;
    adult.name = "Stels";
    adult.category = "adult";
    RentalEditPriceTerms terms;
    terms.hours = 1;
    terms.halfHours = 1;
    EXPECT_EQ(editedRentalDurationMinutes(terms), 90);
    // Without recalculation the stored 777 is returned as it is, whatever the duration.
    EXPECT_DOUBLE_EQ(
        itemPriceForEditedRental(terms, adult, Money::fromKopecks(77700), std::nullopt, Json::object()).roubles(), 777);
    terms.recalculate = true;
    // Recalculating drops the stored price: 90 minutes cost 750, and the discount of 100.5 listed
    // for "i1" leaves 649.5. Item "i2" is not listed and pays the full 750.
    const Json payload = Json::parse(R"({"promotion":{"items":[{"item_id":"i1","discount_amount":"100,5"}]}})");
    EXPECT_DOUBLE_EQ(
        itemPriceForEditedRental(terms, adult, Money::fromKopecks(77700), std::string("i1"), payload).roubles(), 649.5);
    EXPECT_DOUBLE_EQ(
        itemPriceForEditedRental(terms, adult, Money::fromKopecks(77700), std::string("i2"), payload).roubles(), 750);
    terms.clubCardApplied = true;
    EXPECT_DOUBLE_EQ(itemPriceForEditedRental(terms, adult, Money::fromKopecks(77700), std::nullopt, payload).roubles(),
                     600);
}

}  // namespace
}  // namespace nurv
