// The pieces the rental change flows share, over the cases where they decide
// something: refund keys, price lines, partner hours, stale contract intents
// and the replay key.

#include "rentals/changes/actions/rental_change_pieces.h"

#include "core/base/errors.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace nurv {
namespace {

// Pins down how the shared pieces normalise their input before they compare it or build text from
// it. Ids are matched without regard to blanks or letter case, amounts are compared in whole
// kopecks, and item lists are sorted so that the order of selection can't change a key. The small
// builders below make cached items, bikes and amounts for the price line and partner hour tests.
// Refusals are checked by their exact message, and tables cover the rules that turn on a
// combination of inputs.
TEST(RentalChangePiecesTest, TheRefundKeySortsItsItemsAndCountsKopecks) {
    EXPECT_EQ(rentalRefundOperationKey("r-1", 3, {"it-b", "it-a"}, Money::fromRoubles(150.505)),
              "rental:r-1|revision:3|items:it-a,it-b|kopecks:15051");
    EXPECT_EQ(rentalRefundOperationKey("r-1", 0, {}, Money()), "rental:r-1|revision:0|items:|kopecks:0");
    // The terminal's key leaves the revision out.
    EXPECT_EQ(rentalCardRefundKey("r-1", {"it-b", "it-a"}, Money::fromRoubles(150.505)),
              "rental:r-1|items:it-a,it-b|kopecks:15051");
}

// The price is taken as Json so that a case can store either a number or a text such as "350,5" in
// the payload.
CachedEntityRecord priceItem(const char* id, Json price, const char* bikeId) {
    CachedEntityRecord row;
    row.entity_type = "rental_items";
    row.entity_id = id;
    row.payload = {{"price", std::move(price)}, {"bike_id", bikeId}};
    return row;
}

InventoryItemRecord revisedBike(const char* id, std::int64_t revision) {
    InventoryItemRecord bike;
    bike.local_ref = id;
    bike.revision = revision;
    return bike;
}

// Lets the tables list plain roubles while the code under test receives Money, so rounding happens
// here, before any comparison.
std::vector<Money> moneyOf(const std::vector<double>& roubles) {
    std::vector<Money> amounts;
    for (const double amount : roubles) amounts.push_back(Money::fromRoubles(amount));
    return amounts;
}

TEST(RentalChangePiecesTest, PriceLinesTakeTheAllocationOrTheCachedPriceAndTheBikesRevision) {
    // The first bike id carries blanks and capitals and the second price is a text with a decimal
    // comma, so both lines need normalising before they can be used.
    const std::vector<CachedEntityRecord> items = {priceItem("it-1", 700, " B-1 "), priceItem("it-2", "350,5", "b-2")};
    const std::vector<RentalItemPriceLine> cached = buildRentalItemPriceLines(items, std::nullopt);
    ASSERT_EQ(cached.size(), 2u);
    EXPECT_EQ(cached[0].item_id, "it-1");
    // The line keeps the id's letter case and loses only the blanks. Case is ignored later, when
    // the bike is looked up.
    EXPECT_EQ(cached[0].bike_id, "B-1");
    EXPECT_DOUBLE_EQ(cached[0].price.roubles(), 700);
    EXPECT_DOUBLE_EQ(cached[1].price.roubles(), 350.5);
    // No revision was asked for in this call, so the field stays empty and no bike list is needed.
    EXPECT_FALSE(cached[0].bike_revision.has_value());

    const std::vector<InventoryItemRecord> bikes = {revisedBike("b-1", 4), revisedBike("b-2", 9)};
    // With an allocation the cached prices give way: item one costs 600 instead of 700. The third
    // argument asks for bike revisions, and " B-1 " finds the listed "b-1" with revision 4.
    const std::vector<RentalItemPriceLine> allocated = buildRentalItemPriceLines(
        items, std::vector<Money>{Money::fromRoubles(600), Money::fromRoubles(400)}, true, bikes);
    EXPECT_DOUBLE_EQ(allocated[0].price.roubles(), 600);
    EXPECT_EQ(allocated[0].bike_revision, 4);
    EXPECT_EQ(allocated[1].bike_revision, 9);

    // Turns a refusal into its message so that it can be compared in one line. A build that
    // succeeds gives "no failure", and an exception of another type is not caught here and fails
    // the test.
    const auto failure = [&](const std::function<void()>& build) {
        try {
            build();
        } catch (const StateError& error) {
            return std::string(error.what());
        }
        return std::string("no failure");
    };
    // Three amounts for two items can't be paired by position, so the build is refused.
    EXPECT_EQ(failure([&] {
                  buildRentalItemPriceLines(items, moneyOf({1, 2, 3}));
              }),
              "Не удалось распределить сумму по позициям проката.");
    EXPECT_EQ(failure([&] { buildRentalItemPriceLines({priceItem("it-3", -1, "b-1")}, std::nullopt); }),
              "Цена позиции в кэше некорректна.");
    // A bike whose listed revision is 0, or that is not listed at all.
    const std::string sync = "Не найдена актуальная версия велосипеда. Нажмите «Синх» и повторите.";
    EXPECT_EQ(failure([&] { buildRentalItemPriceLines(items, std::nullopt, true, {revisedBike("b-1", 0)}); }), sync);
    EXPECT_EQ(failure([&] { requireCurrentBikeRevision(bikes, "b-3"); }), sync);
    // The lookup trims and ignores case on its own account, without a price line having cleaned
    // the id first.
    EXPECT_EQ(requireCurrentBikeRevision(bikes, " B-2 "), 9);
}

// Hours are dropped only if a contract map exists, both lists are non-empty and of equal length,
// and each pair is equal in kopecks. If one condition fails, the given hours come back unchanged.
TEST(RentalChangePiecesTest, PartnerHoursAreLeftOutOnlyWhenEveryAllocationMatchesItsStoredPrice) {
    struct Case {
        const char* name;
        std::vector<double> allocated;
        bool contract;
        std::vector<double> stored;
        bool hoursSent;
    };
    // 500.004 roubles is 50000 kopecks and equals the stored 500, so no hours are sent. 500.01 is
    // 50001 kopecks, and that one kopeck is enough to send them.
    const std::vector<Case> cases = {
        {"equal to the kopeck", {500.004, 250}, true, {500, 250}, false},
        {"one kopeck apart", {500.01, 250}, true, {500, 250}, true},
        {"no contract map", {500, 250}, false, {500, 250}, true},
        {"counts differ", {500}, true, {500, 250}, true},
        {"empty", {}, true, {}, true},
        {"not finite", {std::nan(""), 250}, true, {500, 250}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // An allocation and a stored price are read to the kopeck (a NaN,
        // which no allocation gives, as 0).
        const std::optional<double> hours = partnerCloseHours(moneyOf(c.allocated), c.contract, moneyOf(c.stored), 3.5);
        EXPECT_EQ(hours.has_value(), c.hoursSent);
        if (hours) {
            EXPECT_DOUBLE_EQ(*hours, 3.5);
        }
    }
}

TEST(RentalChangePiecesTest, SmallRulesOfItemsBookingsAndSelections) {
    // An item added to another one counts even when the second argument is null, unlike the
    // partner items below.
    EXPECT_TRUE(hasPartnerOrAdditionalItems({{{"pricing_snapshot", {{"additional_for_item_id", "it-1"}}}}}, nullptr));
    // A partner item counts only when the second argument is an object. With null the same item
    // gives false, and a blank partner id counts as no partner.
    const std::vector<Json> partner = {{{"partner_terms", {{"partner_id", " p-1 "}}}}};
    EXPECT_TRUE(hasPartnerOrAdditionalItems(partner, Json::object()));
    EXPECT_FALSE(hasPartnerOrAdditionalItems(partner, nullptr));
    EXPECT_FALSE(hasPartnerOrAdditionalItems({{{"partner_terms", {{"partner_id", " "}}}}}, Json::object()));

    for (const char* status : {"completed", " Closed", "returned"})
        EXPECT_TRUE(isClosedItemStatus({{"status", status}}));
    // A cancelled item is not a closed one here, although neither is open.
    EXPECT_FALSE(isClosedItemStatus({{"status", "cancelled"}}));
    EXPECT_EQ(normalizeBookingPaymentStatus(" PAID "), "paid");
    EXPECT_EQ(normalizeBookingPaymentStatus("partial"), "partial");
    // A word outside the known set falls back to "unpaid", so an unrecognised status is never read
    // as paid.
    EXPECT_EQ(normalizeBookingPaymentStatus("оплачено"), "unpaid");

    RentalRecord a;
    a.id = 1;
    RentalRecord b;
    b.id = 2;
    RentalRecord again = a;
    // The name marks the later copy of id 1, so the check below can tell which of the two records
    // was kept.
    again.inventory_name = "copy";
    // The first record of each id wins and the order of first appearance stays: b, a, again, b
    // becomes b, a.
    const std::vector<RentalRecord> distinct = distinctRentalRowsById({b, a, again, b});
    ASSERT_EQ(distinct.size(), 2u);
    EXPECT_EQ(distinct[0].id, 2);
    EXPECT_EQ(distinct[1].inventory_name, "");

    // The key must be the same for a repeated request, so `occurred_at` is left out and the item
    // ids are trimmed, lower-cased and sorted. A null reason stays in. The dump is compared as
    // text, so the order of the members matters as well.
    const Json key = partialCloseReplayKey({{"id", "op-1"},
                                            {"rental_id", "r-1"},
                                            {"item_ids", {" IT-2", "it-1"}},
                                            {"occurred_at", "now"},
                                            {"reason", nullptr}});
    EXPECT_EQ(key.dump(), R"({"id":"op-1","rental_id":"r-1","reason":null,"item_ids":["it-1","it-2"]})");
}

TEST(RentalChangePiecesTest, TheSelectedRentalIsClearedOnlyWhenItsRentalWasDeleted) {
    struct Case {
        const char* name;
        std::optional<std::string> selectedGroup;  // none: no rental selected
        bool selected;
        const char* deleted;
        bool cleared;
    };
    // Both ids are trimmed and lower-cased before the comparison. Two blank ids would then be
    // equal, so a blank one has to be refused separately, as the last two cases check.
    const std::vector<Case> cases = {
        {"the same rental", "d1d1-0001", true, "d1d1-0001", true},
        {"another case and blanks", " D1D1-0001 ", true, "d1d1-0001", true},
        {"the deleted id in upper case", "d1d1-0001", true, " D1D1-0001", true},
        {"another rental", "d1d1-0002", true, "d1d1-0001", false},
        {"nothing selected", std::nullopt, false, "d1d1-0001", false},
        // A row without a server rental id is never taken for a deleted one.
        {"a row without a group id", std::nullopt, true, "", false},
        {"a blank deleted id", "  ", true, " ", false},
    };
    for (const Case& c : cases) {
        std::optional<RentalRecord> selected;
        if (c.selected) {
            selected.emplace();
            selected->id = 4;
            // The group id may be none while a row is selected, which is why the table keeps
            // `selected` as a field of its own.
            selected->group_id = c.selectedGroup;
        }
        EXPECT_EQ(clearSelectedRentalIfDeleted(selected, c.deleted), c.cleared) << c.name;
        // The return value alone isn't enough: the optional itself must be emptied when cleared
        // and left in place otherwise.
        EXPECT_EQ(selected.has_value(), c.selected && !c.cleared) << c.name;
    }
}

}  // namespace
}  // namespace nurv
