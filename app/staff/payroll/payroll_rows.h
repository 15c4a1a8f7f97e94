#pragma once
// The month's payroll rows of the payroll screen: one row per employee built
// from the records this computer holds (schedule shifts, paid repairs, part
// and bike sales, advances and payouts), overlaid on the next backend by the
// server's calculation of the shown month snapshot with the debts earlier
// months still owe. The rows are memoised: a rebuild over the same input
// lists, snapshot, month and filter gives the same rows without computing.

#include "cache/records/employee_record.h"
#include "cache/records/expense_record.h"
#include "cache/records/income_record.h"
#include "cache/records/part_stock_record.h"
#include "cache/records/repair_record.h"
#include "cache/records/shift_record.h"
#include "core/base/clock.h"
#include "core/text/money.h"
#include "staff/payroll/payroll_cash_classification.h"
#include "staff/payroll/payroll_month_window.h"
#include "staff/payroll/payroll_snapshot.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace nurv {

struct RepairAmountSplit {
    Money serviceBasis;
    Money partsBasis;
};

// What one earlier month still owes one employee.
struct EarlierMonthDebt {
    std::string period;  // yyyy-MM
    Money amount;        // at least a kopeck
    bool blocked = false;
};

struct PayrollEmployeeRow {
    EmployeeRecord employee;
    std::string pointsText;
    PayrollMonthWindow window;
    std::vector<EmployeeShiftRecord> shifts;
    std::vector<RepairRecord> repairs;
    std::vector<CashIncomeRecord> partSales;
    std::vector<CashIncomeRecord> bikeSales;
    Money shiftsAmount;
    Money repairServiceBasis;
    Money repairBonus;
    Money partsBasis;
    Money partsBonus;
    Money bikeBonus;
    double repairPercent = 0;
    double partsPercent = 0;
    Money advances;
    Money penalties;
    Money paidOut;
    std::optional<Money> serverAccrued;
    std::optional<Money> serverRemaining;
    std::optional<long long> serverShiftDays;
    std::vector<EarlierMonthDebt> earlierDebts;
};

struct PayrollTotals {
    Money shiftsTotal;
    Money repairBonusTotal;
    Money partsBonusTotal;
    Money bikeBonusTotal;
    Money advancesTotal;
    Money penaltiesTotal;
    Money paidOutTotal;
    Money earlierDebtsTotal;
    Money toPayTotal;
};

template <typename T>
using PayrollList = std::shared_ptr<const std::vector<T>>;
using PayrollRows = std::shared_ptr<const std::vector<PayrollEmployeeRow>>;

// The lists the screen reads (the shell replaces each as a whole, so a list
// is known by its identity), the selected month and filter, and the shown
// snapshots.
struct PayrollRowInputs {
    PayrollList<EmployeeRecord> employees;
    PayrollList<RepairRecord> repairs;
    PayrollList<PartStockRecord> partCatalogue;
    PayrollList<CashIncomeRecord> incomeRows;
    PayrollList<CashOperationRecord> expenseRows;
    PayrollList<EmployeeShiftRecord> shiftRows;
    Instant month;  // first day of the month, local
    std::string employeeFilter;
    // The screen has a server loader (next backend): rows are overlaid.
    bool serverLoader = false;
    const PayrollCalculationsSnapshot* serverSnapshot = nullptr;
    const std::vector<PayrollCalculationsSnapshot>* earlierSnapshots = nullptr;
    std::string earlierDebtsMonthKey;
};

// The memoised rows and the caches that keep the computation cheap while the
// screen rebuilds; the section keeps one for all its screens, so that a
// screen opened again over the same inputs shows the rows already built.
struct PayrollComputationCache {
    struct MemoKey {
        const void* employees = nullptr;
        const void* repairs = nullptr;
        const void* parts = nullptr;
        const void* incomes = nullptr;
        const void* expenses = nullptr;
        const void* shifts = nullptr;
        std::optional<std::string> snapshotHash;
        // The period and hash of every earlier month's snapshot the debts
        // are read from.
        std::vector<std::string> earlierSnapshots;
        int year = 0;
        int month = 0;
        std::string filter;
        bool serverLoader = false;
        bool operator==(const MemoKey&) const = default;
    };
    std::optional<MemoKey> memoKey;
    PayrollRows memoRows;
    // The input lists of the key, held so that no other list takes the
    // address of one while the key names it.
    std::vector<std::shared_ptr<const void>> memoInputs;

    // The catalogue, longest name first, and its price of every part id.
    const void* catalogueSeen = nullptr;
    const void* repairsSeen = nullptr;
    std::vector<const PartStockRecord*> catalogueByNameLength;
    std::unordered_map<std::int64_t, Money> sellingPriceById;
    std::unordered_map<std::string, std::map<std::int64_t, int>> repairEstimates;
    PayrollIncomeMatching incomeMatching;
    // The catalogue list the sorted pointers point into.
    PayrollList<PartStockRecord> catalogueHeld;

    // Forces the next computation.
    void clearMemo() {
        memoKey.reset();
        memoRows.reset();
        memoInputs.clear();
    }
};

PayrollRows computePayrollRows(const PayrollRowInputs& inputs, PayrollComputationCache& cache,
                               const Clock& clock = Clock::system());
PayrollTotals sumPayrollRows(const std::vector<PayrollEmployeeRow>& rows);
// serverRemaining, else the gross less advances, penalties and payouts
// (never below 0); earlier debts are not part of it.
Money payrollRowPayable(const PayrollEmployeeRow& row);
// The row's payable amount plus its earlier debts.
Money payrollRowTotalToPay(const PayrollEmployeeRow& row);
Money earlierDebtsSum(const PayrollEmployeeRow& row);

// The parts of the computation, for tests and the screen.
bool isRepairCountedForPayroll(const RepairRecord& repair);
bool isPayrollCountedShift(const EmployeeShiftRecord& shift, const QDate& today, const Clock& clock);
std::vector<EmployeeShiftRecord> countedShiftsOfMonth(const EmployeeRecord& employee,
                                                      const std::vector<EmployeeShiftRecord>& shifts,
                                                      const PayrollMonthWindow& window, const Clock& clock);
void refreshPartCatalogueCaches(PayrollComputationCache& cache, const PayrollList<PartStockRecord>& catalogue,
                                const void* repairs);
// The parts a repair used, by id: its id list, else the catalogue parts its
// text names with the count beside each; a count holds at most
// kMaxRepairLineEntries (the list and the text are the server's).
std::map<std::int64_t, int> estimateRepairPartQuantities(const RepairRecord& repair, PayrollComputationCache& cache);
RepairAmountSplit splitRepairAmounts(const std::vector<RepairRecord>& repairs, PayrollComputationCache& cache);
std::string payrollPointsText(const EmployeeRecord& employee, const std::vector<EmployeeShiftRecord>& shifts,
                              const std::vector<RepairRecord>& repairs, const std::vector<CashIncomeRecord>& partSales,
                              const std::vector<CashIncomeRecord>& bikeSales);
PayrollEmployeeRow buildLocalPayrollRow(const EmployeeRecord& employee, const std::vector<RepairRecord>& monthRepairs,
                                        const std::vector<CashIncomeRecord>& monthIncomes,
                                        const std::vector<EmployeeShiftRecord>& shiftRows,
                                        const std::vector<CashOperationRecord>& expenseRows,
                                        const PayrollMonthWindow& window, PayrollComputationCache& cache,
                                        const Clock& clock);

// The server's side of a row.
std::map<std::string, const PayrollCalculation*> calculationsByEmployeeId(const PayrollCalculationsSnapshot& snapshot);
PayrollEmployeeRow applyServerCalculation(bool serverLoader, PayrollEmployeeRow local,
                                          const PayrollCalculation* calculation,
                                          std::vector<EarlierMonthDebt> earlierDebts);
std::vector<EarlierMonthDebt> earlierMonthDebts(const std::string& employeeServerId,
                                                const std::vector<PayrollCalculationsSnapshot>& snapshots);

}  // namespace nurv
