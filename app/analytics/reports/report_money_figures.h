#pragma once
// The money figures of a report snapshot: the split of paid repair revenue
// into service and parts, the deposits, rental revenue per payment type
// (from its linked incomes when they add up to the rental), the expense
// scope of a point with the advances paid to its employees, and the advance
// lines per employee. Pure functions over records; amounts are Money; payment types are those of classifyPaymentType
// ("cash", "card", "transfer", "bonus").

#include "analytics/reports/report_request_keys.h"
#include "cache/lists/report_snapshot.h"
#include "cache/records/employee_record.h"
#include "cache/records/expense_record.h"
#include "cache/records/income_record.h"
#include "cache/records/part_stock_record.h"
#include "cache/records/rental_record.h"
#include "cache/records/repair_record.h"
#include "cache/records/shift_record.h"
#include "cache/store/rental_point.h"
#include "core/text/money.h"

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace nurv {

using PayrollAdvanceLine = ReportPayrollAdvanceLine;

struct DepositTotals {
    Money received;
    Money returned;
    Money forfeited;
    Money held;
    // Forfeited amounts by classified payment type, in order of appearance.
    std::vector<std::pair<std::string, Money>> forfeitedByType;
};

struct RepairRevenueSplit {
    Money service;
    Money parts;
};

// The trimmed group_id, else "legacy:" and the row's id.
std::string reportRentalGroupKey(const RentalRecord& rental);

Money incomeAmountForType(const std::vector<CashIncomeRecord>& incomes, std::string_view type);
// What one rental or repair of `totalKopecks` took in the payment type: by
// its own income rows when they add up to it (to a kopeck); else all of it
// under its own method when that is one type; else (paid by several methods,
// "mixed") its total shared out over its rows' types by their amounts.
std::int64_t paidKopecksOfType(std::int64_t totalKopecks, std::string_view ownMethod,
                               const std::vector<const CashIncomeRecord*>& rows, std::string_view type);
// The paid repairs' prices in the type, each by paidKopecksOfType over the
// incomes linked to it (a repair's entity type, its local id or its id).
Money paidRepairAmountForType(const std::vector<RepairRecord>& repairs, std::string_view type,
                              const std::vector<CashIncomeRecord>& incomes);
Money forfeitedDepositAmountForType(const DepositTotals& totals, std::string_view type);
Money expenseAmountForType(const std::vector<CashOperationRecord>& expenses, std::string_view type);
// The same over the paid repairs, the rows linked by the repair's local id
// or id (its entity types "repair_…"): what a payment method's correction
// gave back to the old method while the repair's price holds its money.
std::vector<CashOperationRecord> moneyGivenBackWithinRepairPrices(const std::vector<RepairRecord>& paidRepairs,
                                                                  const std::vector<CashIncomeRecord>& incomes,
                                                                  const std::vector<CashOperationRecord>& expenses);
// What the paid rentals earned (rentalEarnedKopecks of each rental: its
// prices less what its booking took beforehand, `prepaid` in kopecks by
// group key, and less what was given back on it).
Money rentalEarnedTotal(const std::vector<RentalRecord>& paidRentals,
                        const std::map<std::string, std::int64_t>& prepaid = {});
// The same in the payment type: each rental's by its own money rows
// (`ownRows`, its expenses among them negated, linked by group key) when
// they come to it, else by its own method (paidKopecksOfType).
Money rentalRevenueForType(const std::vector<RentalRecord>& paidRentals, std::string_view type,
                           const std::vector<CashIncomeRecord>& ownRows,
                           const std::map<std::string, std::int64_t>& prepaid = {});
// A rental's own money rows (isRentalOwnMoneyRow) of the rentals whose
// group keys are given: its incomes as they are, its expenses as incomes of
// the negated amount, as the rental's revenue by type reads them.
std::vector<CashIncomeRecord> rentalOwnMoneyRows(const std::vector<CashIncomeRecord>& incomes,
                                                 const std::vector<CashOperationRecord>& expenses,
                                                 const std::set<std::string>& groupKeys);
// The prepayments the bookings of paid rentals took, in kopecks by the
// rental's group key (each booking's live prepayment rows).
std::map<std::string, std::int64_t> bookingPrepaymentsOfRentals(const std::vector<RentalRecord>& paidRentals,
                                                                const std::vector<CashIncomeRecord>& incomes);
// The paid rentals and repairs by the keys their cash rows name: every paid
// repair (its local id and its id), and the paid rentals (group key) and
// repairs whose price a period before `period` reports.
struct PricedMoneyKeys {
    std::set<std::string> paidRepairs;
    std::set<std::string> rentalsReportedBefore;
    std::set<std::string> repairsReportedBefore;
};
PricedMoneyKeys pricedMoneyKeys(const std::vector<RentalRecord>& rentals, const std::vector<RepairRecord>& repairs,
                                const ReportPeriod& period);
// Whether a cash row (its entity type and id) moved money on a paid rental
// or repair whose price an earlier period holds: such a row (a payment
// method corrected in a later shift) counts as the cash row it is.
bool isMovedAfterItsPriceWasReported(const PricedMoneyKeys& keys, const std::optional<std::string>& entityType,
                                     const std::optional<std::string>& entityId);
// Each rental group's first row with a deposit counts once.
DepositTotals computeDepositTotals(const std::vector<RentalRecord>& rentals, const ReportPeriod& period);

// Selling prices by id of the parts whose id is above 0 (when positiveOnly)
// or of all parts; a later part replaces an earlier one.
std::map<std::int64_t, Money> partPricesById(const std::vector<PartStockRecord>& parts, bool positiveOnly);
// The price of every id in the text, times how often it occurs.
Money partsCostFromIds(std::string_view partsIds, const std::map<std::int64_t, Money>& prices);
// The parts and labour shares of one repair.
RepairRevenueSplit repairShares(const RepairRecord& repair, const std::map<std::int64_t, Money>& prices);
RepairRevenueSplit splitPaidRepairRevenue(const std::vector<RepairRecord>& paidRepairs,
                                          const std::vector<PartStockRecord>& parts);
// The money taken on repairs not paid (their prepayments), split into work
// and parts by each repair's own shares of its amount, to the kopeck; what
// is taken on a repair not found or with no amount yet is work, on a
// cancelled one neither.
RepairRevenueSplit splitHeldRepairMoney(const std::vector<CashIncomeRecord>& heldIncomes,
                                        const std::vector<RepairRecord>& repairs,
                                        const std::vector<PartStockRecord>& parts);
// The same with the parts' selling prices by id.
RepairRevenueSplit splitHeldRepairMoney(const std::vector<CashIncomeRecord>& heldIncomes,
                                        const std::vector<RepairRecord>& repairs,
                                        const std::map<std::int64_t, Money>& partPrices);
// The ids a cash row names a repair by: its server id (above 0) and its
// local id.
std::vector<std::string> repairEntityKeys(const RepairRecord& repair);
// Whether an income is money taken on a repair not paid (a prepayment): a
// repair's row, no manual or rental income, whose repair is none of the
// paid ones (their entity keys).
bool isHeldRepairIncome(const CashIncomeRecord& income, const std::set<std::string>& paidRepairKeys);

// The drawer's cash over the period's shifts: at each point the first
// shift's opening, the last one's expected cash and the last closed one's
// count (shifts follow each other at a drawer: their amounts do not add),
// summed over the points. A shift's point is its point id, else its name;
// only opened shifts count (a planned shift of the work schedule held no
// drawer).
struct ShiftCashSpan {
    Money start;
    Money expected;
    Money end;
};
ShiftCashSpan shiftCashSpan(const std::vector<EmployeeShiftRecord>& periodShifts);

bool isAdvanceForPoint(const CashOperationRecord& expense, const RentalPoint& point,
                       const std::vector<EmployeeRecord>& employees);
std::vector<CashOperationRecord> expensesInPointScope(const std::vector<CashOperationRecord>& allExpenses,
                                                      const std::vector<EmployeeRecord>& employees,
                                                      const std::optional<RentalPoint>& point,
                                                      const std::vector<CashOperationRecord>& pointExpenses);

std::string employeeNameFromAdvanceComment(std::string_view comment);
std::string advanceEmployeeName(const CashOperationRecord& expense,
                                const std::map<std::int64_t, std::string>& employeeNames);
// Per employee name, largest amount first; equal amounts by lower-cased name.
std::vector<PayrollAdvanceLine> buildPayrollAdvanceLines(const std::vector<CashOperationRecord>& advances,
                                                         const std::map<std::int64_t, std::string>& employeeNames);

}  // namespace nurv
