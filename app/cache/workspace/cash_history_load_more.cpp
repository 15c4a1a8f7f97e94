/*
 * Loads further pages of cash shifts and cash operations into the bundle the cash screen holds.
 * Both handlers go through one routine, which takes the cursor and flags to work on as member
 * pointers, and the read and merge steps as functions. The routine notes the list generation,
 * period and point before reading and applies the page only if all three still hold afterwards.
 * Rows are merged by key, so a page that overlaps the loaded rows adds no duplicates.
 */
#include "cache/workspace/cash_history_load_more.h"

#include "cache/lists/cash_totals.h"
#include "cache/workspace/merge_by_key.h"
#include "core/base/exception_text.h"
#include "core/base/text.h"
#include "core/errors/state_refusal_text.h"

#include <exception>
#include <set>
#include <utility>

namespace nurv {

namespace {

std::string cashHistoryLoadMoreTrimmedOr(const std::optional<std::string>& text) {
    return text ? trimText(*text) : std::string();
}

// A blank local reference counts as none, and the row is then known by its id, such as legacy:42.
// The prefix keeps such a key apart from a local reference that is just 42.
std::string cashOperationKey(const std::optional<std::string>& localRef, std::int64_t id) {
    std::string local = cashHistoryLoadMoreTrimmedOr(localRef);
    return local.empty() ? "legacy:" + std::to_string(id) : local;
}

// The rows of `loaded`, then those of `added` whose key was not seen.
template <typename Record, typename KeyOf>
std::vector<Record> appendUnseen(const std::vector<Record>& loaded, const std::vector<Record>& added, KeyOf keyOf) {
    std::vector<Record> merged;
    std::set<std::string> seen;
    for (const std::vector<Record>* part : {&loaded, &added}) {
        for (const Record& record : *part) {
            // The insert succeeds only for a key not met before, so the first row with a key wins
            // and order is kept: loaded a, b and added b, c give a, b, c. Repeats within the
            // loaded rows are dropped too.
            if (seen.insert(keyOf(record)).second) merged.push_back(record);
        }
    }
    return merged;
}

// Filled by position in the handlers below, so the order of these fields matters.
struct CashHistoryTexts {
    const char* alreadyComplete;
    const char* nextPage;
    const char* complete;
    const char* failurePrefix;
};

// Reads the next page of one cash history and merges it into the bundle;
// `mergePage` answers false when there is no bundle to merge into.
template <typename Page, typename ReadPage, typename MergePage>
void loadMoreCashHistory(CashHistoryShell& shell, CashPageCursor CashHistoryState::*cursor,
                         bool CashHistoryState::*more, bool CashHistoryState::*loading, const CashHistoryTexts& texts,
                         ReadPage readPage, MergePage mergePage) {
    CashHistoryState& state = shell.cashHistory();
    // A second request during a running load, or one after the last page, ends here without a
    // notice.
    if (!shell.usesNextBackend() || state.*loading || !(state.*more)) return;
    // More rows were announced but there is no position to continue from. The flag is cleared, so
    // the notice appears once and later requests stop at the check above.
    if (!(state.*cursor)) {
        state.*more = false;
        shell.showStatusNotice(texts.alreadyComplete);
        return;
    }
    // Taken before the read, because generation, period and point may change while it runs; the
    // page belongs to the values noted here.
    const std::int64_t generation = state.cashListGeneration;
    const std::optional<RentalPoint> point = shell.scopedPointOfWorkspace();
    const std::string pointKey = nameOrCodeOfPoint(point);
    const std::string periodKey = historyPeriodKey(state.periodStart, state.periodEnd);
    // The open check comes first, so the state of a closed shell is not consulted.
    const auto current = [&] {
        return shell.isShellOpen() && cashPageStillCurrent(shell, generation, periodKey, pointKey);
    };
    state.*loading = true;
    std::exception_ptr failure;
    try {
        const Page page = readPage(state, point, state.*cursor);
        if (current()) {
            CashHistoryState& now = shell.cashHistory();
            // Cursor and flag move only after a successful merge. Without a bundle they stay as
            // they were, no notice is shown, and the loading flag is released at the end.
            if (mergePage(now, page)) {
                now.*cursor = page.nextCursor;
                now.*more = page.hasMore;
                // Released before the notice, so the list is already idle when the notice is
                // shown.
                now.*loading = false;
                shell.showStatusNotice(page.hasMore ? texts.nextPage : texts.complete);
            }
        }
    } catch (...) {
        // Kept for after the block, where it becomes a notice. If the read or the merge threw, the
        // cursor has not moved and the same page can be asked for again.
        failure = std::current_exception();
    }
    // A failure of an outdated read is dropped silently, just as its page would be.
    if (failure && current())
        shell.showStatusNotice(texts.failurePrefix +
                               personRefusalShown(failure, "history:more cash", debugLogOf(shell)));
    // A reload of the cash lists holds the flag itself and releases it.
    if (current() && shell.cashHistory().*loading) shell.cashHistory().*loading = false;
}

}  // namespace

// With both bounds open the key is *|*, so an unbounded period compares equal to itself and
// differs from one with either bound set.
std::string historyPeriodKey(const std::optional<Instant>& start, const std::optional<Instant>& end) {
    return (start ? start->toIso8601() : std::string("*")) + "|" + (end ? end->toIso8601() : std::string("*"));
}

// The generation catches a reload that kept the same period and point; the two keys catch a change
// of period or point even while the generation is still the same.
bool cashPageStillCurrent(CashHistoryShell& shell, std::int64_t generation, const std::string& periodKey,
                          const std::string& pointKey) {
    const CashHistoryState& state = shell.cashHistory();
    return state.cashListGeneration == generation &&
           historyPeriodKey(state.periodStart, state.periodEnd) == periodKey &&
           nameOrCodeOfPoint(shell.scopedPointOfWorkspace()) == pointKey;
}

// With a local id the other fields play no part, so a shift whose start time or point name changed
// is still the same row. Without one, id 7 at point A with no employee gives 7|A|0| followed by
// the date, a bar and the start time, if any.
std::string cashShiftHistoryKey(const EmployeeShiftRecord& shift) {
    std::string local = cashHistoryLoadMoreTrimmedOr(shift.local_shift_id);
    if (!local.empty()) return local;
    return std::to_string(shift.id) + "|" + shift.point_name + "|" + std::to_string(shift.employee_id.value_or(0)) +
           "|" + shift.date + "|" + shift.started_at.value_or("");
}

// Keeps the page's order and passes over expense rows; the expenses are picked out the same way
// below.
std::vector<CashIncomeRecord> pageIncomes(const CashOperationPage& page) {
    std::vector<CashIncomeRecord> incomes;
    for (const CashHistoryItem& item : page.items) {
        if (item.income) incomes.push_back(*item.income);
    }
    return incomes;
}

std::vector<CashOperationRecord> pageExpenses(const CashOperationPage& page) {
    std::vector<CashOperationRecord> expenses;
    for (const CashHistoryItem& item : page.items) {
        if (item.expense) expenses.push_back(*item.expense);
    }
    return expenses;
}

// Incomes and expenses are matched separately, so an income and an expense that both have id 5 and
// no local reference do not hide each other. Starting from a copy keeps the bundle's other fields.
CashListBundle mergeCashOperationPage(const CashListBundle& bundle, const CashOperationPage& page) {
    CashListBundle merged = bundle;
    merged.incomes = appendUnseen(bundle.incomes, pageIncomes(page), [](const CashIncomeRecord& income) {
        return cashOperationKey(income.local_income_id, income.id);
    });
    merged.expenses = appendUnseen(bundle.expenses, pageExpenses(page), [](const CashOperationRecord& expense) {
        return cashOperationKey(expense.local_expense_id, expense.id);
    });
    // Computed from the merged lists, not added up from the page, so a row dropped as a duplicate
    // is not counted twice. The categories below are taken from these totals and must follow them.
    const CashTotals totals = computeCashTotals(merged.expenses, merged.incomes);
    merged.expense_categories = numberedExpenseCategories(totals.business_expenses);
    setCashBundleTotals(merged, totals);
    return merged;
}

CashListBundle copyCashListBundleWithShifts(const CashListBundle& bundle, std::vector<EmployeeShiftRecord> shifts) {
    CashListBundle copy = bundle;
    copy.shifts = std::move(shifts);
    return copy;
}

// Shifts are merged by their history key, and the rest of the bundle, totals included, is carried
// over unchanged.
void loadMoreCashShifts(CashHistoryShell& shell) {
    loadMoreCashHistory<CashShiftPage>(
        shell, &CashHistoryState::shiftCursor, &CashHistoryState::hasMoreShifts, &CashHistoryState::loadingShifts,
        {"История кассовых смен уже загружена полностью", "Загружена следующая страница кассовых смен",
         "История кассовых смен загружена полностью", "Не удалось догрузить смены: "},
        [&](const CashHistoryState& state, const std::optional<RentalPoint>& point, const CashPageCursor& cursor) {
            return shell.fetchCashShiftHistoryPage(state.periodStart, state.periodEnd, point, state.cashPointMap,
                                                   cursor);
        },
        [](CashHistoryState& state, const CashShiftPage& page) {
            // The bundle may be absent when the page arrives; answering false leaves the cursor
            // where it was, so these rows are not skipped by a later load.
            if (!state.bundle) return false;
            state.bundle = copyCashListBundleWithShifts(
                *state.bundle, mergeByKey(state.bundle->shifts, page.items, cashShiftHistoryKey));
            return true;
        });
}

// Unlike the shifts, one page here can extend two lists, the incomes and the expenses, which share
// a single cursor and a single pair of flags.
void loadMoreCashOperations(CashHistoryShell& shell) {
    loadMoreCashHistory<CashOperationPage>(
        shell, &CashHistoryState::operationCursor, &CashHistoryState::hasMoreOperations,
        &CashHistoryState::loadingOperations,
        {"История кассовых операций уже загружена полностью", "Загружена следующая страница кассовых операций",
         "История кассовых операций загружена полностью", "Не удалось догрузить операции кассы: "},
        [&](const CashHistoryState& state, const std::optional<RentalPoint>& point, const CashPageCursor& cursor) {
            return shell.loadCashOperationHistoryPage(state.periodStart, state.periodEnd, point, state.cashPointMap,
                                                      cursor);
        },
        [](CashHistoryState& state, const CashOperationPage& page) {
            if (!state.bundle) return false;
            state.bundle = mergeCashOperationPage(*state.bundle, page);
            return true;
        });
}

}  // namespace nurv
