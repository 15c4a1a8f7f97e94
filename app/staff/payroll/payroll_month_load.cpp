/*
 * Loads the selected month's snapshot into the screen state and then starts the load of the
 * earlier months whose debts stand beside it. Both coroutines write through one state pointer and,
 * after an answer, compare the generation they began with to the current one, so a late answer
 * can't overwrite a newer selection. The debt load raises no generation of its own: it borrows the
 * month load's and starts only once that has succeeded.
 */
#include "staff/payroll/payroll_month_load.h"

#include "core/base/errors.h"

#include <exception>
#include <utility>

namespace nurv {

namespace {

// An absent screenShown counts as a shown screen. It is asked first, so the state is not read once
// the screen reports itself gone.
bool stale(const PayrollMonthLoad& load, long long generation) {
    return (load.screenShown && !load.screenShown()) || load.state->requestGeneration != generation;
}

void notify(const PayrollMonthLoad& load) {
    if (load.changed) load.changed();
}

}  // namespace

std::string selectedPayrollMonthKey(const PayrollScreenState& state) { return payrollMonthKey(state.month); }

QCoro::Task<void> loadPayrollMonth(PayrollMonthLoad load, bool allowCacheFallback) {
    if (!load.snapshotLoader) co_return;
    PayrollScreenState* state = load.state;
    const std::string month = selectedPayrollMonthKey(*state);
    // Taken before the first await: if a second load raises the counter from 4 to 5 meanwhile, the
    // load holding 4 stops at its next stale check.
    const long long generation = ++state->requestGeneration;
    if (!load.screenShown || load.screenShown()) {
        state->snapshotRefreshing = true;
        state->snapshotError.clear();
        notify(load);
    }
    std::exception_ptr failure;
    try {
        PayrollCalculationsSnapshot snapshot = co_await load.snapshotLoader(month, allowCacheFallback);
        if (stale(load, generation)) co_return;
        const std::vector<std::string> device =
            load.deviceEmployeeServerIds ? load.deviceEmployeeServerIds() : std::vector<std::string>{};
        // Runs before the snapshot is moved into the state, so a throw here is handled like a
        // failed request and the state keeps what it had.
        verifySnapshotCoversDeviceEmployees(snapshot, device);
        state->serverSnapshot = std::move(snapshot);
        state->snapshotRefreshing = false;
        state->snapshotError.clear();
        notify(load);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        if (stale(load, generation)) co_return;
        state->snapshotRefreshing = false;
        state->snapshotError = payrollSnapshotErrorText(failure);
        notify(load);
        co_return;
    }
    // The task is dropped, not awaited: this load ends while the debts are still being fetched,
    // and their failures go to earlierDebtsError.
    static_cast<void>(loadPreviousMonthsDebt(load, month, generation, allowCacheFallback));
}

QCoro::Task<void> loadPreviousMonthsDebt(PayrollMonthLoad load, std::string monthKey, long long generation,
                                         bool allowCacheFallback) {
    if (!load.snapshotLoader) co_return;
    PayrollScreenState* state = load.state;
    const std::vector<std::string> months = previousPayrollMonths(monthKey);
    if (months.empty()) {
        state->earlierDebtsMonthKey = monthKey;
        state->earlierSnapshots.clear();
        state->earlierDebtsLoading = false;
        state->earlierDebtsError.clear();
        notify(load);
        co_return;
    }
    state->earlierDebtsLoading = true;
    state->earlierDebtsError.clear();
    notify(load);
    std::vector<PayrollCalculationsSnapshot> answers;
    std::exception_ptr failure;
    try {
        // One month after another, all or none: the first failure leaves the loop and the answers
        // gathered so far are not shown.
        for (const std::string& month : months) {
            PayrollCalculationsSnapshot snapshot = co_await load.snapshotLoader(month, allowCacheFallback);
            if (stale(load, generation)) co_return;
            if (snapshot.payroll_period != month) throw FormatError("Сервер вернул расчёт зарплаты за другой месяц.");
            answers.push_back(std::move(snapshot));
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (stale(load, generation)) co_return;
    state->earlierDebtsMonthKey = monthKey;
    state->earlierDebtsLoading = false;
    if (failure) {
        state->earlierSnapshots.clear();
        state->earlierDebtsError = "Долг прошлых месяцев не загружен, суммы показаны только за выбранный месяц. " +
                                   payrollSnapshotErrorText(failure);
    } else {
        state->earlierSnapshots = std::move(answers);
        state->earlierDebtsError.clear();
    }
    notify(load);
}

}  // namespace nurv
