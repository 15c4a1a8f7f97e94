#pragma once
// The cash screen and its journals without their widgets: the screen's
// filters and stored preferences, the row tests, the choice options, the
// totals and header line, the journal rows with their sort, and the row
// menus by row kind and rights with the action each entry runs.

#include "cache/lists/cash_list_records.h"
#include "core/base/clock.h"
#include "core/base/instant.h"
#include "core/search/search_query_matcher.h"
#include "core/text/money.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <unordered_map>
#include <utility>
#include <vector>

namespace nurv {

class UiPreferenceStore;

// --- the screen's state and stored filters ---

struct CashScreenFilters {
    std::string searchText;
    std::string paymentFilter;
    std::string employeeFilter;
    std::string dateFromText;
    std::string dateToText;
    std::string sortKey = "date";
    bool sortAscending = false;
    bool showShifts = false;
};

// The per-user names (stored under "user.<id>." + name) and the two
// transient date names.
inline constexpr const char* kCashSearchPreference = "cash.search";
inline constexpr const char* kCashPaymentPreference = "cash.payment";
inline constexpr const char* kCashEmployeePreference = "cash.employee";
inline constexpr const char* kCashSortKeyPreference = "cash.sort.key";
inline constexpr const char* kCashSortAscPreference = "cash.sort.asc";
inline constexpr const char* kCashShowShiftsPreference = "cash.show_shifts";
inline constexpr const char* kCashDateFromFilter = "cash.date.from";
inline constexpr const char* kCashDateToFilter = "cash.date.to";
std::vector<std::string> cashScreenPreferenceNames();

// The stored values over the current filters (restoreCashScreenFilters).
CashScreenFilters restoreCashScreenFilters(const UiPreferenceStore& store, CashScreenFilters current);
// Writes the changed per-user values and the transient date texts
// (saveCashScreenFilters); without a bound user nothing is written.
void saveCashScreenFilters(UiPreferenceStore& store, const CashScreenFilters& filters);

// A column title's click: the same key flips the direction, another key
// sorts descending by it.
void applyCashSortClick(std::string& sortKey, bool& ascending, const std::string& key);

// The date fields as applied: both parsed, swapped (texts and dates) when
// from lies after to.
struct CashDateBounds {
    std::optional<Instant> from;
    std::optional<Instant> to;
};
CashDateBounds parseCashDateBounds(const CashScreenFilters& filters, const Clock& clock);
CashDateBounds applyCashDateFilters(CashScreenFilters& filters, const Clock& clock);
// The texts of the date fields for the shell's requested period (empty
// when neither bound is set; a missing bound is today).
std::pair<std::string, std::string> cashDateFieldTexts(const std::optional<Instant>& from,
                                                       const std::optional<Instant>& to, const Clock& clock);
// Whether the date texts, applied, ask for another period than the shell's
// `from` and `to` (compared by day). A bound the shell left open shows as
// today in its field yet names no bound: texts that differ from the filled
// ones only there ask for nothing new.
bool cashDatesAskAnotherPeriod(const CashScreenFilters& filters, const std::optional<Instant>& from,
                               const std::optional<Instant>& to, const Clock& clock);

// --- row tests ---

// The expense row's person: the employee's name by id, else (without an
// id) the row's actor, else "Сотрудник #" + id.
using CashEmployeeNames = std::vector<std::pair<std::int64_t, std::string>>;
std::string cashExpenseEmployeeLabel(const CashOperationRecord& row, const CashEmployeeNames& employees);
// The common test of an income or expense row, one row at a time: the
// payment and employee filters against the trimmed values, the search over
// date, category label, whole amount, payment, point, person, comment and
// local state, then the date bounds. The screen filters its prepared rows
// by the same rule (prepareCashScreenRows); the tests compare the two.
bool cashRowMatchesFilters(const CashScreenFilters& filters, const CashDateBounds& bounds, const Clock& clock,
                           const std::string& date, const std::string& category, Money amount,
                           const std::string& paymentType, const std::string& pointName, const std::string& person,
                           const std::string& comment, const std::string& localState);

// --- what one build of the screen shows ---

struct CashScreenInputs {
    const CashListBundle* data = nullptr;  // none: nothing loaded
    CashEmployeeNames employees;
    bool operationsHaveMore = false;
    bool operationsLoadingMore = false;
    bool periodLoading = false;
    bool shiftsHaveMore = false;
    bool shiftsLoadingMore = false;
    bool busy = false;
    Money drawerCash;
};

// The rows of a bundle prepared once (prepareCashScreenRows), so that a
// filter, a sort or a new search reads plain values: the sums in kopecks,
// the row times and days, the trimmed payment and person; the search texts
// and the lowered sort texts are made when first asked for.
using CashLocalDay = std::tuple<int, int, int>;

struct CashPreparedRow {
    std::int64_t kopecks = 0;
    std::int64_t timeKey = 0;
    std::optional<CashLocalDay> day;  // none: the date is no date
    std::string payment;              // trimmed
    std::string person;               // as shown (the expense's employee label)
    std::string personKey;            // trimmed
    bool counted = false;             // an income that is no deposit, an ordinary expense
    bool encashment = false;
};

struct CashPreparedShift {
    std::optional<CashLocalDay> day;
    std::string employee;  // trimmed
};

struct CashPreparedRows {
    const CashListBundle* data = nullptr;
    CashEmployeeNames employees;
    CashLocalDay preparedOn{};
    std::vector<CashPreparedRow> incomes;
    std::vector<CashPreparedRow> expenses;
    std::vector<CashPreparedShift> shifts;
    std::vector<std::string> paymentOptions;
    std::vector<std::string> operationPeople;
    std::vector<std::string> shiftPeople;
    // Made on first use; shared with the memo below rather than copied.
    std::vector<std::shared_ptr<const PreparedSearchText>> incomeSearch;
    std::vector<std::shared_ptr<const PreparedSearchText>> expenseSearch;
    std::vector<std::shared_ptr<const PreparedSearchText>> shiftSearch;
    // Lowered category, payment and point texts by sort key.
    std::array<std::vector<std::string>, 3> incomeSortTexts;
    std::array<std::vector<std::string>, 3> expenseSortTexts;
    // The search texts by their fields, of these rows and of the rows
    // prepared before: a bundle that comes again mostly holds the same rows.
    std::unordered_map<std::string, std::shared_ptr<const PreparedSearchText>> searchMemo;
    std::unordered_map<std::string, std::shared_ptr<const PreparedSearchText>> earlierSearchMemo;
};

// `earlier` (the rows prepared before, may be null) lends its search texts.
CashPreparedRows prepareCashScreenRows(const CashListBundle* data, const CashEmployeeNames& employees,
                                       const Clock& clock, CashPreparedRows* earlier = nullptr);
// True while the rows still answer for the data, the names and today.
bool cashPreparedRowsCurrent(const CashPreparedRows& rows, const CashListBundle* data,
                             const CashEmployeeNames& employees, const Clock& clock);

struct CashScreenView {
    // The shown rows of the inputs' data, in the data's order.
    std::vector<const CashIncomeRecord*> incomes;      // filtered
    std::vector<const CashOperationRecord*> expenses;  // filtered ordinary expenses
    std::vector<const CashOperationRecord*> encashments;
    std::vector<const EmployeeShiftRecord*> shifts;  // filtered
    std::vector<std::string> paymentOptions;
    std::vector<std::string> employeeOptions;
    // Sums in kopecks of what is shown (deposits received are not summed).
    std::int64_t incomeKopecks = 0;
    std::int64_t expenseKopecks = 0;
    std::int64_t encashmentKopecks = 0;
    std::int64_t netKopecks = 0;
    bool partial = false;
    bool filtered = false;
    std::string headerLine;
    // The paging frame's inputs.
    bool canLoadMore = false;
    bool loadingMore = false;
    std::size_t resetKey = 0;
};

// Builds the view; a payment or employee filter not among its options is
// reset in `filters` (not saved). `rows` must be prepared from the inputs'
// data and names.
CashScreenView buildCashScreenView(const CashScreenInputs& inputs, CashPreparedRows& rows, CashScreenFilters& filters,
                                   const Clock& clock);
CashScreenView buildCashScreenView(const CashScreenInputs& inputs, CashScreenFilters& filters, const Clock& clock);

// The tile captions in order: income, expenses, encashment, net, cash.
std::vector<std::string> cashTileCaptions(bool partial);
// Columns of the tiles' grid for the available width.
int cashTileColumns(int width);

// --- journals ---

struct CashJournalRow {
    std::optional<std::string> occurredAt;
    std::string modifiedByName;
    std::string correctionNote;
    std::int64_t id = 0;
    std::string date;
    std::string category;
    Money amount;
    std::string paymentType;
    std::string pointName;
    std::string person;
    std::string comment;
    std::string localState;
    std::optional<CashIncomeRecord> income;
    std::optional<CashOperationRecord> expense;
};

CashJournalRow cashJournalRowOf(const CashIncomeRecord& income);
CashJournalRow cashJournalRowOf(const CashOperationRecord& expense, const CashEmployeeNames& employees);

std::vector<CashJournalRow> buildCashJournalRows(const std::vector<CashIncomeRecord>& incomes,
                                                 const std::vector<CashOperationRecord>& expenses,
                                                 const CashEmployeeNames& employees, const std::string& sortKey,
                                                 bool ascending);
// Strict order of the sort key, ascending.
bool compareCashJournalRows(const CashJournalRow& a, const CashJournalRow& b, const std::string& sortKey);

// The view's incomes and expenses in the journal's order of the sort key
// (stable; descending reverses the comparison, not the result).
void sortCashIncomeRows(CashPreparedRows& rows, std::vector<const CashIncomeRecord*>& shown, const std::string& sortKey,
                        bool ascending);
void sortCashExpenseRows(CashPreparedRows& rows, std::vector<const CashOperationRecord*>& shown,
                         const std::string& sortKey, bool ascending);

// "Иванов И." forms compared without case, "ё" and punctuation.
bool isSamePersonName(const std::string& person, const std::string& modifiedBy);

// The cells' texts of an operation row.
struct CashJournalCells {
    std::string dayTitle;
    std::string timeSubtitle;
    std::string categoryTitle;
    std::string categorySubtitle;
    std::string categoryHint;
    std::string amount;
    std::string pointTitle;
    std::string pointSubtitle;
    std::string pointHint;
};
CashJournalCells cashJournalCells(const CashJournalRow& row);

// The rows of a journal table whose category words its «Категория» column
// is measured by: the first ones, those it opens on, not every row.
inline constexpr int kCashCategorySampleRows = 100;
// The words of the category titles of those rows, each once: a word of a
// title of several with the blank and the ellipsis that follow it on a cut
// line (the elision keeps the blank before its ellipsis).
std::set<std::string> cashCategorySampleWords(int count, const std::function<std::string(int)>& categoryTitleOf);

// Rights of the tables and which row actions the screen has.
struct CashJournalRights {
    bool operator==(const CashJournalRights&) const = default;
    bool canEditRows = false;
    bool canDeleteIncome = false;
    bool canDeleteExpenses = false;
    bool isSuperAdmin = false;
    bool canCorrectAdvance = false;
    bool adminOnNext = false;
    bool superAdminOnNext = false;
    bool hasOpenIncome = false;
    bool hasEditExpense = false;
};

enum class CashJournalIcon { edit, openInNew, payments, priceChange, cancel, remove, history, refresh };

struct CashJournalMenuEntry {
    std::string id;  // "open", "delete", "cancel_owned", "history", "refresh"
    std::string label;
    CashJournalIcon icon = CashJournalIcon::edit;
};

std::vector<CashJournalMenuEntry> cashJournalMenu(const CashJournalRow& row, bool incomeTable,
                                                  const CashJournalRights& rights);

enum class CashJournalOutcome {
    nothing,
    openIncome,
    editExpense,
    correctExpense,
    deleteIncome,
    deleteExpense,
    history,
    refresh
};
CashJournalOutcome handleCashJournalAction(const std::string& id, const CashJournalRow& row, bool incomeTable,
                                           const CashJournalRights& rights);

// The local change history of a row: title, record id.
std::pair<std::string, std::string> cashRowHistoryTarget(const CashJournalRow& row);

// A table's height: 40 of header and 58 a row for at most 8 rows; 120 empty.
int cashOperationsTableHeight(std::size_t rows);

struct CashShiftCells {
    bool active = false;
    std::string title;
    std::string subtitle;
    std::string cashTitle;
    std::string cashSubtitle;
    std::string status;
    bool accent = false;
};
CashShiftCells cashShiftCells(const EmployeeShiftRecord& shift);

}  // namespace nurv
