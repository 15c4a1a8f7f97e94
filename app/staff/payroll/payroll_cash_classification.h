#pragma once
// What the payroll counts of the cash register's rows: which income rows are
// the same row, which are used-bike, new-bike or part sales, which expense
// rows belong to an employee, which of them are salary payouts and which
// advances, and how repeated expense rows are counted once.

#include "cache/records/employee_record.h"
#include "cache/records/expense_record.h"
#include "cache/records/income_record.h"
#include "core/text/money.h"
#include "staff/payroll/payroll_month_window.h"

#include <map>
#include <string>
#include <unordered_map>
#include <vector>

namespace nurv {

// The lower-case keys of the part catalogue that an income text may hold,
// with the matches already answered (row id, "|" and the text).
struct PayrollIncomeMatching {
    std::vector<std::string> partKeys;
    // The keys by their first three bytes, so one pass over a text finds
    // every key it holds.
    std::unordered_map<std::string, std::vector<std::string>> keysByPrefix;
    std::unordered_map<std::string, bool> matchCache;
    // The same answers by the text alone, which is all they depend on.
    std::unordered_map<std::string, bool> textMatches;

    void setPartKeys(std::vector<std::string> keys);
};

// The answers one computation asks many times over few distinct texts: the
// day of a date text, the word tests of a category or comment. Lives as
// long as one computation.
class PayrollTextMemo {
public:
    explicit PayrollTextMemo(const Clock& clock) : clock_(clock) {}
    const Clock& clock() const { return clock_; }
    std::optional<QDate> day(const std::string& text);
    bool salaryPayout(const CashOperationRecord& row);
    bool advanceCategory(const std::string& category);
    // Used-bike, new-bike and part-sale words of an income row's text.
    struct IncomeWords {
        bool usedBike = false;
        bool newBike = false;
        bool partWords = false;
        std::string text;  // payrollIncomeText
    };
    const IncomeWords& incomeWords(const CashIncomeRecord& row);

private:
    const Clock& clock_;
    std::unordered_map<std::string, std::optional<QDate>> days_;
    std::unordered_map<std::string, bool> salaryCategories_;
    std::unordered_map<std::string, bool> payoutComments_;
    std::unordered_map<std::string, bool> advanceCategories_;
    std::unordered_map<std::string, IncomeWords> incomeWords_;
};

// One row per local id, else per record id; rows without either are all
// kept. A repeated row replaces the kept one only when the kept one is
// still local and the new one is not.
std::vector<CashIncomeRecord> dedupeIncomeRows(const std::vector<CashIncomeRecord>& rows);
// The same as the kept rows' places in `rows`.
std::vector<std::size_t> dedupedIncomeIndexes(const std::vector<CashIncomeRecord>& rows);

// The category, a blank and the comment, trimmed and lower-cased.
std::string payrollIncomeText(const CashIncomeRecord& row);
bool isUsedBikeSaleIncome(const CashIncomeRecord& row);
bool isNewBikeSaleIncome(const CashIncomeRecord& row);
bool isBikeSaleIncome(const CashIncomeRecord& row);
bool isPartSaleIncome(const CashIncomeRecord& row, PayrollIncomeMatching& matching);
bool incomeMatchesPartCatalogue(const CashIncomeRecord& row, PayrollIncomeMatching& matching);
// The same for a row whose payrollIncomeText is known.
bool incomeTextMatchesPartCatalogue(const CashIncomeRecord& row, const std::string& text,
                                    PayrollIncomeMatching& matching);

// The row has a shift: its shift_id, trimmed, is not empty.
bool expenseHasShift(const CashOperationRecord& row);
// The employee id and name by which the row is given to an employee: the
// shift's employee for a row without an employee id bound to a named shift
// employee, else the row's own employee id and author.
struct PayrollRecordOwner {
    std::optional<std::int64_t> employeeId;
    std::string name;
};
PayrollRecordOwner expenseOwner(const CashOperationRecord& row);
bool expenseBelongsToEmployee(const CashOperationRecord& row, const EmployeeRecord& employee);
// The row's entity type is salary_payout, payroll_payout or salary_payment.
bool isSalaryPayoutOperation(const CashOperationRecord& row);
bool isSalaryPayoutExpense(const CashOperationRecord& row);
std::string payrollExpenseGroupKey(const CashOperationRecord& row, const std::string& dateText, const Clock& clock);

// Salary already paid and advances taken in the month: the rows given are
// all the expense rows (each test of ownership is made here).
Money paidOutInMonth(const EmployeeRecord& employee, const std::vector<CashOperationRecord>& rows,
                     const PayrollMonthWindow& window, const Clock& clock);
Money advancesInMonth(const EmployeeRecord& employee, const std::vector<CashOperationRecord>& rows,
                      const PayrollMonthWindow& window, const Clock& clock);
// The same over rows already known to belong to the employee, in input order.
Money paidOutOfOwnRows(const std::vector<const CashOperationRecord*>& own, const PayrollMonthWindow& window,
                       PayrollTextMemo& memo);
Money advancesOfOwnRows(const std::vector<const CashOperationRecord*>& own, const PayrollMonthWindow& window,
                        PayrollTextMemo& memo);

}  // namespace nurv
