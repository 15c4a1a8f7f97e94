// The report snapshot's figures from the request rows: the period, point and
// status filters, the money figures with deposits, linked incomes, repair
// splits and advances, the staff pay, and the category loads (Moscow time).

#include "analytics/reports/report_snapshot_aggregation.h"
#include "analytics/reports/report_money_figures.h"
#include "analytics/reports/report_staff_pay.h"
#include "core/text/money_format.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/async_test.h"
#include "support/fake_clock.h"

namespace nurv::testing {
namespace {

// The texts passed here carry no offset and are read as local time. The result is dereferenced
// unchecked, so a text has to parse.
Instant moscow(const char* text) { return *Instant::parseIso8601(text); }

// A test fills the lists, sets a point if it needs one, and calls aggregate(). The period is the
// single day of 5 March, five days before the clock, so "now" and the period never coincide by
// chance.
class ReportAggregationTest : public ::testing::Test {
protected:
    // 2025-03-10 12:00 Moscow.
    FakeClock clock{*Instant::parseIso8601("2025-03-10T09:00:00Z")};
    ReportSourceLists lists;
    std::optional<RentalPoint> point;
    Instant from = moscow("2025-03-05T00:00:00");
    Instant to = moscow("2025-03-05T00:00:00");

    // The lists are not moved from, so a test can change one row and call this again, as several
    // do. Everything in them stays in force for the next call.
    ReportSnapshot aggregate() {
        ReportSnapshotRequest request =
            buildReportSnapshotRequest("key", from, to, point, lists, Money(), 0, 0, "2025-03-10T09:00:00.000Z");
        // Through the map form, as on the worker.
        request = reportSnapshotRequestFromMap(reportSnapshotRequestToMap(request));
        // The checkpoint finishes at once, so the aggregation runs through without yielding to
        // anything.
        AggregationCheckpoint none = []() -> QCoro::Task<void> { co_return; };
        return runTask(aggregateReportSnapshot(std::move(request), none, &clock));
    }
};

// A null text leaves its field unset: no group, no start or not closed. The status is "completed"
// even without a closing time, so a test that needs an active rental must set it.
RentalRecord rental(std::int64_t id, double price, const char* group, const char* start, const char* closed) {
    RentalRecord r;
    r.id = id;
    r.price = Money::fromRoubles(price);
    if (group) r.group_id = group;
    if (start) r.start_time = start;
    if (closed) r.closed_at = closed;
    r.status = "completed";
    return r;
}

// The row has no entity type or id, so it stands for income linked to nothing until a test sets
// them.
CashIncomeRecord income(double amount, const char* payment, const char* category, const char* date) {
    CashIncomeRecord i;
    i.amount = Money::fromRoubles(amount);
    i.payment_type = payment;
    i.category = category;
    i.date = date;
    return i;
}

// The payment type is cash by default, so these rows also count in the cash expense total unless a
// test changes it.
CashOperationRecord expense(double amount, const char* category, const char* date) {
    CashOperationRecord e;
    e.amount = Money::fromRoubles(amount);
    e.category = category;
    e.date = date;
    e.payment_type = "Наличные";
    return e;
}

TEST_F(ReportAggregationTest, LinkedIncomesSplitARentalByPaymentTypeOnlyWhenTheyAddUp) {
    lists.rentals = {rental(1, 500, "g1", "2025-03-05T10:00:00", "2025-03-05T12:00:00"),
                     rental(2, 300, "g1", "2025-03-05T10:00:00", "2025-03-05T12:00:00")};
    // Only the first rental of the group names a payment type. It is the type that the whole 800
    // falls back to when the linked rows do not add up.
    lists.rentals[0].payment_type = "Карта";
    CashIncomeRecord cash = income(600, "Наличные", "Прокат", "2025-03-05T12:00:00");
    cash.entity_type = "rentals";
    // The link is to the group, not to one rental. The rows of 600 and 200 equal the group's 500 +
    // 300, so they decide the split, and the income stays 800 because linked rows are not added on
    // top of the prices.
    cash.entity_id = "g1";
    CashIncomeRecord card = income(200, "Карта", "Прокат", "2025-03-05T12:00:00");
    card.entity_type = "rentals";
    card.entity_id = "g1";
    lists.cashIncomes = {cash, card};
    ReportSnapshot snapshot = aggregate();
    EXPECT_DOUBLE_EQ(snapshot.rental_revenue.roubles(), 800);
    EXPECT_DOUBLE_EQ(snapshot.cash_income_total.roubles(), 600);
    EXPECT_DOUBLE_EQ(snapshot.card_income_total.roubles(), 200);
    EXPECT_DOUBLE_EQ(snapshot.income_total.roubles(), 800);
    EXPECT_DOUBLE_EQ(snapshot.bonus_income_total.roubles(), 0);

    lists.cashIncomes[1].amount = Money::fromKopecks(10000);  // 700 in all: the group's own type
    snapshot = aggregate();
    EXPECT_DOUBLE_EQ(snapshot.cash_income_total.roubles(), 0);
    EXPECT_DOUBLE_EQ(snapshot.card_income_total.roubles(), 800);
}

TEST_F(ReportAggregationTest, DepositsCountOncePerGroupHeldWhateverTheDates) {
    // A null resolved time means that the deposit is still held.
    struct Case {
        const char* status;
        const char* received;
        const char* resolved;
        double received_sum, returned, forfeited, held;
    };
    // Each movement counts by its own date. A deposit taken on 1 March and returned on the 5th
    // shows only as returned; one taken on the 5th and returned on the 6th shows only as received.
    // The amount held ignores dates, so one taken in 2020 still counts.
    const std::vector<Case> cases = {
        {"held", "2020-01-01T10:00:00", nullptr, 0, 0, 0, 1000},
        {"returned", "2025-03-01T10:00:00", "2025-03-05T11:00:00", 0, 1000, 0, 0},
        {"returned", "2025-03-05T10:00:00", "2025-03-06T11:00:00", 1000, 0, 0, 0},
        {"forfeited", "2025-03-05T10:00:00", "2025-03-05T11:00:00", 1000, 0, 1000, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        RentalRecord first = rental(1, 0, "g1", "2025-03-05T10:00:00", nullptr);
        first.deposit_amount = Money::fromRoubles(1000);
        first.deposit_status = c.status;
        first.deposit_received_at = c.received;
        if (c.resolved) first.deposit_resolved_at = c.resolved;
        first.deposit_method = "Карта";
        // The copy is made after all the deposit fields are set, so both rows of the group carry
        // the same 1000. Counting by row would give 2000.
        RentalRecord second = first;
        second.id = 2;
        lists.rentals = {first, second};
        const ReportSnapshot snapshot = aggregate();
        EXPECT_DOUBLE_EQ(snapshot.deposit_received.roubles(), c.received_sum);
        EXPECT_DOUBLE_EQ(snapshot.deposit_returned.roubles(), c.returned);
        EXPECT_DOUBLE_EQ(snapshot.deposit_forfeited.roubles(), c.forfeited);
        EXPECT_DOUBLE_EQ(snapshot.deposit_held.roubles(), c.held);
        // A forfeited deposit becomes income of the type it was paid by. The rentals cost nothing
        // here, so the whole 1000 is the deposit.
        if (c.forfeited > 0) {
            EXPECT_DOUBLE_EQ(snapshot.card_income_total.roubles(), 1000);
            EXPECT_DOUBLE_EQ(snapshot.income_total.roubles(), 1000);
            EXPECT_DOUBLE_EQ(snapshot.cash_movement_outside_revenue.roubles(), 0);
        }
    }
}

TEST_F(ReportAggregationTest, PaidRepairRevenueSplitsByTheExplicitAmountsElseByTheParts) {
    RepairRecord explicitSplit;
    explicitSplit.id = 1;
    explicitSplit.price = Money::fromKopecks(300000);
    explicitSplit.amount_split_explicit = true;
    explicitSplit.parts_amount = Money::fromKopecks(100000);
    explicitSplit.payment_status = "paid";
    explicitSplit.status = "done";
    explicitSplit.closed_at = "2025-03-05T15:00:00";
    // The parts take their stated 1000 and service gets the rest of the price: 3000 - 1000 = 2000.
    EXPECT_EQ(splitPaidRepairRevenue({explicitSplit}, {}).service, Money::fromKopecks(200000));
    EXPECT_EQ(splitPaidRepairRevenue({explicitSplit}, {}).parts, Money::fromKopecks(100000));

    RepairRecord byIds = explicitSplit;
    byIds.amount_split_explicit = false;
    byIds.parts_amount = Money::fromKopecks(0);
    // A repeated id counts each time: 400 twice is 800 for parts, which leaves 2200 for service.
    byIds.parts_ids = "5, 5";
    PartStockRecord part;
    part.id = 5;
    part.selling_price = Money::fromKopecks(40000);
    EXPECT_EQ(splitPaidRepairRevenue({byIds}, {part}).service, Money::fromKopecks(220000));
    EXPECT_EQ(splitPaidRepairRevenue({byIds}, {part}).parts, Money::fromKopecks(80000));
    // No parts and no explicit split: all is service.
    EXPECT_EQ(splitPaidRepairRevenue({byIds}, {}).service, Money::fromKopecks(300000));
    // Semicolons, spaces and letters all separate ids, and repeats add up: 10.50 + 10.50 + 1.00 =
    // 22.
    EXPECT_EQ(partsCostFromIds("12;12 x7", {{12, Money::fromKopecks(1050)}, {7, Money::fromKopecks(100)}}).roubles(),
              22);

    // The same repair goes through the whole aggregation, where the split must still add up to the
    // price: 2200 + 800 = 3000.
    lists.repairs = {byIds};
    lists.parts = {part};
    const ReportSnapshot snapshot = aggregate();
    EXPECT_EQ(snapshot.repair_count, 1);
    EXPECT_EQ(snapshot.paid_repair_count, 1);
    EXPECT_DOUBLE_EQ(snapshot.repair_paid.roubles(), 3000);
    EXPECT_DOUBLE_EQ(snapshot.repair_service_paid.roubles(), 2200);
    EXPECT_DOUBLE_EQ(snapshot.repair_parts_paid.roubles(), 800);
    EXPECT_DOUBLE_EQ(snapshot.cash_income_total.roubles(), 3000);  // an empty payment type is cash
}

// The cash section counts every income row: a prepayment taken on a repair
// not yet paid is income the day it is taken, and a paid repair's price
// already holds its prepayment.
TEST_F(ReportAggregationTest, APrepaymentOnARepairNotPaidCountsAsTheCashSectionCountsIt) {
    RepairRecord waiting;
    waiting.id = 4;
    waiting.local_repair_id = "r-4";
    waiting.price = Money::fromKopecks(150000);
    waiting.payment_status = "partial";
    waiting.status = "ready";
    waiting.created_at = "2025-03-05T10:40:00";
    // The paid repair is a copy of the waiting one with the same price of 1500, so the difference
    // in their figures comes from the status and payment fields.
    RepairRecord issued = waiting;
    issued.id = 5;
    issued.local_repair_id = "r-5";
    issued.payment_status = "paid";
    issued.status = "issued";
    issued.payment_type = "Наличные";
    RepairRecord cancelled = waiting;
    cancelled.id = 6;
    cancelled.local_repair_id = "r-6";
    cancelled.status = "cancelled";
    lists.repairs = {waiting, issued, cancelled};
    const auto prepayment = [](double amount, const char* repair) {
        CashIncomeRecord row = income(amount, "Наличные", "Предоплата за ремонт", "2025-03-05T10:45:00");
        row.entity_type = "repair_prepayment";
        row.entity_id = repair;
        return row;
    };
    // The 500 and the 300 count as income. The 400 does not, because r-5 is paid and its price of
    // 1500 already holds it, so the total is 2300 and not 2700.
    lists.cashIncomes = {prepayment(500, "r-4"), prepayment(400, "r-5"), prepayment(300, "r-6")};
    // The refund gives back the prepayment of the cancelled repair. The 300 stays in income and
    // appears again in expenses, so the two cancel out over the day.
    CashOperationRecord refund = expense(300, "Возврат предоплаты", "2025-03-05T11:00:00");
    refund.entity_type = "repair_refund";
    refund.entity_id = "r-6";
    // The refund is in both lists, as a row of the point and as a row of all points, and must
    // count once: 300, not 600.
    lists.pointCashExpenses = {refund};
    lists.allCashExpenses = {refund};
    const ReportSnapshot snapshot = aggregate();
    EXPECT_DOUBLE_EQ(snapshot.repair_paid.roubles(), 1500);
    EXPECT_DOUBLE_EQ(snapshot.income_total.roubles(), 1500 + 500 + 300);
    EXPECT_DOUBLE_EQ(snapshot.cash_income_total.roubles(), 1500 + 500 + 300);
    EXPECT_DOUBLE_EQ(snapshot.expense_total.roubles(), 300);
    EXPECT_DOUBLE_EQ(snapshot.cash_expense_total.roubles(), 300);
    // The work taken: the paid repair's price and the prepayment on the
    // waiting one (neither has parts); the cancelled repair's is no work.
    EXPECT_DOUBLE_EQ(snapshot.repair_service_paid.roubles(), 1500 + 500);
    EXPECT_DOUBLE_EQ(snapshot.repair_parts_paid.roubles(), 0);
}

// A prepayment held on a repair not paid is split by that repair's own
// shares of its amount, to the kopeck; one on a repair not found, or on a
// repair with no amount yet, is work; one on a cancelled repair neither.
TEST(HeldRepairMoneySplit, APrepaymentFollowsItsRepairsShares) {
    RepairRecord explicitSplit;
    // The parts are 500 of 1500, a third. Of the 300.50 held, 100.1666 rounds to 100.17 for parts,
    // and work takes the remainder of 200.33, so no kopeck is lost.
    explicitSplit.id = 7;
    explicitSplit.local_repair_id = "r-7";
    explicitSplit.price = Money::fromKopecks(150000);
    explicitSplit.amount_split_explicit = true;
    explicitSplit.parts_amount = Money::fromKopecks(50000);
    // The parts share comes from the stock price: 250 of 1000 is a quarter, so 400 held gives 100
    // for parts and 300 for work. This repair has no local id and is found by its number.
    RepairRecord byIds;
    byIds.id = 8;
    byIds.price = Money::fromKopecks(100000);
    byIds.parts_ids = "5";
    // With a price of zero there is no share to work out, and dividing by it must be avoided; the
    // whole amount goes to work.
    RepairRecord unpriced;
    unpriced.local_repair_id = "r-9";
    RepairRecord cancelled = byIds;
    cancelled.id = 11;
    cancelled.status = "cancelled";
    PartStockRecord part;
    part.id = 5;
    part.selling_price = Money::fromKopecks(25000);
    // The repair is named as text, which may be its local id ("r-7") or its numeric id ("8"); the
    // split has to find it by either.
    const auto held = [](double amount, const char* repair) {
        CashIncomeRecord row;
        row.amount = Money::fromRoubles(amount);
        row.entity_type = "repair_prepayment";
        row.entity_id = repair;
        return row;
    };
    struct Case {
        const char* name;
        CashIncomeRecord income;
        double work, parts;
    };
    for (const Case& c :
         {Case{"explicit split, by the local id", held(300.50, "r-7"), 200.33, 100.17},
          Case{"parts by ids, by the id", held(400, "8"), 300, 100}, Case{"no amount yet", held(200, "r-9"), 200, 0},
          Case{"repair not found", held(99.99, "r-10"), 99.99, 0}, Case{"cancelled", held(150, "11"), 0, 0}}) {
        // All four repairs are passed in each case, so the split also has to pick the right one.
        const RepairRevenueSplit split =
            splitHeldRepairMoney({c.income}, {explicitSplit, byIds, unpriced, cancelled}, {part});
        EXPECT_EQ(split.service, Money::fromRoubles(c.work)) << c.name;
        EXPECT_EQ(split.parts, Money::fromRoubles(c.parts)) << c.name;
    }
    // Each row is split and rounded by its own repair before the sums: 200.33 + 300 and 100.17 +
    // 100. Together they give back the 700.50 held.
    const RepairRevenueSplit both =
        splitHeldRepairMoney({held(300.50, "r-7"), held(400, "8")}, {explicitSplit, byIds, unpriced}, {part});
    EXPECT_EQ(both.service.kopecks(), 50033);
    EXPECT_EQ(both.parts.kopecks(), 20017);
}

// A paid rental corrected from 600 to 500 with the 100 given back in cash:
// its rows (the payment, the split and the refund given back, the transfer
// taken in) are its own money, so its revenue is its price and none of them
// an expense. A rental closed with 100 given back earns its price less it; a
// rental whose price an earlier day reports has its refund here as less
// revenue; a deposit given back is no revenue and no ordinary expense.
TEST_F(ReportAggregationTest, MoneyGivenBackOnAPaidRentalIsLessOfItsRevenueNeverAnExpense) {
    RentalRecord corrected = rental(1, 500, "g1", "2025-03-05T10:00:00", nullptr);
    corrected.status = "active";
    corrected.payment_status = "paid";
    corrected.payment_type = "Наличные";
    // This rental began and ended on 4 March, so its price of 800 is outside the period, while its
    // refund of 50 falls inside it.
    RentalRecord earlier = rental(2, 800, "g2", "2025-03-04T10:00:00", "2025-03-04T12:00:00");
    earlier.payment_status = "paid";
    RentalRecord closedBelow = rental(3, 1000, "g3", "2025-03-05T09:00:00", "2025-03-05T12:00:00");
    closedBelow.payment_status = "paid";
    // The 100 comes off the price through this field, which gives 900. The refund row for g3 among
    // the expenses is the same money and must not be taken off again.
    closedBelow.refunded_amount = Money::fromRoubles(100);
    lists.rentals = {corrected, earlier, closedBelow};
    const auto linked = [](CashIncomeRecord row, const char* type, const char* rentalId) {
        row.entity_type = type;
        row.entity_id = rentalId;
        return row;
    };
    const auto given = [](double amount, const char* category, const char* type, const char* rentalId,
                          const char* payment) {
        CashOperationRecord row = expense(amount, category, "2025-03-05T11:00:00");
        row.entity_type = type;
        row.entity_id = rentalId;
        row.payment_type = payment;
        return row;
    };
    // The rows of g1 net to its corrected price: 600 + 100 taken in, less 100 split off and 100
    // given back, is 500.
    lists.cashIncomes = {
        linked(income(600, "Наличные", "Прокат", "2025-03-05T10:00:00"), "rental", "g1"),
        linked(income(100, "Наличные", "Перенос при корректировке оплаты проката", "2025-03-05T11:00:00"),
               "rental_financial_reclassification", "g1"),
        linked(income(1000, "Наличные", "Прокат", "2025-03-05T09:00:00"), "rental", "g3")};
    // These rows are in the expense list, but the rental ones never reach expense_total. The
    // refund for g2 is on card on purpose, so that its effect shows apart from the cash figures.
    lists.pointCashExpenses = {given(100, "Распределение оплаты проката", "rental_financial_split", "g1", "Наличные"),
                               given(100, "Возврат при корректировке проката", "rental_refund", "g1", "Наличные"),
                               given(50, "Возврат при корректировке проката", "rental_refund", "g2", "Карта"),
                               given(100, "Возврат клиенту за недокат", "rental_refund", "g3", "Наличные"),
                               given(300, "Возврат залога", "rental_deposit", "g1", "Наличные")};
    lists.allCashExpenses = lists.pointCashExpenses;
    const ReportSnapshot snapshot = aggregate();
    // The two prices give 500 + 900, and the refund for the earlier day takes off 50, which makes
    // 1350.
    EXPECT_DOUBLE_EQ(snapshot.rental_revenue.roubles(), 500 + 900 - 50);
    EXPECT_DOUBLE_EQ(snapshot.income_total.roubles(), 500 + 900 - 50);
    EXPECT_DOUBLE_EQ(snapshot.cash_income_total.roubles(), 500 + 900);
    // A refund lowers the type it was paid by, so a day's card income can be negative: nothing was
    // earned by card here and 50 was given back.
    EXPECT_DOUBLE_EQ(snapshot.card_income_total.roubles(), -50);
    EXPECT_DOUBLE_EQ(snapshot.expense_total.roubles(), 0);
    // The deposit given back is the only one of these rows that counts as cash paid out, and it
    // stays out of expense_total.
    EXPECT_DOUBLE_EQ(snapshot.cash_expense_total.roubles(), 300);
}

// The rentals list counts rentals: two bikes issued in one rental are one
// rental, active or in the period; the night and daily figures count bikes.
TEST_F(ReportAggregationTest, ARentalOfTwoBikesCountsOnce) {
    RentalRecord first = rental(1, 500, "g1", "2025-03-05T10:00:00", nullptr);
    first.status = "active";
    first.has_card = true;
    first.tariff_type = "night";
    // The copy keeps the group, so the two rows are two bikes of one rental and differ only in
    // their id.
    RentalRecord second = first;
    second.id = 2;
    RentalRecord single = rental(3, 300, "g2", "2025-03-05T10:00:00", "2025-03-05T12:00:00");
    lists.rentals = {first, second, single};
    const ReportSnapshot snapshot = aggregate();
    EXPECT_EQ(snapshot.active_rentals, 1);
    // The groups are counted, g1 and g2. The loyalty count also goes by group, while
    // night_rental_bikes counts both rows of g1.
    EXPECT_EQ(snapshot.rental_count, 2);
    EXPECT_EQ(snapshot.loyalty_rental_count, 1);
    EXPECT_EQ(snapshot.night_rental_bikes, 2);
    // Money is still added by row: 500 + 500 + 300.
    EXPECT_DOUBLE_EQ(snapshot.rental_revenue.roubles(), 1300);
}

TEST_F(ReportAggregationTest, APointTakesItsEmployeesAdvancesFromAllPoints) {
    point = RentalPoint{1, "Центр", std::string("p-1")};
    EmployeeRecord anna;
    anna.id = 7;
    anna.name = "Анна Петрова";
    lists.employees = {anna};
    // This advance was paid at another point, so it is missing from the point's own list and can
    // only be found through the list of all points, by the employee id.
    CashOperationRecord elsewhere = expense(1000, "Аванс", "2025-03-05T10:00:00");
    elsewhere.point_name = "Набережная";
    elsewhere.employee_id = 7;
    // This advance was paid at the chosen point, but employee 9 is not among the point's
    // employees, so its 500 counts nowhere in the report.
    CashOperationRecord stranger = expense(500, "Аванс", "2025-03-05T10:00:00");
    stranger.point_name = "Центр";
    stranger.employee_id = 9;
    // There is no employee id here, so the name in the comment has to match. It does so in spite
    // of its lower case and doubled space.
    CashOperationRecord byComment = expense(300, "Аванс", "2025-03-05T11:00:00");
    byComment.comment = "Аванс: анна  петрова";
    CashOperationRecord own = expense(200, "Хозтовары", "2025-03-05T11:00:00");
    CashOperationRecord refund = expense(50, "Возврат", "2025-03-05T11:00:00");
    refund.entity_type = "repair_refund";
    lists.pointCashExpenses = {stranger, own, refund};
    lists.allCashExpenses = {elsewhere, stranger, byComment, own, refund};
    const ReportSnapshot snapshot = aggregate();
    EXPECT_DOUBLE_EQ(snapshot.payroll_advance_total.roubles(), 1300);
    // The 1500 is the advances of 1300 and the 200 of ordinary spending. The refund of 50, which
    // names no repair, is in neither expense total.
    EXPECT_DOUBLE_EQ(snapshot.expense_total.roubles(), 1500);
    EXPECT_DOUBLE_EQ(snapshot.cash_expense_total.roubles(), 1500);
    ASSERT_EQ(snapshot.payroll_advance_lines.size(), 2U);
    // The name from a comment is kept as it was typed, so the same employee gets two lines instead
    // of one line of 1300.
    EXPECT_EQ(snapshot.payroll_advance_lines[0], (ReportPayrollAdvanceLine{"Анна Петрова", Money::fromRoubles(1000)}));
    EXPECT_EQ(snapshot.payroll_advance_lines[1], (ReportPayrollAdvanceLine{"анна  петрова", Money::fromRoubles(300)}));
    EXPECT_EQ(snapshot.point_name, "Центр");
}

TEST_F(ReportAggregationTest, AdvanceNamesComeFromTheEmployeeTheCommentOrNobody) {
    struct Case {
        const char* comment;
        const char* actor;
        std::string name;
    };
    // The word for an advance is cut off in either language, in any case and with or without a
    // colon. A comment that does not start with it gives no name, and then the actor is used, or
    // the text for nobody.
    const std::vector<Case> cases = {
        {"Аванс: Иван", "", "Иван"},       {"аванс Пётр", "", "Пётр"},    {"advance Mary", "", "Mary"},
        {"на обед", "", "Без сотрудника"}, {"на обед", "Ольга", "Ольга"},
    };
    for (const Case& c : cases) {
        CashOperationRecord advance = expense(1, "Аванс", "");
        advance.comment = c.comment;
        advance.actor_name = c.actor;
        // The employee list is empty, so the name can come only from the comment or the actor.
        EXPECT_EQ(advanceEmployeeName(advance, {}), c.name) << c.comment;
    }
}

TEST_F(ReportAggregationTest, ClientsFleetAndRentalFiltersFollowThePeriodAndStatus) {
    ClientRecord newWithCard;
    newWithCard.id = 1;
    newWithCard.created_at = "2025-03-05T09:00:00";
    newWithCard.has_card = true;
    // The spaces and lower case are there for the second half of the test, where this has to match
    // the point "Центр", which has no external id.
    newWithCard.registration_point_name = " центр ";
    ClientRecord oldWithCard = newWithCard;
    oldWithCard.id = 2;
    oldWithCard.created_at = "2025-01-01T09:00:00";
    ClientRecord otherPoint = newWithCard;
    otherPoint.id = 3;
    otherPoint.registration_point_name = "Набережная";
    lists.clients = {newWithCard, oldWithCard, otherPoint};
    InventoryItemRecord free;
    free.id = 1;
    InventoryItemRecord inRepair;
    inRepair.id = 2;
    // A bike in repair is in the fleet but cannot be let, so it counts both as busy and as in
    // repair: 2 in all, 1 free, 1 busy.
    inRepair.status = "В ремонте";
    InventoryItemRecord sold;  // has left the fleet: counted nowhere
    sold.id = 3;
    sold.status = "sold";
    lists.inventory = {free, inRepair, sold};
    RentalRecord cancelled = rental(1, 100, nullptr, "2025-03-05T10:00:00", nullptr);
    cancelled.status = "Отменена";
    RentalRecord deleted = rental(2, 100, nullptr, "2025-03-05T10:00:00", nullptr);
    deleted.status = "active";
    deleted.local_state = "pending_delete";
    RentalRecord dailyBefore = rental(3, 100, nullptr, "2025-03-04T10:00:00", "2025-03-05T10:00:00");
    dailyBefore.tariff_type = "daily";
    // It differs from the daily rental only in the tariff, yet just one of the two counts: the
    // revenue of 170 is one 100 and the 70 of the last rental. The tariff thus decides whether the
    // start or the closing places a rental in the period.
    RentalRecord hourlyClosedIn = rental(4, 100, nullptr, "2025-03-04T10:00:00", "2025-03-05T10:00:00");
    RentalRecord unpaidStatus = rental(5, 70, nullptr, "2025-03-05T10:00:00", "2025-03-05T11:00:00");
    // A blank payment status does not keep a rental out of the revenue.
    unpaidStatus.payment_status = "";
    lists.rentals = {cancelled, deleted, dailyBefore, hourlyClosedIn, unpaidStatus};

    ReportSnapshot snapshot = aggregate();
    EXPECT_EQ(snapshot.clients_total, 3);
    EXPECT_EQ(snapshot.clients_added, 2);
    // All three clients have a card, but only the two added in the period count.
    EXPECT_EQ(snapshot.club_cards, 2);
    EXPECT_EQ(snapshot.inventory_total, 2);
    EXPECT_EQ(snapshot.inventory_free, 1);
    EXPECT_EQ(snapshot.inventory_busy, 1);
    EXPECT_EQ(snapshot.inventory_repair, 1);
    EXPECT_EQ(snapshot.rental_count, 2);
    EXPECT_DOUBLE_EQ(snapshot.rental_revenue.roubles(), 170);
    EXPECT_EQ(snapshot.active_rentals, 2);  // the cancelled and the deleted ones are not finished
    EXPECT_EQ(snapshot.period_title, "05.03.2025");

    point = RentalPoint{1, "Центр", std::nullopt};
    snapshot = aggregate();
    EXPECT_EQ(snapshot.clients_total, 2);
    EXPECT_EQ(snapshot.club_cards, 1);
}

TEST_F(ReportAggregationTest, RepeatClientsOverdueRepairsAndAverageHours) {
    RentalRecord inPeriod = rental(1, 10, nullptr, "2025-03-05T10:00:00", "2025-03-05T11:00:00");
    // The two phones are written differently and have the same digits, so both rentals fall under
    // one key, "phone:79001112233".
    inPeriod.client_phone = "+7 (900) 111-22-33";
    RentalRecord earlier = rental(2, 10, nullptr, "2025-02-01T10:00:00", "2025-02-01T11:00:00");
    earlier.client_phone = "79001112233";
    RentalRecord once = rental(3, 10, nullptr, "2025-03-05T10:00:00", "2025-03-05T11:00:00");
    once.client_name = "Олег";
    // The first list is the whole history and the second the rentals of the period. The client by
    // phone has an earlier rental and counts; the one known only by name has a single rental and
    // does not.
    EXPECT_EQ(countRepeatRentalClients({inPeriod, earlier, once}, {inPeriod, once}), 1);
    EXPECT_EQ(reportRentalClientKey(inPeriod), "phone:79001112233");

    const Instant now = clock.now();
    RepairRecord exactly;
    exactly.status = "in_progress";
    // A repair exactly at the limit is not overdue, and one unit older is. The text form must keep
    // the last digit of the time, or the two cases would be the same.
    exactly.created_at = (now - Duration(259'200'000'000)).toUtc().toIso8601();
    RepairRecord earlierByOne = exactly;
    earlierByOne.created_at = (now - Duration(259'200'000'001)).toUtc().toIso8601();
    EXPECT_EQ(countOverdueRepairs({exactly}, now), 0);
    EXPECT_EQ(countOverdueRepairs({earlierByOne}, now), 1);

    RepairRecord ninety;
    ninety.created_at = "2025-03-05T10:00:00";
    // Whole minutes are counted: 1:30:59 is 90 minutes, which is 1.5 hours.
    ninety.closed_at = "2025-03-05T11:30:59";
    RepairRecord backwards = ninety;
    // A repair closed before it was created is left out, not averaged as zero, which would give
    // 0.75. When nothing else remains, the average is 0.
    backwards.closed_at = "2025-03-05T09:00:00";
    EXPECT_DOUBLE_EQ(averageRepairHours({ninety, backwards}), 1.5);
    EXPECT_DOUBLE_EQ(averageRepairHours({backwards}), 0);
}

TEST_F(ReportAggregationTest, CategoryLoadsClipRentalsToThePeriodAndSortByCount) {
    InventoryItemRecord bike;
    bike.id = 1;
    bike.category_name = "Горные";
    InventoryItemRecord bike2 = bike;
    bike2.id = 2;
    InventoryItemRecord loose;
    loose.id = 3;
    InventoryItemRecord loose2 = loose;
    loose2.id = 4;
    // The rental began the day before and is still open. It is cut to the start of the period and
    // to the given time of 06:00, which leaves 6 busy hours.
    RentalRecord open = rental(1, 0, nullptr, "2025-03-04T10:00:00", nullptr);
    open.inventory_id = 1;
    const Instant now = moscow("2025-03-05T06:00:00");
    const std::vector<CategoryShareRow> loads =
        computeCategoryLoads(from, to, {bike, bike2, loose, loose2}, {open}, now);
    ASSERT_EQ(loads.size(), 2U);
    // Both categories hold two bikes, so the count does not decide the order; the bikes without a
    // category go first although they come last in the input.
    EXPECT_EQ(loads[0].category, "Без категории");
    EXPECT_EQ(loads[1].category, "Горные");
    EXPECT_EQ(loads[1].item_count, 2);
    EXPECT_DOUBLE_EQ(loads[1].busy_hours, 6);
    // The capacity is the whole day for each bike, even though it is only 06:00: 2 x 24 = 48
    // hours, of which 6 are busy (12.5 percent) and 42 idle.
    EXPECT_DOUBLE_EQ(loads[1].idle_hours, 42);
    EXPECT_DOUBLE_EQ(loads[1].load_percent, 12.5);
    EXPECT_DOUBLE_EQ(loads[1].idle_percent, 87.5);
    // Without both bounds there is no capacity to measure against, so the result is empty.
    EXPECT_TRUE(computeCategoryLoads(std::nullopt, to, {bike}, {}, now).empty());
}

TEST_F(ReportAggregationTest, StaffPayAccruesFinishedScheduleShiftsRepairsAndSales) {
    EmployeeRecord ivan;
    ivan.id = 1;
    // The doubled space is deliberate: the shifts and sales below write the name with one space
    // and must still find him.
    ivan.name = "Иван  Сидоров";
    ivan.salary_per_shift = Money::fromKopecks(180000);
    const StaffPayDirectory staff = buildStaffPayDirectory({ivan});
    EmployeeShiftRecord closed;
    closed.id = 10;
    closed.employee_name = "Иван Сидоров";
    closed.point_name = "Центр";
    closed.date = "2025-03-05";
    closed.status = "closed";
    closed.salary_per_shift = Money::fromKopecks(200000);
    // The copy is taken before schedule_source is set, so it stays a shift from outside the
    // schedule, which earns nothing.
    EmployeeShiftRecord unscheduled = closed;
    EXPECT_DOUBLE_EQ(shiftSalaryAccrual({unscheduled}, staff, clock).roubles(), 0);
    closed.schedule_source = "work_schedule";
    // This is a second record for the same person, day and point. The higher rate is paid once,
    // 2500; at another point it is a separate shift, and the two add up to 4500.
    EmployeeShiftRecord richer = closed;
    richer.salary_per_shift = Money::fromKopecks(250000);
    EXPECT_DOUBLE_EQ(shiftSalaryAccrual({closed, richer}, staff, clock).roubles(), 2500);
    richer.point_name = "Набережная";
    EXPECT_DOUBLE_EQ(shiftSalaryAccrual({closed, richer}, staff, clock).roubles(), 4500);
    EmployeeShiftRecord open = closed;
    open.status = "open";
    // The clock stands at 10 March, so a shift dated the 11th earns nothing even when it is marked
    // closed.
    EmployeeShiftRecord tomorrow = closed;
    tomorrow.date = "2025-03-11";
    EXPECT_DOUBLE_EQ(shiftSalaryAccrual({open, tomorrow}, staff, clock).roubles(), 0);
    EmployeeShiftRecord byName = closed;
    // A shift with no rate of its own takes the employee's, 1800, found by the name without regard
    // to case and spaces.
    byName.salary_per_shift = Money();
    byName.employee_name = " иван сидоров ";
    EXPECT_DOUBLE_EQ(shiftSalaryAccrual({byName}, staff, clock).roubles(), 1800);

    RepairRecord repair;
    repair.price = Money::fromKopecks(300000);
    // The part list passed is empty, so id 99 costs nothing and the commission is half of the full
    // 3000.
    repair.parts_ids = "99";
    repair.admin_name = "Иван Сидоров";
    EmployeeRecord plain = ivan;
    plain.salary_per_shift = Money();
    EXPECT_EQ(repairCommission({repair}, buildStaffPayDirectory({plain}), {}), Money::fromKopecks(150000));

    CashIncomeRecord used = income(40000, "Наличные", "Магазин: старый велосипед", "2025-03-05");
    used.actor_name = "Иван Сидоров";
    CashIncomeRecord fresh = income(40000, "Наличные", "Магазин: новый велосипед", "2025-03-05");
    fresh.actor_name = "Иван Сидоров";
    CashIncomeRecord stranger = fresh;
    stranger.actor_name = "Кто-то";
    // A used bike earns a tenth of its price, 4000 of 40000, and a new one a twentieth, 2000. The
    // category text alone tells them apart, and a seller outside the directory earns nothing.
    EXPECT_EQ(bikeSaleCommission({used}, staff), Money::fromKopecks(400000));
    EXPECT_EQ(bikeSaleCommission({fresh, stranger}, staff), Money::fromKopecks(200000));
    CashIncomeRecord partAndRepair = income(1000, "Запчасти", "Запчасти", "2025-03-05");
    // Parts sold for a repair earn no sale commission, and the comment is what marks them. Without
    // it the same 1000 earns a tenth, 100.
    partAndRepair.comment = "для ремонта";
    partAndRepair.actor_name = "Иван Сидоров";
    EXPECT_EQ(partSaleCommission({partAndRepair}, staff), Money::fromKopecks(0));
    partAndRepair.comment = "";
    EXPECT_EQ(partSaleCommission({partAndRepair}, staff), Money::fromKopecks(10000));
}

// Every money figure of the report is added in kopecks, with one rounding
// at the end: in doubles 0,10 + 0,20 is 0,30000000000000004 and
// 19 783,51 - 5 195,01 lands below its ,50; a share of 0,005 twice is 0,01.
TEST_F(ReportAggregationTest, MoneyFiguresAreExactToTheKopeck) {
    lists.rentals = {rental(1, 0.1, "g1", "2025-03-05T10:00:00", "2025-03-05T12:00:00"),
                     rental(2, 0.2, "g1", "2025-03-05T10:00:00", "2025-03-05T12:00:00"),
                     rental(3, 19783.51, "g2", "2025-03-05T10:00:00", "2025-03-05T12:00:00")};
    for (RentalRecord& r : lists.rentals) r.payment_status = "paid";
    // As a double, 1.005 lies just below its half kopeck and must still become 1.01. Card income
    // is then 0.10 + 1.01 = 1.11; the transfer counts in the total but not as card.
    lists.cashIncomes = {income(0.1, "Карта", "Прочее", "2025-03-05T12:00:00"),
                         income(0.2, "Перевод", "Прочее", "2025-03-05T12:00:00"),
                         income(1.005, "Карта", "Прочее", "2025-03-05T12:00:00")};
    // With no point chosen the expenses come from this list: pointCashExpenses is left empty, and
    // the total is still 5195.31.
    lists.allCashExpenses = {expense(5195.01, "Аренда", "2025-03-05T12:00:00"),
                             expense(0.1, "Аренда", "2025-03-05T12:00:00"),
                             expense(0.2, "Вода", "2025-03-05T12:00:00")};
    const ReportSnapshot snapshot = aggregate();
    // EXPECT_EQ is used on purpose where other tests allow a few units of error: these figures
    // have to be the very double nearest to the kopeck amount.
    EXPECT_EQ(snapshot.rental_revenue.roubles(), 19783.81);
    EXPECT_EQ(snapshot.income_total.roubles(), 19785.12);
    EXPECT_EQ(snapshot.expense_total.roubles(), 5195.31);
    EXPECT_EQ(snapshot.card_income_total.roubles(), 1.11);
    EXPECT_EQ(snapshot.cash_expense_total.roubles(), 5195.31);

    // Each row is rounded to the kopeck before it is added, so 1.005 twice is 1.01 + 1.01 = 2.02.
    const struct {
        std::vector<double> amounts;
        double sum;
    } sums[] = {
        {{0.1, 0.2}, 0.3}, {{19783.51, 0.49, 0.5}, 19784.5}, {{1.005, 1.005}, 2.02}, {{0.7, 0.1, 0.1, 0.1}, 1.0}};
    for (const auto& c : sums) {
        std::vector<CashIncomeRecord> incomes;
        std::vector<CashOperationRecord> advances;
        for (const double amount : c.amounts) {
            incomes.push_back(income(amount, "Наличные", "Запчасти", "2025-03-05"));
            CashOperationRecord advance = expense(amount, "Аванс", "2025-03-05");
            // All the advances name the same actor, so they must merge into one line that holds
            // the whole sum.
            advance.actor_name = "Иван Сидоров";
            advances.push_back(advance);
        }
        EXPECT_EQ(incomeAmountForType(incomes, "cash").roubles(), c.sum) << c.sum;
        const std::vector<PayrollAdvanceLine> lines = buildPayrollAdvanceLines(advances, {});
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].amount.roubles(), c.sum) << c.sum;
    }
    EXPECT_EQ(partsCostFromIds("12;12;12 x7", {{12, Money::fromKopecks(10)}, {7, Money::fromKopecks(20)}}).roubles(),
              0.5);

    // Shares: each amount's exact share, rounded once at the end.
    EmployeeRecord ivan;
    ivan.id = 1;
    ivan.name = "Иван Сидоров";
    const StaffPayDirectory staff = buildStaffPayDirectory({ivan});
    // A tenth of 5 kopecks is half a kopeck, which rounds up to 1. Two such sales make exactly 1
    // kopeck, where rounding each would give 2.
    CashIncomeRecord part = income(0.05, "Наличные", "Запчасти", "2025-03-05");
    part.actor_name = "Иван Сидоров";
    EXPECT_EQ(partSaleCommission({part}, staff), Money::fromKopecks(1));        // 0,005
    EXPECT_EQ(partSaleCommission({part, part}, staff), Money::fromKopecks(1));  // 0,005 + 0,005
    // A tenth of three times 1000.05 is 300.015, which rounds to 300.02. Rounding each share first
    // would give 300.03.
    part.amount = Money::fromKopecks(100005);
    EXPECT_EQ(partSaleCommission({part, part, part}, staff), Money::fromKopecks(30002));  // 300,015
    CashIncomeRecord bike = income(0.1, "Наличные", "Магазин: новый велосипед", "2025-03-05");
    bike.actor_name = "Иван Сидоров";
    // A twentieth of 10 kopecks is half a kopeck. Three of them are 1.5 and round to 2, not to 3.
    EXPECT_EQ(bikeSaleCommission({bike}, staff), Money::fromKopecks(1));              // 0,005
    EXPECT_EQ(bikeSaleCommission({bike, bike, bike}, staff), Money::fromKopecks(2));  // 0,015
}

TEST(CashRowPeriodTests, EachDateTextGetsTheVerdictOfThePlainPeriodTest) {
    const ReportPeriod period = resolveReportPeriod(moscow("2025-03-05T00:00:00"), moscow("2025-03-06T00:00:00"),
                                                    FakeClock(moscow("2025-03-10T12:00:00")));
    // The texts with Z stand at the local midnights: 21:00Z on the 4th is already 5 March in
    // Moscow and inside, one second earlier is not, and 21:00Z on the 6th is the 7th. Blank and
    // odd texts only have to get the same answer from both tests.
    const char* const dates[] = {"2025-03-05",
                                 "2025-03-04",
                                 "2025-03-06",
                                 "2025-03-07",
                                 "2025-03-04T23:59:59",
                                 "2025-03-06T23:59:59",
                                 "2025-03-04T21:00:00Z",
                                 "2025-03-04T20:59:59Z",
                                 "2025-03-06T21:00:00Z",
                                 " 2025-03-05 ",
                                 "",
                                 "05.03.2025",
                                 "не дата"};
    // One object serves incomes and expenses alike, so an answer remembered from one kind of row
    // must also hold for the other.
    CashRowPeriodTest memo(period);
    // Twice over, so that the second round answers from what the first read.
    for (int round = 0; round < 2; ++round) {
        for (const char* date : dates) {
            CashIncomeRecord income;
            income.date = date;
            CashOperationRecord operation;
            operation.date = date;
            EXPECT_EQ(memo(income), isInReportPeriod(period, cashRowReportTime(income))) << date;
            EXPECT_EQ(memo(operation), isInReportPeriod(period, cashRowReportTime(operation))) << date;
        }
    }
    // These two have fixed answers, since the loop above would also pass if both tests erred in
    // the same way.
    CashIncomeRecord inside;
    inside.date = "2025-03-05";
    CashIncomeRecord outside;
    outside.date = "2025-03-07";
    EXPECT_TRUE(memo(inside));
    EXPECT_FALSE(memo(outside));
}

TEST(ReportCellReadersTest, CellsReadLenientlyAndAShortExpenseRowKeepsItsDefaults) {
    // The cells are read by position. The amount has a decimal comma and the employee id is text,
    // and both must become numbers. The row ends at the tenth cell, so the fields after it keep
    // their defaults.
    const Json row = Json::parse(R"([7, "2025-03-05", "Аванс", "12,5", "", "", "", "15", "", "x"])");
    const CashOperationRecord expense = decodeCashOperationRow(row);
    EXPECT_EQ(expense.id, 7);
    EXPECT_EQ(expense.amount, Money::fromKopecks(1250));
    EXPECT_EQ(expense.employee_id, 15);
    EXPECT_EQ(expense.local_expense_id, "x");
    EXPECT_FALSE(expense.entity_type);
    EXPECT_FALSE(expense.shift_id);
    EXPECT_FALSE(expense.shift_employee_id);
    EXPECT_EQ(expense.shift_employee_name, "");
    // Text that is not a number gives 0, not an empty value.
    EXPECT_EQ(optionalIntAt(Json::parse(R"(["abc"])"), 0), 0);
    EXPECT_EQ(intCellAt(Json::parse("[3.9]"), 0), 3);
    EXPECT_TRUE(boolCellAt(Json::parse(R"([" Yes "])"), 0));
    EXPECT_FALSE(boolCellAt(Json::parse("[0]"), 0));
    // An index past the end of the row reads as false and does not throw.
    EXPECT_FALSE(boolCellAt(Json::array(), 3));
}

}  // namespace
}  // namespace nurv::testing
