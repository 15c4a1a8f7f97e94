// The money the reports hand on, byte for byte: the report worker's request
// (every record's row and the drawer's closing balance) and what the worker
// reads back of it, the analytics PDF's figure rows from snapshots and from
// the period's P&L, and the evening report's text, over amounts whole, with
// kopecks, small, large, an inexact sum of doubles and a negative. The golden
// file was recorded from the reports before their money became one value; a
// change of any byte fails here. NURV_RECORD_GOLDEN=1 writes the file anew.
// Recorded again once the snapshot and the request's closing balance held
// Money: the inexact sum 0.1 + 0.2 is read to the kopeck where it enters
// them, so their own lines show 0.3 (and 0.6 for twice it) where the doubles
// showed 0.30000000000000004 (0.6000000000000001); nothing else changed.
// Again once a part's prices held Money: the request's part row gives 0.3.
// Again once the cash incomes and expenses held Money: their rows give 0.3.
// Again once a shift's cash and salary and an employee's pay per shift held
// Money: the request's shift and employee rows give 0.3.
// Again once a repair's money did: its row gives 0.6, 0.3 and 0.3.
// Again once a rental's did: the rental row's price, deposit and refund give 0.3.

#include "analytics/reports/report_snapshot_request.h"
#include "cache/lists/report_snapshot.h"
#include "reports/evening/evening_report_text.h"
#include "reports/export/analytics_pdf.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "support/fake_clock.h"
#include "support/golden_text.h"

namespace nurv::testing {
namespace {

std::string goldenFile() {
    return QCoreApplication::applicationDirPath().toStdString() + "/" + NURV_TESTS_DIR_FROM_TEST +
           "/reports/golden/report_money.golden";
}

ReportSourceLists listsWith(double amount) {
    ReportSourceLists lists;
    RentalRecord rental;
    rental.id = 1;
    rental.price = Money::fromRoubles(amount);
    rental.deposit_amount = Money::fromRoubles(amount);
    rental.refunded_amount = Money::fromRoubles(amount);
    lists.rentals.push_back(rental);
    RepairRecord repair;
    repair.id = 2;
    repair.price = Money::fromRoubles(amount + amount);
    repair.labor_amount = Money::fromRoubles(amount);
    repair.parts_amount = Money::fromRoubles(amount);
    lists.repairs.push_back(repair);
    PartStockRecord part;
    part.id = 3;
    part.selling_price = Money::fromRoubles(amount);
    lists.parts.push_back(part);
    EmployeeRecord employee;
    employee.id = 4;
    employee.salary_per_shift = Money::fromRoubles(amount);
    lists.employees.push_back(employee);
    CashIncomeRecord income;
    income.id = 5;
    income.amount = Money::fromRoubles(amount);
    lists.cashIncomes.push_back(income);
    CashOperationRecord expense;
    expense.id = 6;
    expense.amount = Money::fromRoubles(amount);
    lists.pointCashExpenses.push_back(expense);
    lists.allCashExpenses.push_back(expense);
    EmployeeShiftRecord shift;
    shift.id = 7;
    shift.salary_per_shift = Money::fromRoubles(amount);
    shift.cash_start = Money::fromRoubles(amount);
    shift.cash_end = Money::fromRoubles(amount);
    shift.cash_expected = Money::fromRoubles(amount);
    lists.shifts.push_back(shift);
    return lists;
}

RentalPoint pointNamed(std::int64_t id, std::string name) {
    RentalPoint point;
    point.id = id;
    point.name = std::move(name);
    return point;
}

ReportSnapshot snapshotWith(double roubles, const std::string& point) {
    const Money amount = Money::fromRoubles(roubles);
    ReportSnapshot s;
    s.point_name = point;
    s.period_title = "Июнь 2025";
    s.rental_count = 3;
    s.paid_repair_count = 2;
    s.repair_count = 4;
    s.rental_revenue = amount;
    s.repair_paid = amount;
    s.repair_service_paid = amount;
    s.repair_parts_paid = amount;
    s.deposit_received = amount;
    s.deposit_returned = amount;
    s.deposit_forfeited = amount;
    s.deposit_held = amount;
    s.income_total = amount + amount;
    s.expense_total = amount;
    s.cash_income_total = amount;
    s.cash_expense_total = amount;
    s.cash_movement_outside_revenue = amount;
    s.cash_closing_balance = amount;
    s.encashment_total = amount;
    s.payroll_advance_total = amount;
    s.payroll_advance_lines = {{"Иван", amount}};
    s.card_income_total = amount;
    s.transfer_income_total = amount;
    s.bonus_income_total = amount;
    s.active_shifts = 1;
    s.shift_cash_start = amount;
    s.shift_cash_expected = amount;
    s.shift_cash_end = amount;
    s.shift_salary_accrued = amount;
    s.part_sales = amount;
    s.shop_bike_sales = amount;
    return s;
}

class ReportMoneyGoldenTest : public ::testing::Test {
protected:
    void runFor(double amount) {
        out_ << "## amount " << Json(amount).dump() << "\n";
        const Instant day = Instant::fromMillisSinceEpoch(1748736000000);  // 2025-06-01T00:00Z
        Json request = reportSnapshotRequestToMap(buildReportSnapshotRequest(
            "report-golden", day, day, std::nullopt, listsWith(amount), Money::fromRoubles(amount), 0, 0, ""));
        // The dates are local texts: not money, and not the same in every zone.
        request.erase("date_from");
        request.erase("date_to");
        out_ << "request " << request.dump() << "\n";
        request["date_from"] = "2025-06-01T00:00:00.000";
        request["date_to"] = "2025-06-01T00:00:00.000";
        out_ << "request read back "
             << Json(reportSnapshotRequestFromMap(request).cash_closing_balance.roubles()).dump() << "\n";

        const ReportSnapshot current = snapshotWith(amount, "");
        out_ << "snapshot read back " << reportSnapshotToMap(reportSnapshotFromMap(reportSnapshotToMap(current))).dump()
             << "\n";
        const PointSnapshotList comparison = {{pointNamed(1, "Лес"), snapshotWith(amount, "Лес")},
                                              {pointNamed(2, "Парк"), snapshotWith(-amount, "Парк")}};
        out_ << "pdf rows " << analyticsPdfRows(comparison, current).dump() << "\n";
        for (const Json& row : analyticsPdfRows(comparison, current))
            for (std::size_t column : {1u, 2u, 3u, 5u})
                if (row[column].is_number())
                    out_ << "pdf text " << analyticsPdfMoneyText(row[column].get<double>()) << "\n";
        FinancialWorkbookData pnl;
        FinancialPointRow point;
        point.point = "Лес";
        point.revenue_minor = 150050;
        point.operating_expense_minor = 30001;
        point.payroll_minor = 10000;
        point.operating_profit_minor = 110049;
        pnl.points = {point};
        out_ << "pdf rows of the P&L " << analyticsPdfRows(comparison, current, &pnl).dump() << "\n";

        const FakeClock clock(day);
        out_ << "evening report\n" << buildEveningReportText(snapshotWith(amount, "Лес"), clock) << "\n";
    }

    std::ostringstream out_;
};

TEST_F(ReportMoneyGoldenTest, TheReportsMoneyIsTheRecordedOneByteForByte) {
    for (const double amount : {1500.0, 250.5, 0.01, 1234567.89, 0.3, 0.1 + 0.2, -250.5}) runFor(amount);
    // Decimals given as text, as an older worker wrote them.
    Json map = reportSnapshotToMap(snapshotWith(0, "Лес"));
    map["income_total"] = "1500,50";
    map["cash_closing_balance"] = "250.5";
    out_ << "snapshot of texts " << reportSnapshotToMap(reportSnapshotFromMap(map)).dump() << "\n";
    expectGoldenText(out_.str(), goldenFile());
}

}  // namespace
}  // namespace nurv::testing
