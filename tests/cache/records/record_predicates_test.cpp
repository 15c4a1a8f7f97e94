/*
 * Checks the rules that sort repairs, rentals, items, shifts, clients and cash rows into open,
 * paid, deleted, live and so on, and the rules that pick the time a record is reported under.
 * Records are built in memory with just the fields a rule needs and passed straight to the
 * function. Many tests change one field of the same record and ask again, so an expectation
 * depends on the assignments above it and the lines cannot be reordered freely. Stray spaces,
 * capitals and Russian words in the inputs pin down how loosely texts are matched.
 */
#include "cache/records/record_predicates.h"
#include "cache/records/cash_row_tests.h"
#include "cache/records/inventory_availability.h"
#include "cache/records/projections/repair_projection.h"
#include "cache/records/repair_order_open.h"

#include <gtest/gtest.h>

#include <optional>
#include <tuple>
#include <vector>

namespace nurv {
namespace {

// The closing time is optional because absent and empty are different states for some rules.
// Payment defaults to a plain unpaid word, so a case about status does not depend on payment.
RepairRecord repair(std::string status, std::optional<std::string> closedAt = {}, std::string payment = "unpaid") {
    RepairRecord r;
    r.status = std::move(status);
    r.closed_at = std::move(closedAt);
    r.payment_status = std::move(payment);
    return r;
}

RentalRecord rental(std::string status, std::optional<std::string> closedAt = {}) {
    RentalRecord r;
    r.status = std::move(status);
    r.closed_at = std::move(closedAt);
    return r;
}

// The text must be a readable ISO 8601 time, because the parsed optional is dereferenced without a
// check.
Instant at(const char* text) { return *Instant::parseIso8601(text); }

// A closing time does not settle the matter for every status: in_work stays open with one, while
// pending and the approval status become closed. Without a closing time, an empty or waiting
// status is open and a finishing word closes the order, whatever its case and outer spaces.
TEST(RecordPredicates, OpenRepairOrdersByStatusAndClosingTime) {
    const struct {
        RepairRecord record;
        bool open;
    } cases[] = {
        {repair("in_work", "2026-05-01T10:00:00"), true},
        {repair("pending", "2026-05-01T10:00:00"), false},
        {repair("pending"), true},
        {repair("на согласовании"), true},
        {repair("на согласовании", "2026-05-01"), false},
        {repair("  Выдан "), false},
        {repair(""), true},
        {repair("closed"), false},
    };
    for (const auto& c : cases) EXPECT_EQ(isRepairOrderOpen(c.record), c.open) << c.record.status;
}

TEST(RecordPredicates, FinishedOverdueAndPaidRentals) {
    EXPECT_TRUE(isRentalFinished(rental("active", "2026-05-01T10:00:00")));
    // A closing time made only of spaces counts as none, so the active status decides.
    EXPECT_FALSE(isRentalFinished(rental("active", "   ")));
    EXPECT_TRUE(isRentalFinished(rental(" Завершён ")));
    EXPECT_FALSE(isRentalFinished(rental("issued")));

    const Instant now = at("2026-05-02T12:00:00Z");
    RentalRecord late = rental("active");
    // This text has no zone. It lies 26 hours before now, so the rental is overdue whichever local
    // zone the text is read in.
    late.end_time = "2026-05-01T10:00:00";
    EXPECT_TRUE(isRentalOverdue(late, now));
    // An end time that cannot be read never makes a rental overdue.
    late.end_time = "скоро";
    EXPECT_FALSE(isRentalOverdue(late, now));
    // Being finished outranks the end time: this one passed years ago, yet a closed rental is not
    // overdue.
    RentalRecord old = rental("closed");
    old.end_time = "2020-01-01T00:00:00Z";
    EXPECT_FALSE(isRentalOverdue(old, now));

    RentalRecord paid = rental("active");
    // An empty payment status counts as paid for a rental. For a repair the same empty text means
    // unpaid, as the end of this test shows.
    for (const char* status : {"", " PAID ", "completed", "Оплачено"}) {
        paid.payment_status = status;
        EXPECT_TRUE(isRentalPaid(paid)) << status;
    }
    for (const char* damaged : {"РѕРїР»Р°С‡РµРЅ", " РѕРїР»Р°С‡РµРЅРѕ "}) {  // written out by hand
        paid.payment_status = damaged;
        EXPECT_TRUE(isRentalPaid(paid)) << damaged;
    }
    // Rentals and repairs accept different words: this form is not paid for a rental but is paid
    // for a repair, so the two rules cannot share one word list as they stand.
    paid.payment_status = "оплачена";
    EXPECT_FALSE(isRentalPaid(paid));
    EXPECT_TRUE(isRepairPaid(repair("issued", {}, "оплачена")));
    EXPECT_FALSE(isRepairPaid(repair("issued", {}, "")));
}

TEST(RecordPredicates, StatusWordsOfItemsShiftsAndRows) {
    InventoryItemRecord item;
    EXPECT_TRUE(isInventoryItemAvailable(item));
    EXPECT_FALSE(isInventoryStatusInRepair("needs repair"));  // English words match whole
    EXPECT_TRUE(isInventoryStatusInRepair("В ремонте"));
    EXPECT_TRUE(isInventoryStatusInRepair(" Broken "));
    EXPECT_TRUE(isCancelledStatus("ОТМЕНЁН"));
    EXPECT_TRUE(isCancelledStatus("Отменено клиентом"));
    // This rule does not know voided, although isLiveRentalItemRow does treat a voided row as not
    // live.
    EXPECT_FALSE(isCancelledStatus("voided"));
    // The English word is found inside a longer one here, unlike the repair words above.
    EXPECT_TRUE(isDeletedStatusText("autodeleted"));
    EXPECT_TRUE(isDeletedStatusText(" Удалён "));
    // The local state alone marks the rental as deleted while its status still says active.
    RentalRecord pending = rental("active");
    pending.local_state = "pending_delete";
    EXPECT_TRUE(isRentalMarkedDeleted(pending));
    EXPECT_FALSE(isRentalMarkedDeleted(rental("active")));
    RentalRecord daily = rental("active");
    // The Russian word makes the rental daily for this predicate, but rentalReportTime does not
    // treat it as daily.
    daily.tariff_type = " Сутки ";
    EXPECT_TRUE(isDailyTariffRental(daily));
    EXPECT_FALSE(isNightTariffRental(daily));
    EmployeeShiftRecord shift;
    shift.status = " ACTIVE ";
    EXPECT_TRUE(isStatusActive(shift));
    PartStockRecord part;
    // The threshold lies between 1 and 2, and a negative quantity is low as well.
    for (const auto& [quantity, low] : {std::pair{1, true}, {2, false}, {-3, true}}) {
        part.quantity = quantity;
        EXPECT_EQ(isLowStockPart(part), low) << quantity;
    }
    // Synonyms fold into one status, and an empty text becomes in_progress. New and cancelled keep
    // their own word, in lower case.
    EXPECT_EQ(normalizeRepairPayloadStatus(" Done "), "issued");
    EXPECT_EQ(normalizeRepairPayloadStatus("work"), "in_progress");
    EXPECT_EQ(normalizeRepairPayloadStatus(""), "in_progress");
    EXPECT_EQ(normalizeRepairPayloadStatus("New"), "new");
    EXPECT_EQ(normalizeRepairPayloadStatus("cancelled"), "cancelled");
}

TEST(RecordPredicates, ClientsOfAPoint) {
    const RentalPoint point{7, " Центр ", "ext-7"};
    ClientRecord client;
    // With no point chosen, even a client without any registration data matches. Once a point is
    // given, such a client does not.
    EXPECT_TRUE(isClientOfPoint(client, std::nullopt));
    EXPECT_FALSE(isClientOfPoint(client, point));
    client.registration_point_name = "центр";
    EXPECT_TRUE(isClientOfPoint(client, point));
    client.registration_point_id = " 7 ";
    EXPECT_TRUE(isClientOfPoint(client, point));  // the integer id, though the point has an external id
    client.registration_point_id = "ext-7";
    EXPECT_TRUE(isClientOfPoint(client, point));
    client.registration_point_id = "ext-8";
    EXPECT_FALSE(isClientOfPoint(client, point));  // the name no longer counts
}

TEST(RecordPredicates, CashRowsAndSourceRows) {
    CashOperationRecord operation;
    // A blank payment type is taken as cash.
    operation.payment_type = " ";
    EXPECT_TRUE(isCashPaymentType(operation));
    operation.payment_type = "СБП";
    EXPECT_FALSE(isCashPaymentType(operation));
    operation.entity_type = " Repair_Refund ";
    EXPECT_TRUE(isRepairMoneyOperation(operation));
    operation.entity_type = std::nullopt;
    EXPECT_FALSE(isRepairMoneyOperation(operation));

    CashIncomeRecord income;
    income.entity_type = "rentals";
    // The entity type alone is not enough: a blank id names no rental, so the income is not
    // counted as a rental's.
    income.entity_id = "  ";
    EXPECT_FALSE(isRentalIncome(income));
    income.entity_id = " R-1 ";
    EXPECT_TRUE(isRentalIncome(income));

    AnalyticsSourceRow row;
    row.payload = {{"status", " Voided "}};
    EXPECT_FALSE(isLiveRentalItemRow(row));
    row.payload = {{"status", "returned"}};
    EXPECT_TRUE(isLiveRentalItemRow(row));
    row.payload = {{"status", "returned"}, {"deleted", true}};
    EXPECT_FALSE(isLiveRentalItemRow(row));
    // The amount may arrive as text with a decimal comma, and the row still counts as live income.
    row.payload = {{"type", " In "}, {"amount", "12,5"}};
    EXPECT_TRUE(isLiveIncomeRow(row));
    AnalyticsSourceRow expense;
    expense.payload = {{"type", "out"}, {"amount", 3}};
    EXPECT_FALSE(isLiveIncomeRow(expense));

    RentalRecord priced = rental("active");
    priced.price = Money::fromRoubles(400);
    // Two prices of 400 roubles give 800 roubles, which is 80000 kopecks.
    EXPECT_EQ(sumRentalPrice({priced, priced}), Money::fromKopecks(80000));
    // Summed in kopecks: no binary remainder reaches the report's revenue.
    RentalRecord dime = rental("active");
    dime.price = Money::fromRoubles(0.1);
    RentalRecord twoDimes = rental("active");
    twoDimes.price = Money::fromRoubles(0.2);
    EXPECT_EQ(sumRentalPrice({dime, twoDimes}), Money::fromKopecks(30));
}

// The one rule of a rental's own money: the rows of a rental's money that
// name it count with it; a deposit's and another kind's do not.
TEST(RecordPredicates, ARentalsOwnMoneyAndWhatItEarned) {
    // Each row holds the entity type, the entity id and the expected answer. The
    // rental_deposit_return row shows that a rental prefix is not sufficient, and an unknown or
    // absent type is left out rather than counted.
    for (const auto& [type, id, own] : std::vector<std::tuple<std::optional<std::string>, std::string, bool>>{
             {"rental", "r-1", true},
             {" Rental_Refund ", "r-1", true},
             {"rental_financial_split", "r-1", true},
             {"rental_financial_reclassification", "r-1", true},
             {"rentals", "r-1", true},
             {"rental_deposit_return", "r-1", false},
             {"rental", "  ", false},
             {"repair_refund", "r-1", false},
             {"shop_sale_correction_refund", "r-1", false},
             {std::nullopt, "r-1", false},
             {"made_up_kind", "r-1", false}})
        EXPECT_EQ(isRentalOwnMoneyRow(type, id), own) << type.value_or("(none)");
    // Earnings are the received sum less the refunds, 110000 - 20050 = 89950, held between zero
    // and the received sum. Refunds of 20050 against 10000 give 0 rather than -10050, and a
    // negative refund of -5000 leaves 10000 instead of raising it to 15000.
    EXPECT_EQ(rentalEarnedKopecks(110000, 20050), 89950);
    EXPECT_EQ(rentalEarnedKopecks(110000, 0), 110000);
    EXPECT_EQ(rentalEarnedKopecks(10000, 20050), 0);
    EXPECT_EQ(rentalEarnedKopecks(10000, -5000), 10000);
}

TEST(RecordPredicates, ReportTimesOfRecords) {
    RentalRecord daily = rental("closed", "2026-05-03T10:00:00");
    daily.tariff_type = "daily";
    daily.start_time = "2026-05-01T09:00:00";
    EXPECT_EQ(rentalReportTime(daily), at("2026-05-01T09:00:00"));
    daily.tariff_type = "сутки";  // only night, daily and day take start_time first
    EXPECT_EQ(rentalReportTime(daily), at("2026-05-03T10:00:00"));
    // The start time is passed over as well: when the closing text cannot be read, the creation
    // time is the answer, not the later start.
    RentalRecord broken = rental("closed", "");
    broken.start_time = "2026-05-01T09:00:00";
    broken.created_at = "2026-04-30T08:00:00Z";
    EXPECT_EQ(rentalReportTime(broken), at("2026-04-30T08:00:00Z"));  // an empty closed_at is present
    EXPECT_FALSE(rentalReportTime(rental("active")));
    RepairRecord r = repair("issued");
    r.updated_at = "2026-05-02T10:00:00Z";
    r.created_at = "2026-05-01T10:00:00Z";
    EXPECT_EQ(repairReportTime(r), at("2026-05-02T10:00:00Z"));
    // The moment equals the UTC text, but the result is not marked as UTC, so code that formats it
    // must not assume UTC fields.
    EXPECT_FALSE(repairReportTime(r)->isUtc());
    EmployeeShiftRecord shift;
    shift.date = "2026-05-01";
    EXPECT_EQ(shiftReportTime(shift), at("2026-05-01"));
    // The date serves only while started_at is absent. A present but empty started_at leaves the
    // shift without a report time, with no return to the date.
    shift.started_at = "";
    EXPECT_FALSE(shiftReportTime(shift));
    CashIncomeRecord income;
    // The offset is honoured: 10:00 at +03:00 is 07:00 in UTC.
    income.date = "2026-05-01T10:00:00+03:00";
    EXPECT_EQ(cashRowReportTime(income), at("2026-05-01T07:00:00Z"));
    ClientRecord client;
    EXPECT_FALSE(clientReportTime(client));
}

}  // namespace
}  // namespace nurv
