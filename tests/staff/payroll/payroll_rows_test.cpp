// The month's payroll rows: shifts counted once a day and once their day has
// come, paid and done repairs with their labour and parts split, the repair
// text's part estimate, bike sales, the server overlay with earlier debts,
// the totals and the memo.

#include "staff/payroll/payroll_rows.h"

#include "core/text/money.h"
#include "core/text/money_format.h"

#include "core/base/errors.h"

#include <gtest/gtest.h>

#include "payroll/payroll_fixtures.h"
#include "support/fake_clock.h"

namespace nurv {
namespace {

// Each call makes a new list, so two calls with equal rows give different pointers. The memo test
// below relies on that.
template <typename T>
PayrollList<T> listOfRows(std::vector<T> rows) {
    return std::make_shared<const std::vector<T>>(std::move(rows));
}

// The local_ref made here, such as emp-7 for id 7, is the id under which the server snapshots in
// these tests name the employee.
EmployeeRecord worker(std::int64_t id, std::string name, double rate = 1000) {
    EmployeeRecord e;
    e.id = id;
    e.name = std::move(name);
    e.salary_per_shift = Money::fromRoubles(rate);
    e.local_ref = "emp-" + std::to_string(id);
    return e;
}

// The defaults make a shift that counts once its day has come: it is from the schedule and
// planned. The date is plain text and is not checked here.
EmployeeShiftRecord plannedShift(std::int64_t employee, std::string date, std::string status = "planned") {
    EmployeeShiftRecord s;
    s.employee_id = employee;
    s.date = std::move(date);
    s.status = std::move(status);
    s.schedule_source = "work_schedule";
    s.point_name = "Центр";
    return s;
}

// The defaults make a repair that counts in October 2026: paid, ready and created on the 10th. It
// has no explicit split and no parts, so its whole price is labour unless a test changes that.
RepairRecord paidRepair(std::int64_t id, std::int64_t employee, double price, std::string status = "ready") {
    RepairRecord r;
    r.id = id;
    r.employee_id = employee;
    r.price = Money::fromRoubles(price);
    r.payment_status = "оплачено";
    r.status = std::move(status);
    r.created_at = "2026-10-10T12:00:00";
    r.client_name = "Клиент " + std::to_string(id);
    return r;
}

class PayrollRowsTest : public ::testing::Test {
protected:
    // Today is 20 October 2026 for these tests, and the month computed is October, so both past
    // and coming days of the month can be tried.
    testing::FakeClock clock{*Instant::parseIso8601("2026-10-20T09:00:00Z")};
    PayrollComputationCache cache;
    PayrollRowInputs inputs;

    void SetUp() override {
        inputs.month = *Instant::parseIso8601("2026-10-01T00:00:00");
        inputs.employees = listOfRows<EmployeeRecord>({worker(7, "Иван Петров")});
    }
    // Returns a copy, so the row stays valid after the computed list is gone. The size check is an
    // EXPECT because ASSERT cannot be used in a function that returns a value.
    PayrollEmployeeRow onlyRow() {
        const PayrollRows rows = computePayrollRows(inputs, cache, clock);
        EXPECT_EQ(rows->size(), 1u);
        return rows->front();
    }
};

TEST_F(PayrollRowsTest, ScheduleShiftsCountOncePerDayAndOnlyOnceTheirDayHasCome) {
    EmployeeShiftRecord cashShift = plannedShift(7, "2026-10-03", "closed");
    // A shift that did not come from the schedule does not count, though its date lies in the
    // month and is past.
    cashShift.schedule_source.clear();
    inputs.shiftRows = listOfRows<EmployeeShiftRecord>({
        plannedShift(7, "2026-10-02"),
        plannedShift(7, "2026-10-02"),  // one day twice
        plannedShift(7, "2026-10-04", "cancelled"),
        plannedShift(7, "2026-10-05", "active"),
        plannedShift(7, "2026-10-20"),  // today
        plannedShift(7, "2026-10-21"),  // tomorrow
        plannedShift(7, "2026-09-30"),
        cashShift,
    });
    const PayrollEmployeeRow row = onlyRow();
    // Two of the eight rows are left, the 2nd taken once and today. At 1000 per shift that makes
    // 2000.
    ASSERT_EQ(row.shifts.size(), 2u);
    EXPECT_EQ(row.shifts[0].date, "2026-10-02");
    EXPECT_EQ(row.shifts[1].date, "2026-10-20");
    EXPECT_DOUBLE_EQ(row.shiftsAmount.roubles(), 2000);

    // The plain rules give the same: the row test shift by shift, and the
    // counted shifts of the one employee.
    const QDate today(2026, 10, 20);
    // The row test knows neither the month nor other rows, so it accepts both shifts of the 2nd
    // and the one of 30 September. Of these four accepted rows, countedShiftsOfMonth drops the
    // repeated day and the day outside the month, which leaves two.
    const std::vector<bool> counted = {true, true, false, false, true, false, true, false};
    ASSERT_EQ(inputs.shiftRows->size(), counted.size());
    for (std::size_t i = 0; i < counted.size(); ++i)
        EXPECT_EQ(isPayrollCountedShift((*inputs.shiftRows)[i], today, clock), counted[i]) << i;
    const std::vector<EmployeeShiftRecord> plain =
        countedShiftsOfMonth(worker(7, "Иван Петров"), *inputs.shiftRows, payrollMonthWindowOf(inputs.month), clock);
    // The sizes must agree before the loop indexes both lists.
    ASSERT_EQ(plain.size(), row.shifts.size());
    for (std::size_t i = 0; i < plain.size(); ++i) EXPECT_EQ(plain[i].date, row.shifts[i].date);
}

// The screen's rebuild finds each employee's records through an index; the
// local row of one employee built plainly must be the same row.
TEST_F(PayrollRowsTest, TheLocalRowOfOneEmployeeIsTheRowOfTheMonth) {
    inputs.employees = listOfRows<EmployeeRecord>({worker(7, "Иван Петров"), worker(8, "Анна Соколова", 1500)});
    // This repair has no employee id and is tied to its employee by name alone, written in other
    // letter case than in the employee's record.
    RepairRecord byName = paidRepair(3, 0, 4000);
    byName.employee_id.reset();
    byName.admin_name = "анна соколова";
    inputs.repairs = listOfRows<RepairRecord>({paidRepair(1, 7, 2000), paidRepair(2, 8, 3000), byName});
    inputs.shiftRows = listOfRows<EmployeeShiftRecord>(
        {plannedShift(7, "2026-10-02"), plannedShift(8, "2026-10-03"), plannedShift(8, "2026-10-04")});
    const PayrollRows rows = computePayrollRows(inputs, cache, clock);
    ASSERT_EQ(rows->size(), 2u);
    const PayrollMonthWindow window = payrollMonthWindowOf(inputs.month);
    for (const PayrollEmployeeRow& month : *rows) {
        SCOPED_TRACE(month.employee.name);
        // A cache of its own, so that the plain row cannot take over anything the month's
        // computation has stored. Its catalogue data has to be filled before the row is built.
        PayrollComputationCache own;
        refreshPartCatalogueCaches(own, inputs.partCatalogue, inputs.repairs.get());
        const PayrollEmployeeRow plain =
            buildLocalPayrollRow(month.employee, *inputs.repairs, {}, *inputs.shiftRows, {}, window, own, clock);
        EXPECT_EQ(plain.shifts.size(), month.shifts.size());
        EXPECT_EQ(plain.repairs.size(), month.repairs.size());
        EXPECT_EQ(plain.shiftsAmount, month.shiftsAmount);
        EXPECT_EQ(plain.repairServiceBasis, month.repairServiceBasis);
        EXPECT_EQ(plain.repairBonus, month.repairBonus);
        EXPECT_EQ(plain.partsBonus, month.partsBonus);
        EXPECT_EQ(plain.pointsText, month.pointsText);
    }
    // Anna has repair 2 by id and repair 3 by name, and two shifts at 1500, which makes 3000.
    EXPECT_EQ((*rows)[1].repairs.size(), 2u);
    EXPECT_DOUBLE_EQ((*rows)[1].shiftsAmount.roubles(), 3000);
}

TEST_F(PayrollRowsTest, RepairsCountWhenPaidAndDoneWithDefaultPercents) {
    RepairRecord inWork = paidRepair(2, 7, 5000, "in_work");
    RepairRecord unpaid = paidRepair(3, 7, 5000);
    unpaid.payment_status = "unpaid";
    RepairRecord explicitSplit = paidRepair(4, 7, 1000);
    explicitSplit.amount_split_explicit = true;
    explicitSplit.parts_amount = Money::fromKopecks(150000);  // above the price: all of it is parts
    inputs.repairs = listOfRows<RepairRecord>({paidRepair(1, 7, 2000), inWork, unpaid, explicitSplit});
    // Repairs 1 and 4 count. The first gives 2000 of labour; the fourth has 1500 of parts on a
    // price of 1000, so parts are cut to 1000 and no labour is left, not -500.
    const PayrollEmployeeRow row = onlyRow();
    EXPECT_EQ(row.repairs.size(), 2u);
    EXPECT_DOUBLE_EQ(row.repairServiceBasis.roubles(), 2000);
    EXPECT_DOUBLE_EQ(row.repairBonus.roubles(), 1000);  // 50 %
    EXPECT_DOUBLE_EQ(row.partsBasis.roubles(), 1000);
    EXPECT_DOUBLE_EQ(row.partsBonus.roubles(), 100);  // 10 %
    EXPECT_DOUBLE_EQ(row.repairPercent, 50);
    EXPECT_DOUBLE_EQ(row.partsPercent, 10);
}

// Each bonus is its percentage share rounded once to the kopeck, halves away
// from zero, as the server rounds each part of its breakdown; what is left to
// pay is the sum of the figures the row shows.
TEST_F(PayrollRowsTest, EachBonusIsItsShareRoundedOnceAndThePayableTheirSum) {
    struct Case {
        const char* name;
        double price;
        double parts;
        std::int64_t repairBonus;  // kopecks
        std::int64_t partsBonus;
    };
    // Labour is the price less the parts, so the first case has 1 kopeck of labour and 5 of parts.
    // Both shares are exactly half a kopeck, and each goes up to 1.
    const Case cases[] = {
        {"half a kopeck each", 0.06, 0.05, 1, 1},   // 50 % of 0,01 and 10 % of 0,05
        {"below half a kopeck", 0.04, 0.04, 0, 0},  // 50 % of 0,00 and 10 % of 0,04
        {"whole shares", 2000, 1000, 50000, 10000},
        {"shares of kopecks", 1001.01, 0.15, 50043, 2},  // 500,43 of 1 000,86; 0,015
    };
    // With a rate of 0 and no shifts, the payable holds nothing but the two bonuses.
    inputs.employees = listOfRows<EmployeeRecord>({worker(7, "Иван Петров", 0)});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RepairRecord repair = paidRepair(1, 7, c.price);
        repair.amount_split_explicit = true;
        repair.parts_amount = Money::fromRoubles(c.parts);
        inputs.repairs = listOfRows<RepairRecord>({repair});
        const PayrollEmployeeRow row = onlyRow();
        EXPECT_EQ(row.repairBonus, Money::fromKopecks(c.repairBonus));
        EXPECT_EQ(row.partsBonus, Money::fromKopecks(c.partsBonus));
        // The sum is taken after rounding. In the first case it is 1 + 1 = 2 kopecks, where
        // rounding the unrounded sum of 0.5 + 0.5 would give 1.
        EXPECT_EQ(payrollRowPayable(row), row.repairBonus + row.partsBonus);
    }
}

TEST_F(PayrollRowsTest, RepairTextNamesCataloguePartsWithTheirCount) {
    PartStockRecord tube;
    tube.id = 11;
    tube.name = "Камера 26";
    tube.selling_price = Money::fromKopecks(30000);
    PartStockRecord chain;
    chain.id = 12;
    chain.name = "Цепь KMC";
    chain.selling_price = Money::fromKopecks(90000);
    inputs.partCatalogue = listOfRows<PartStockRecord>({tube, chain});
    struct Case {
        const char* description;
        double parts;
    };
    // A tube costs 300 and a chain 900. The count may stand before or after the name, with a star,
    // a Latin x or a Cyrillic х, and the letter case of the name does not matter. The 26 belongs
    // to the name and is not read as a count: a bare "камера 26" is one tube. In the fourth case
    // the count goes with the tube alone: 900 + 3 * 300 = 1800. Text that names no part gives 0.
    const Case cases[] = {
        {"Замена: камера 26 х 2", 600},   {"2 * камера 26", 600}, {"камера 26", 300},
        {"цепь kmc, камера 26 x3", 1800}, {"смазка", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.description);
        RepairRecord repair = paidRepair(1, 7, 5000);
        repair.description = c.description;
        // splitRepairAmounts gets no catalogue of its own, so the parts have to be in the cache
        // before it runs.
        refreshPartCatalogueCaches(cache, inputs.partCatalogue, nullptr);
        EXPECT_DOUBLE_EQ(splitRepairAmounts({repair}, cache).partsBasis.roubles(), c.parts);
    }
    RepairRecord listed = paidRepair(2, 7, 5000);
    // Each mention of an id adds one, with spaces around it ignored; x and -3 are no part ids and
    // are skipped. Two mentions of 11 remain.
    listed.parts_ids = "11, 11,x,-3";
    refreshPartCatalogueCaches(cache, inputs.partCatalogue, nullptr);
    // The inner parentheses keep the commas of the map type and its braces from splitting the
    // macro's arguments.
    EXPECT_EQ((estimateRepairPartQuantities(listed, cache)), (std::map<std::int64_t, int>{{11, 2}}));
}

// A repair's id list and text are the server's: a part's count stops at the
// line bound, as the repair editor's does, however large the number written.
TEST_F(PayrollRowsTest, APartsCountFromARepairsTextOrIdListStopsAtTheLineBound) {
    PartStockRecord tube;
    tube.id = 11;
    tube.name = "Камера 26";
    tube.selling_price = Money::fromKopecks(100);
    inputs.partCatalogue = listOfRows<PartStockRecord>({tube});
    refreshPartCatalogueCaches(cache, inputs.partCatalogue, nullptr);
    struct Case {
        std::string description;
        std::string partsIds;
        int count;
    };
    std::string repeated;
    // 150 mentions of the same part, well past the bound of 99; the comma at the end adds no
    // further entry.
    for (int i = 0; i < 150; ++i) repeated += "11,";
    // 99 still passes and 100 is cut to 99. 99999999999 does not fit a 32-bit int and must end at
    // the bound too, not wrap round. The bound is on the value and not on the digits: thirteen
    // digits with leading zeros still read as 7. A count of 0 becomes 1, since the part is named.
    const Case cases[] = {
        {"камера 26 x 2", "", 2},
        {"камера 26 x 99", "", 99},
        {"камера 26 x 100", "", 99},
        {"камера 26 x 999999999", "", 99},
        {"камера 26 x 99999999999", "", 99},
        {"камера 26 x 0000000000007", "", 7},
        {"0 x камера 26", "", 1},
        {"камера 26", "", 1},
        {"", repeated, 99},
    };
    for (const Case& c : cases) {
        // Cut short, or the long id list would fill the trace.
        SCOPED_TRACE(c.description + " / " + c.partsIds.substr(0, 12));
        RepairRecord repair = paidRepair(1, 7, 5000);
        repair.description = c.description;
        repair.parts_ids = c.partsIds;
        EXPECT_EQ((estimateRepairPartQuantities(repair, cache)), (std::map<std::int64_t, int>{{11, c.count}}));
    }
}

TEST_F(PayrollRowsTest, BikeSalesGiveTenAndFivePercent) {
    CashIncomeRecord used;
    used.id = 1;
    used.date = "2026-10-05";
    used.category = "Магазин: старый велосипед";
    used.amount = Money::fromKopecks(2000000);
    used.employee_id = 7;
    CashIncomeRecord fresh = used;
    fresh.id = 2;
    fresh.category = "Магазин: новый велосипед";
    fresh.amount = Money::fromKopecks(4000000);
    CashIncomeRecord accessory = used;
    accessory.id = 3;
    accessory.category = "Магазин: аксессуары";
    accessory.amount = Money::fromKopecks(100000);
    // The new bike is put in first, so the order checked below has to come from sorting. The
    // category alone tells the three sales apart.
    inputs.incomeRows = listOfRows<CashIncomeRecord>({fresh, used, accessory});
    const PayrollEmployeeRow row = onlyRow();
    // 10 % of the used bike's 20 000 is 2000 and 5 % of the new one's 40 000 is 2000, together
    // 4000.
    EXPECT_DOUBLE_EQ(row.bikeBonus.roubles(), 4000);
    ASSERT_EQ(row.bikeSales.size(), 2u);
    EXPECT_EQ(row.bikeSales[0].id, 1);  // used first
    // The accessory sale of 1000 is no bike sale and goes to the basis of the parts bonus.
    EXPECT_DOUBLE_EQ(row.partsBasis.roubles(), 1000);
}

TEST_F(PayrollRowsTest, FilterThatIsNoNumberShowsEveryoneAndPointsTextShortens) {
    inputs.employees = listOfRows<EmployeeRecord>({worker(7, "Иван"), worker(8, "Ольга")});
    // Text that cannot be read as an id counts as no filter, so the list does not go empty.
    inputs.employeeFilter = "abc";
    EXPECT_EQ(computePayrollRows(inputs, cache, clock)->size(), 2u);
    inputs.employeeFilter = "8";
    EXPECT_EQ(computePayrollRows(inputs, cache, clock)->size(), 1u);

    EmployeeRecord e = worker(7, "Иван");
    e.point_name = "Север";
    // The dates are mere fillers here; the text is made from the points.
    std::vector<EmployeeShiftRecord> shifts = {plannedShift(7, "1"), plannedShift(7, "2"), plannedShift(7, "3")};
    shifts[0].point_name = "Центр";
    shifts[1].point_name = " центр ";
    shifts[2].point_name = "-";
    // " центр " is the same point as "Центр" once trimmed and compared without letter case, and
    // "-" stands for no point. That leaves one point from the shifts, followed by the employee's
    // own.
    EXPECT_EQ(payrollPointsText(e, shifts, {}, {}, {}), "Центр, Север");
    shifts[2].point_name = "Юг";
    // Now there are three points, Центр, Юг and Север. Two are named and the third is counted as
    // +1, with the employee's own point still last.
    EXPECT_EQ(payrollPointsText(e, shifts, {}, {}, {}), "Центр, Юг +1");
    EXPECT_EQ(payrollPointsText(worker(1, ""), {}, {}, {}, {}), "-");
}

TEST_F(PayrollRowsTest, PayableNeverGoesBelowZeroAndServerRemainingWins) {
    PayrollEmployeeRow row;
    row.shiftsAmount = Money::fromRoubles(1000);
    row.advances = Money::fromRoubles(800);
    row.paidOut = Money::fromRoubles(500);
    // 1000 - 800 - 500 is -300, which becomes 0.
    EXPECT_DOUBLE_EQ(payrollRowPayable(row).roubles(), 0);
    row.serverRemaining = Money::fromRoubles(1200);
    // The server's remaining is taken as it is: the advances and payouts still set in the row are
    // not taken off it again.
    EXPECT_DOUBLE_EQ(payrollRowPayable(row).roubles(), 1200);
}

TEST_F(PayrollRowsTest, ServerOverlayTakesTheCalculationAndKeepsLocalShifts) {
    inputs.serverLoader = true;
    inputs.shiftRows = listOfRows<EmployeeShiftRecord>({plannedShift(7, "2026-10-02")});
    const PayrollCalculationsSnapshot snapshot =
        parsePayrollSnapshot(testing::snapshotJson("2026-10", {"emp-7"}), Instant());
    // The inputs hold a plain pointer, so the snapshot has to live as long as they are computed
    // from.
    inputs.serverSnapshot = &snapshot;
    const PayrollEmployeeRow row = onlyRow();
    // The list still shows the one local shift, while the days and the amount are the server's: 10
    // days and 3000 instead of one shift at 1000.
    EXPECT_EQ(row.shifts.size(), 1u);
    EXPECT_EQ(row.serverShiftDays, 10);
    EXPECT_DOUBLE_EQ(row.shiftsAmount.roubles(), 3000);
    // 3000 + 1000 + 600 + 400 makes 5000 accrued, less advances of 1000.
    EXPECT_DOUBLE_EQ(payrollRowPayable(row).roubles(), 4000);
    EXPECT_DOUBLE_EQ(row.repairBonus.roubles(), 1000);
    EXPECT_DOUBLE_EQ(row.partsBonus.roubles(), 600);
    EXPECT_DOUBLE_EQ(row.bikeBonus.roubles(), 400);
}

// The snapshot holds emp-8 while the list holds emp-7. With a server snapshot at hand an absent
// employee is an error; the local figures do not step in for it.
TEST_F(PayrollRowsTest, EmployeeMissingFromTheSnapshotStopsTheComputation) {
    inputs.serverLoader = true;
    const PayrollCalculationsSnapshot snapshot =
        parsePayrollSnapshot(testing::snapshotJson("2026-10", {"emp-8"}), Instant());
    inputs.serverSnapshot = &snapshot;
    try {
        computePayrollRows(inputs, cache, clock);
        FAIL();
    } catch (const StateError& error) {
        EXPECT_STREQ(error.what(), "Полный серверный расчёт не содержит сотрудника Иван Петров.");
    }
}

// Puts one parsed calculation straight into a snapshot, without parsePayrollSnapshot. It leaves
// snapshot_hash unset, so a test that needs to tell two snapshots apart sets it itself.
PayrollCalculationsSnapshot monthWithRemaining(const std::string& month, double remaining, bool blocker = false) {
    Json item = testing::calculationJson("emp-7", month, remaining, 5000);
    if (blocker) item["blockers"] = Json::array({Json{{"code", "x"}}});
    PayrollCalculationsSnapshot snapshot;
    snapshot.payroll_period = month;
    snapshot.items.push_back(parsePayrollCalculation(item, Instant()));
    return snapshot;
}

TEST_F(PayrollRowsTest, EarlierDebtsRoundToKopecksAndSortByMonth) {
    // The months come newest first and the debts go out oldest first. 0.004 rounds to 0 and is
    // dropped, while 0.005 rounds to 0.01 and stays, which leaves two of the three.
    const std::vector<PayrollCalculationsSnapshot> months = {monthWithRemaining("2026-11", 0.004),
                                                             monthWithRemaining("2026-10", 0.005),
                                                             monthWithRemaining("2026-09", 250, true)};
    const std::vector<EarlierMonthDebt> debts = earlierMonthDebts("emp-7", months);
    ASSERT_EQ(debts.size(), 2u);
    EXPECT_EQ(debts[0].period, "2026-09");
    // A month with blockers stays in the list with its amount and is marked.
    EXPECT_TRUE(debts[0].blocked);
    EXPECT_EQ(debts[1].period, "2026-10");
    EXPECT_DOUBLE_EQ(debts[1].amount.roubles(), 0.01);
    EXPECT_FALSE(debts[1].blocked);
    // Here an employee the snapshots do not hold gives an empty list, not an error.
    EXPECT_TRUE(earlierMonthDebts("emp-9", months).empty());
}

TEST_F(PayrollRowsTest, TotalsAddEarlierDebtsToWhatIsToPay) {
    PayrollEmployeeRow a;
    a.serverRemaining = Money::fromRoubles(1000);
    a.earlierDebts = {{"2026-09", Money::fromRoubles(250), true}};
    PayrollEmployeeRow b;
    b.shiftsAmount = Money::fromRoubles(600);
    b.penalties = Money::fromRoubles(100);
    const PayrollTotals totals = sumPayrollRows({a, b});
    EXPECT_DOUBLE_EQ(totals.earlierDebtsTotal.roubles(), 250);
    // a brings the server's 1000 and the earlier 250, b its own 600 - 100 = 500, together 1750.
    // The debt is added although its month is blocked.
    EXPECT_DOUBLE_EQ(totals.toPayTotal.roubles(), 1750);
    EXPECT_DOUBLE_EQ(totals.penaltiesTotal.roubles(), 100);
}

// The totals and the bases are added in kopecks: in doubles 0,10 + 0,20 is
// 0,30000000000000004 and 19 783,51 - 5 195,01 lands below its ,50.
TEST_F(PayrollRowsTest, TotalsAndBasesAreExactToTheKopeck) {
    // Each amount is rounded to the kopeck before it is added. The double nearest to 1.005 lies
    // just below it, yet it must become 1.01, so two of them make 2.02.
    const struct {
        std::vector<double> amounts;
        double sum;
    } cases[] = {{{0.1, 0.2}, 0.3}, {{0.7, 0.1, 0.1, 0.1}, 1.0}, {{1.005, 1.005}, 2.02}, {{19783.51, 0.49}, 19784}};
    for (const auto& c : cases) {
        std::vector<PayrollEmployeeRow> rows;
        for (const double amount : c.amounts) {
            PayrollEmployeeRow row;
            row.shiftsAmount = Money::fromRoubles(amount);
            row.advances = Money::fromRoubles(amount);
            row.penalties = Money::fromRoubles(amount);
            row.paidOut = Money::fromRoubles(amount);
            // Two debts of the same amount in each row, so the sum of a row's debts has to be
            // exactly twice that amount.
            row.earlierDebts = {{"2026-09", Money::fromRoubles(amount), false},
                                {"2026-08", Money::fromRoubles(amount), false}};
            rows.push_back(row);
        }
        const PayrollTotals totals = sumPayrollRows(rows);
        // Compared with EXPECT_EQ on purpose: EXPECT_DOUBLE_EQ allows a few units in the last
        // place and would let 0.30000000000000004 pass for 0.3.
        EXPECT_EQ(totals.shiftsTotal.roubles(), c.sum) << c.sum;
        EXPECT_EQ(totals.advancesTotal.roubles(), c.sum) << c.sum;
        EXPECT_EQ(totals.penaltiesTotal.roubles(), c.sum) << c.sum;
        EXPECT_EQ(totals.paidOutTotal.roubles(), c.sum) << c.sum;
        EXPECT_EQ(earlierDebtsSum(rows[0]), Money::fromRoubles(c.amounts[0]).times(2)) << c.sum;
    }
    // A repair of 19 783,51 with an explicit 5 195,01 of parts leaves
    // 14 588,50 of service, not 14 588,4999….
    RepairRecord repair = paidRepair(1, 7, 19783.51);
    repair.amount_split_explicit = true;
    repair.parts_amount = Money::fromKopecks(519501);
    // The second repair leaves 0.20 of service from a price of 0.30 with 0.10 of parts. The sums
    // are then 14588.50 + 0.20 = 14588.70 and 5195.01 + 0.10 = 5195.11.
    RepairRecord second = paidRepair(2, 7, 0.3);
    second.amount_split_explicit = true;
    second.parts_amount = Money::fromKopecks(10);
    const RepairAmountSplit split = splitRepairAmounts({repair, second}, cache);
    EXPECT_EQ(split.serviceBasis.roubles(), 14588.7);
    EXPECT_EQ(split.partsBasis.roubles(), 5195.11);
}

TEST_F(PayrollRowsTest, SameInputsGiveTheMemoisedRowsUntilAnInputOrTheMemoChanges) {
    inputs.shiftRows = listOfRows<EmployeeShiftRecord>({plannedShift(7, "2026-10-02")});
    // Holding this result keeps its memory in use, so a later list cannot get the same address and
    // pass for the memoised one.
    const PayrollRows first = computePayrollRows(inputs, cache, clock);
    EXPECT_EQ(computePayrollRows(inputs, cache, clock).get(), first.get());
    // An equal list in a new object counts as a changed input: the memo goes by which list it is
    // given, not by comparing its rows.
    inputs.shiftRows = listOfRows<EmployeeShiftRecord>({plannedShift(7, "2026-10-02")});
    const PayrollRows second = computePayrollRows(inputs, cache, clock);
    EXPECT_NE(second.get(), first.get());
    // With the inputs untouched, clearing the memo alone must bring a new computation.
    cache.clearMemo();
    EXPECT_NE(computePayrollRows(inputs, cache, clock).get(), second.get());
}

// The debts of earlier months come in after the month's snapshot: the rows
// are computed again once they are there for the shown month, and kept while
// the same snapshots are shown.
TEST_F(PayrollRowsTest, EarlierMonthSnapshotsArePartOfTheMemo) {
    inputs.serverLoader = true;
    const PayrollCalculationsSnapshot snapshot =
        parsePayrollSnapshot(testing::snapshotJson("2026-10", {"emp-7"}), Instant());
    inputs.serverSnapshot = &snapshot;
    std::vector<PayrollCalculationsSnapshot> earlier;
    // The pointer stays the same through the whole test and just the vector behind it changes, so
    // a memo that compared the address alone would miss the new debts.
    inputs.earlierSnapshots = &earlier;
    const PayrollRows before = computePayrollRows(inputs, cache, clock);
    EXPECT_TRUE(before->front().earlierDebts.empty());

    earlier = {monthWithRemaining("2026-09", 250)};
    earlier.front().snapshot_hash = "a1";
    // The key names the shown month for which the debts were loaded, not the month in which they
    // arose. While it differs from 2026-10 the vector is left aside, and the memoised rows still
    // hold.
    inputs.earlierDebtsMonthKey = "2026-09";
    EXPECT_EQ(computePayrollRows(inputs, cache, clock).get(), before.get()) << "the debts of another month";
    inputs.earlierDebtsMonthKey = "2026-10";
    const PayrollRows withDebt = computePayrollRows(inputs, cache, clock);
    ASSERT_EQ(withDebt->front().earlierDebts.size(), 1u);
    EXPECT_DOUBLE_EQ(withDebt->front().earlierDebts.front().amount.roubles(), 250);
    // With nothing changed since, the rows with the debt are memoised in their turn.
    EXPECT_EQ(computePayrollRows(inputs, cache, clock).get(), withDebt.get());

    // The same month, key and vector, but another amount and snapshot hash: the rows have to show
    // 400 and not the memoised 250.
    earlier = {monthWithRemaining("2026-09", 400)};
    earlier.front().snapshot_hash = "b2";
    const PayrollRows changed = computePayrollRows(inputs, cache, clock);
    ASSERT_EQ(changed->front().earlierDebts.size(), 1u);
    EXPECT_DOUBLE_EQ(changed->front().earlierDebts.front().amount.roubles(), 400);
}

}  // namespace
}  // namespace nurv
