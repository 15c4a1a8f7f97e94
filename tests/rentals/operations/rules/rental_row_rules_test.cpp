/*
 * Pins what a rental row shows and which state it is in: titles, payment methods, refunds, overdue
 * and selection marks. A rental is a group of records, tied by a group id or standing alone by
 * record id. Cash operations reach the row through an index, which is filled by update and then
 * queried with the group; each update replaces what the index held. Texts are compared after
 * trimming, but the treatment of letter case differs from field to field, and the cases fix which
 * is which.
 */
#include "core/text/money_format.h"
#include "local_time.h"
#include "rentals/operations/rules/rental_cash_index.h"
#include "rentals/operations/rules/rental_row_predicates.h"
#include "rentals/operations/rules/rental_row_texts.h"

#include <gtest/gtest.h>

namespace nurv {
namespace {

using testing::localAt;

// Gives each id its own inventory id (1 becomes 101), so records count as different items unless a
// case overrides it. Records share group "g1" by default.
RentalRecord record(std::int64_t id, const std::string& name, const std::string& category,
                    std::optional<std::string> group = std::string("g1")) {
    RentalRecord r;
    r.id = id;
    r.inventory_id = 100 + id;
    r.inventory_name = name;
    r.inventory_category = category;
    r.group_id = std::move(group);
    return r;
}

CashOperationRecord cash(const std::string& entityId, const std::string& method, double amount,
                         const std::string& category = "Прокат", const std::string& comment = "") {
    CashOperationRecord op;
    // The spaces and the capital make each entry built here depend on the entity type being
    // normalised before it is filed.
    op.entity_type = " Rental ";
    op.entity_id = entityId;
    op.payment_type = method;
    op.amount = Money::fromRoubles(amount);
    op.category = category;
    op.comment = comment;
    return op;
}

TEST(RentalRowTexts, TitleAndSubtitle) {
    // "Stels" and "stels " merge into one name with a count, shown in the spelling met first.
    // Categories merge the same way, the blank one is skipped, and the piece count appears when
    // there is more than one item.
    const RentalGroup group{{record(1, "Stels", "Горные"), record(2, "stels ", "горные"), record(3, "Forward", "")}};
    EXPECT_EQ(rentalGroupItemsTitle(group), "Stels x2; Forward");
    EXPECT_EQ(rentalGroupItemsSubtitle(group), "3 шт. · Горные");
    const RentalGroup single{{record(1, "Stels", "Горные")}};
    EXPECT_EQ(rentalGroupItemsSubtitle(single), "Горные");
    // A nameless item is labelled by its inventory id, and by its record id, 9, when it has none.
    RentalRecord nameless = record(9, "", "", std::nullopt);
    nameless.inventory_id.reset();
    EXPECT_EQ(rentalItemDisplayName(nameless), "Инвентарь #9");
    nameless.inventory_id = 5;
    EXPECT_EQ(rentalItemDisplayName(nameless), "Инвентарь #5");
    // Two records without a group or a local item id but with the same inventory id, 101, count as
    // one item.
    RentalRecord a = record(1, "A", "x", std::nullopt);
    RentalRecord b = record(2, "A", "x", std::nullopt);
    b.inventory_id = a.inventory_id;
    const RentalGroup legacy{{a, b}};
    EXPECT_EQ(distinctGroupItems(legacy).size(), 1U);
}

// The sum a rental row shows: its price less what the rental gave back, the
// refund counted once though each record of the rental carries it, to the
// kopeck; a rental with nothing given back shows its price.
TEST(RentalRowTexts, TheKeptAmountIsThePriceLessTheRentalsRefunds) {
    struct Case {
        const char* name;
        std::vector<double> prices;
        double refunded;
        double kept;
    };
    for (const Case& c : std::vector<Case>{{"nothing back", {1100, 550}, 0, 1650},
                                           {"one bike back", {1100, 550}, 450.5, 1199.5},
                                           {"closed below its price", {1100, 550}, 750, 900},
                                           {"all back", {600}, 600, 0}}) {
        RentalGroup group;
        // Each record gets its own price but the full refund of the rental. For "one bike back"
        // that gives 1100 + 550 - 450.5 = 1199.5; taking the refund off per record would leave
        // 749.
        for (std::size_t i = 0; i < c.prices.size(); ++i) {
            RentalRecord r = record(static_cast<std::int64_t>(i + 1), "Stels", "Горные");
            r.group_id = "rental-1";
            r.price = Money::fromRoubles(c.prices[i]);
            r.refunded_amount = Money::fromRoubles(c.refunded);
            group.records.push_back(r);
        }
        EXPECT_EQ(rentalGroupKeptAmount(group), Money::fromRoubles(c.kept)) << c.name;
    }
}

TEST(RentalRowTexts, PaymentMethodsFromCash) {
    const RentalGroup group{{record(1, "Stels", "Горные")}};
    RentalCashIndex index;
    // One entry is filed under the group id and the other under the record id, and both belong to
    // the group. "cash" and "наличные" are the same method, so it is named once.
    const std::vector<CashOperationRecord> same = {cash("g1", "cash", 300), cash("1", "наличные", 200)};
    index.update(same);
    EXPECT_EQ(rentalPaymentMethodsText(index, group), "Наличные");
    // Cash is named before card although the card entry comes first. Only the 100 is a surcharge,
    // by its category.
    const std::vector<CashOperationRecord> mixed = {cash("g1", "card", 100, "Доплата за прокат"),
                                                    cash("g1", "cash", 300)};
    index.update(mixed);
    EXPECT_EQ(rentalPaymentMethodsText(index, group), "Наличные + Карта");
    EXPECT_DOUBLE_EQ(rentalGroupSurchargeTotal(index, group).roubles(), 100);
    // Methods that are not recognised add no label, and with the record's own payment type cleared
    // nothing is left to show.
    const std::vector<CashOperationRecord> unknown = {cash("g1", "бонусы", 100), cash("1", "сертификат", 100)};
    index.update(unknown);
    RentalGroup unpaid = group;
    unpaid.records.front().payment_type = "";
    EXPECT_EQ(rentalPaymentMethodsText(index, unpaid), "Не указано");
    // With no cash entries at all, the payment type stored on the record is used.
    const std::vector<CashOperationRecord> none;
    index.update(none);
    unpaid.records.front().payment_type = "card";
    EXPECT_EQ(rentalPaymentMethodsText(index, unpaid), "Карта");
    // The category says nothing of a surcharge here; the word in the comment is enough, in any
    // letter case.
    EXPECT_TRUE(isSurchargeCashEntry(cash("1", "cash", 1, "Прочее", "SURCHARGE за час")));
}

TEST(RentalRowTexts, CashEntriesTakenOncePerKey) {
    const RentalGroup group{{record(1, "A", ""), record(2, "B", "")}};
    // Both records share the key "g1", yet its entry is returned once. The entry for "x" belongs
    // to neither record and is left out.
    const std::vector<CashOperationRecord> ops = {cash("2", "cash", 5), cash("g1", "card", 7), cash("x", "cash", 1)};
    RentalCashIndex index;
    index.update(ops);
    const std::vector<CashOperationRecord> entries = rentalGroupCashEntries(index, group);
    ASSERT_EQ(entries.size(), 2U);
    EXPECT_EQ(entries[0].amount, Money::fromKopecks(700));  // the group key comes first
    EXPECT_EQ(entries[1].amount, Money::fromKopecks(500));
}

// A rental's money is its own rows and its corrections' (surcharge, refund,
// split, transfer); a deposit's rows and another entity's are not.
TEST(RentalRowTexts, TheIndexFilesTheRentalsMoneyRows) {
    const RentalGroup group{{record(1, "A", "")}};
    struct Row {
        const char* entityType;
        bool filed;
    };
    for (const Row& row : std::vector<Row>{{"rental", true},
                                           {"RENTALS", true},
                                           {"rental_admin_correction", true},
                                           {"rental_refund", true},
                                           {"rental_financial_split", true},
                                           {"rental_financial_reclassification", true},
                                           {"rental_deposit", false},
                                           {"rental_deposit_return", false},
                                           {"repairs", false},
                                           {"", false}}) {
        // The entity id matches the group in each row, so the entity type alone decides whether
        // the entry is filed.
        std::vector<CashOperationRecord> ops = {cash("g1", "card", 40)};
        ops.front().entity_type = row.entityType;
        RentalCashIndex index;
        index.update(ops);
        EXPECT_EQ(rentalGroupCashEntries(index, group).size(), row.filed ? 1U : 0U) << row.entityType;
    }
}

TEST(RentalRowPredicates, OverdueUnpaidDepositsAnnulment) {
    RentalRecord r = record(1, "A", "");
    r.end_time = "2026-05-01T10:00:00";
    EXPECT_TRUE(isRentalRecordOverdue(r, localAt(2026, 5, 1, 10, 1)));
    EXPECT_FALSE(isRentalRecordOverdue(r, localAt(2026, 5, 1, 9, 59)));
    // A closed rental is not overdue however late the clock is, so the closing time is cleared
    // again before the next checks.
    r.closed_at = "2026-05-01T09:00:00";
    EXPECT_FALSE(isRentalRecordOverdue(r, localAt(2026, 5, 2, 0, 0)));
    r.closed_at.reset();
    // An end time that cannot be read, or is empty, means not overdue; it does not throw.
    r.end_time = "позже";
    EXPECT_FALSE(isRentalRecordOverdue(r, localAt(2030, 1, 1, 0, 0)));
    r.end_time = "";
    EXPECT_FALSE(isRentalRecordOverdue(r, localAt(2030, 1, 1, 0, 0)));

    r.deposit_status = " HELD ";
    r.deposit_amount = Money::fromRoubles(500);
    EXPECT_TRUE(hasHeldCashDeposit(r));
    // The status is still "held", but a zero amount leaves no deposit to give back.
    r.deposit_amount = Money::fromRoubles(0);
    EXPECT_FALSE(hasHeldCashDeposit(r));
    r.payment_status = "частично, не оплачено";
    EXPECT_TRUE(isRentalUnpaid(r));

    // The annulment status is matched with its exact letter case, unlike the deposit status above,
    // where " HELD " is accepted.
    r.annulment = Json{{"status", "Annulled"}};
    EXPECT_FALSE(isRentalAnnulled(r));
    r.annulment = Json{{"status", "annulled"}};
    EXPECT_TRUE(isRentalAnnulled(r));
    // No contract at all needs no signature, while an empty contract object does; "not_required"
    // lifts the need.
    EXPECT_FALSE(rentalContractNeedsSignature(r));
    r.rental_contract = Json::object();
    EXPECT_TRUE(rentalContractNeedsSignature(r));
    r.rental_contract = Json{{"signature", "not_required"}};
    EXPECT_FALSE(rentalContractNeedsSignature(r));
}

TEST(RentalRowPredicates, SelectionOpenItemsAndClosing) {
    const RentalGroup group{{record(1, "A", ""), record(2, "B", "")}};
    EXPECT_FALSE(isRentalGroupSelected(nullptr, group));
    // Id 9 is not in the group, so the match comes from the group id, which is trimmed but keeps
    // its letter case: "G1" is another group.
    RentalRecord selected = record(9, "C", "", std::string(" g1 "));
    EXPECT_TRUE(isRentalGroupSelected(&selected, group));
    selected.group_id = "G1";
    EXPECT_FALSE(isRentalGroupSelected(&selected, group));
    // Without a group id the selected record is looked up by its own id among the records of the
    // group.
    selected.group_id.reset();
    selected.id = 2;
    EXPECT_TRUE(isRentalGroupSelected(&selected, group));

    // "i1" and " i1 " are one item, so three open records count as two. Closing the record of "i2"
    // leaves one.
    RentalGroup items{{record(1, "A", ""), record(2, "B", ""), record(3, "C", "")}};
    items.records[0].local_rental_item_id = "i1";
    items.records[1].local_rental_item_id = " i1 ";
    items.records[2].local_rental_item_id = "i2";
    EXPECT_EQ(countOpenRentalItems(items), 2);
    items.records[2].status = "closed";
    EXPECT_EQ(countOpenRentalItems(items), 1);
    // A closed status is not enough without a closing time. "Returned" counts as closed too, but a
    // cancelled rental does not, even with the time set.
    EXPECT_FALSE(allItemsClosedWithTime(items.records[2]));
    items.records[2].closed_at = "2026-05-01";
    EXPECT_TRUE(allItemsClosedWithTime(items.records[2]));
    items.records[2].status = " Returned ";
    EXPECT_TRUE(allItemsClosedWithTime(items.records[2]));
    items.records[2].status = "cancelled";
    EXPECT_FALSE(allItemsClosedWithTime(items.records[2]));
}

}  // namespace
}  // namespace nurv
