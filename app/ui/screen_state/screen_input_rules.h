#pragma once
// The decisions a screen that keeps state of its own takes when the shell
// rebuilds it with new inputs: shared lists compare by identity, texts and
// numbers by value, image lists by elements. Each function is one rule; the
// screen calls it in its update step and applies the answer.

#include "core/database/ui_preference_store.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace nurv {

// The shell's lists: shared and immutable, so that "changed" is "another
// list", even when the contents are equal.
template <typename T>
using SharedList = std::shared_ptr<const std::vector<T>>;

template <typename T>
bool listIdentityChanged(const SharedList<T>& before, const SharedList<T>& after) {
    return before.get() != after.get();
}
template <typename T>
bool listElementsChanged(const std::vector<T>& before, const std::vector<T>& after) {
    return before != after;
}

// The rental list's filters that the shell's requests touch.
struct RentalListFilters {
    std::string viewMode;
    std::string search;
    std::string statusKey;
    std::string dateFrom;
    std::string dateTo;
    std::string sortKey;
    bool sortAscending = true;
    double scheduleZoom = 1;
    bool switchedToActiveByShell = false;
};

struct RentalListRequests {
    long long lateCounter = 0;
    long long activeCounter = 0;
    std::string lateStatusKey;
};

// Applies the late-rentals request, then the active-rentals one, each when
// its counter changed and is above 0. True when the filters are to be
// saved (the active request saves them; the late one does not).
bool applyRentalListRequests(RentalListFilters& filters, const RentalListRequests& before,
                             const RentalListRequests& after);

// The six per-user values and, in memory only, the two date fields.
void saveRentalListFilters(UiPreferenceStore& store, const RentalListFilters& filters);

// The picker's text after the selected client changed: the new client's
// label; with no client any more, empty only when the text still shows the
// old client's label; none when the text stays.
std::optional<std::string> clientPickerTextAfterChange(const std::optional<std::string>& oldLabel,
                                                       const std::optional<std::string>& newLabel,
                                                       const std::string& currentText);

// The payroll screen loads the month again only with a loader now, and
// when it had none before or its employees or expense rows changed.
bool payrollMonthReloadNeeded(bool hadLoader, bool hasLoader, bool employeesChanged, bool expenseRowsChanged);

enum class ScheduleShiftsReaction { none, resetMonth, loadMonth };
// The work schedule: the loader gone resets once; a loader loads when it is
// new or the point text or the shifts changed.
ScheduleShiftsReaction scheduleShiftsReaction(bool hadLoader, bool hasLoader, bool pointTextChanged,
                                              bool shiftsChanged);

// The cash screen rewrites its date fields when a period value changed or
// its paging flag went from on to off.
bool cashPeriodFieldsNeedUpdate(bool periodChanged, bool pagingBefore, bool pagingAfter);

// The shop's sales history while loading one period.
struct ShopSalesHistoryState {
    bool loading = false;
    bool loaded = false;
    std::string errorText;
};
enum class ShopSalesHistoryOutcome { badPeriod, unsupportedBackend, success, failure };
// The state after a load that ended with `outcome` (`error` for a failure).
ShopSalesHistoryState shopSalesHistoryAfter(ShopSalesHistoryState state, ShopSalesHistoryOutcome outcome,
                                            const std::string& error = {});

}  // namespace nurv
