#include "staff/payroll/payroll_section_load.h"

#include "cache/workspace/cash_history_load_more.h"
#include "core/base/errors.h"
#include "core/text/redaction.h"
#include "session/signin/session_calls.h"
#include "sync/pull/failure_text.h"

#include <exception>
#include <utility>

namespace nurv {

namespace {

// No stack trace is at hand here; the line keeps the layout of a
// failure entry (the text, then a line break).
void logPayrollFailure(PayrollSectionLoadShell* shell, const std::string& prefix, const std::exception_ptr& failure) {
    shell->appendDebugLog(redactSecretText(prefix + failureText(failure) + "\n"));
}

struct PayrollRefreshOutcome {
    std::exception_ptr failure;
};

QCoro::Task<PayrollRefreshOutcome> refreshOperationsOnce(PayrollSectionLoadShell* shell) {
    PayrollRefreshOutcome outcome;
    try {
        co_await shell->refreshPayrollOperations();
    } catch (...) {
        outcome.failure = std::current_exception();
    }
    co_return outcome;
}

template <typename T>
PayrollList<T> frozen(std::vector<T> rows) {
    return std::make_shared<const std::vector<T>>(std::move(rows));
}

}  // namespace

void PayrollSectionData::reset() {
    ++payrollGeneration;
    ++refreshGeneration;
    const PayrollSectionData empty;
    repairs = empty.repairs;
    parts = empty.parts;
    incomes = empty.incomes;
    expenses = empty.expenses;
    shifts = empty.shifts;
    bundleLoaded = false;
    loaded = false;
    failed = true;
    loading = false;
    message.clear();
}

void PayrollSectionData::markStale() {
    ++refreshGeneration;
    failed = true;
}

QCoro::Task<void> loadPayrollSectionDataBody(PayrollSectionLoadShell* shell, std::int64_t payrollGeneration,
                                             std::int64_t refreshGeneration) {
    const std::string login = shell->loginKey();
    if (login.empty() || !shell->mayViewPayroll()) co_return;
    shell->data().loading = true;
    shell->data().message.clear();
    shell->changed();
    std::string warning;
    // Stale when the data were reset or marked out of date, or another user
    // signed in meanwhile; only a refresh request clears the loading flag.
    const auto dropped = [&]() {
        PayrollSectionData& data = shell->data();
        const bool sameLogin = shell->loginKey() == login;
        if (data.payrollGeneration == payrollGeneration && data.refreshGeneration == refreshGeneration && sameLogin)
            return false;
        if (data.payrollGeneration == payrollGeneration && sameLogin) {
            data.loading = false;
            shell->changed();
        }
        return true;
    };
    std::exception_ptr failure;
    try {
        std::vector<RepairRecord> repairs;
        std::vector<PartStockRecord> parts;
        CashListBundle bundle;
        if (shell->nextBackend()) {
            shell->applyRejectedServerStateForScope();
            PayrollRefreshOutcome first = co_await refreshOperationsOnce(shell);
            std::exception_ptr refreshFailure = first.failure;
            if (refreshFailure && isUnauthorizedFailure(refreshFailure)) {
                co_await shell->refreshSessionShared();
                PayrollRefreshOutcome again = co_await refreshOperationsOnce(shell);
                refreshFailure = again.failure;
            }
            if (refreshFailure) {
                warning = kPayrollOperationsWarning;
                logPayrollFailure(shell, "payroll:operations_refresh skipped error=", refreshFailure);
            }
            std::optional<std::vector<RepairRecord>> repairsRead = co_await shell->listCachedRepairs();
            if (!repairsRead) co_return;
            repairs = std::move(*repairsRead);
            parts = shell->listCachedParts();
            std::optional<std::map<std::string, RentalPoint>> map;
            bool stopped = false;
            try {
                map = co_await shell->mapRentalsToPoints();
                stopped = !map;
            } catch (...) {
                if (warning.empty()) warning = kPayrollPointsWarning;
                logPayrollFailure(shell, "payroll:point_aliases skipped error=", std::current_exception());
            }
            if (stopped) co_return;
            const std::optional<CashListBundle> cash = co_await shell->loadScopedCashData(map);
            if (!cash) co_return;
            bundle = copyCashListBundleWithShifts(*cash, shell->listCachedShiftsForPeriod(map));
        } else if (shell->administratorWorkingAtOwnPoint()) {
            repairs = shell->listLegacyRepairsForPoint();
            parts = shell->listLegacyPartsCache();
            bundle = shell->legacyCashBundle();
        } else {
            repairs = shell->shellRepairs();
            parts = shell->shellParts();
            bundle = shell->legacyCashBundle();
        }
        if (dropped()) co_return;
        PayrollSectionData& data = shell->data();
        data.repairs = frozen(std::move(repairs));
        data.parts = frozen(std::move(parts));
        data.incomes = frozen(std::move(bundle.incomes));
        data.expenses = frozen(std::move(bundle.expenses));
        data.shifts = frozen(std::move(bundle.shifts));
        data.bundleLoaded = true;
        data.loaded = true;
        data.failed = false;
        data.loading = false;
        data.message = warning;
        shell->changed();
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    logPayrollFailure(shell, "payroll:load error=", failure);
    if (dropped()) co_return;
    PayrollSectionData& data = shell->data();
    data.loading = false;
    data.failed = true;
    data.message = kPayrollLoadFailed;
    shell->changed();
}

QCoro::Task<void> PayrollSectionLoader::loadPayrollSectionData(bool force) {
    if (inFlight_.inFlight()) {
        wantedAgain_ = true;
    } else {
        PayrollSectionData& data = shell_->data();
        if (!force && data.loaded && !data.failed) co_return;
    }
    auto start = [this] { return runLoads(); };
    co_await inFlight_.run(start);
}

QCoro::Task<void> PayrollSectionLoader::runLoads() {
    while (true) {
        wantedAgain_ = false;
        const std::int64_t payroll = shell_->data().payrollGeneration;
        const std::int64_t refresh = shell_->data().refreshGeneration;
        co_await loadPayrollSectionDataBody(shell_, payroll, refresh);
        if (!wantedAgain_ || !(stillWanted_ && stillWanted_())) break;
    }
}

}  // namespace nurv
