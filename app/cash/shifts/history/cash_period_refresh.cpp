/*
 * Applies a chosen period to the cash screen and drops results that a later request has overtaken.
 * A call takes a new generation number, records the requested dates and loading flags, then awaits
 * the bundle; afterwards the generation and the shell's open state decide whether the history may
 * be written. Applied dates move on success, or at once on the legacy backend, so a failure can
 * return the screen to them.
 */
#include "cash/shifts/history/cash_period_refresh.h"

#include "core/base/exception_text.h"
#include "core/errors/failure_log_text.h"
#include "core/errors/state_refusal_text.h"

#include <exception>
#include <utility>

namespace nurv {

// Clears the time fields of the local time, so 18:40:12 becomes 00:00 of the same day. If those
// fields give no instant, the local time is returned uncut.
Instant cashPeriodDay(const Instant& at) {
    CalendarFields fields = at.toLocal().fields();
    fields.hour = 0;
    fields.minute = 0;
    fields.second = 0;
    fields.microsecond = 0;
    return Instant::fromLocalFields(fields).value_or(at.toLocal());
}

QCoro::Task<void> refreshCashScreenPeriod(std::shared_ptr<CashPeriodShell> shell, std::optional<Instant> from,
                                          std::optional<Instant> to) {
    if (from) from = cashPeriodDay(*from);
    if (to) to = cashPeriodDay(*to);
    // Swapped before anything is stored, so the state, the load and the applied dates all see the
    // same order.
    if (from && to && *from > *to) std::swap(from, to);
    // The coroutine holds the shared pointer in its frame, which keeps this raw pointer valid
    // across the await.
    CashPeriodShell* owner = shell.get();
    // A request numbered 5 finds itself stale once another has raised the counter to 6. The legacy
    // path raises it too, and so overtakes a load still running.
    const std::int64_t generation = ++owner->cashHistory().cashPeriodGeneration;
    const bool next = owner->usesNextBackend();
    owner->applyChange([owner, from, to, next] {
        CashHistoryState& cash = owner->cashHistory();
        cash.periodStart = from;
        cash.periodEnd = to;
        cash.loadingPeriod = next;
        cash.loadingOperations = next;
        cash.loadingShifts = next;
        // With no load to wait for, the period counts as applied at once; the flags above are then
        // false, which also clears those of an overtaken load.
        if (!next) {
            cash.appliedStart = from;
            cash.appliedEnd = to;
        }
    });
    if (!next) co_return;
    std::exception_ptr failure;
    std::shared_ptr<CashPeriodBundle> loaded;
    std::map<std::string, RentalPoint> pointMap;
    try {
        const std::optional<RentalPoint> point = owner->scopedPointOfWorkspace();
        pointMap = owner->cashHistory().cashPointMap;
        // A map already held is reused; one derived here reaches the state only if the load
        // succeeds.
        if (pointMap.empty()) pointMap = owner->mapRentalsToPoints();
        const std::optional<std::int64_t> employeeId = owner->employeeIdOfAdministrator();
        CashPeriodBundle bundle = co_await owner->loadCashPeriod(employeeId, from, to, point, pointMap);
        // Shared, because a std::function must be copyable: the callback can hold the bundle
        // without copying it and still move its data out.
        loaded = std::make_shared<CashPeriodBundle>(std::move(bundle));
    } catch (...) {
        // Also catches failures of the point, map and employee lookups, so the loading flags are
        // lowered for them as well.
        failure = std::current_exception();
    }
    const bool current = owner->isShellOpen() && owner->cashHistory().cashPeriodGeneration == generation;
    if (failure) {
        const std::string text = personRefusalShown(failure, {}, nullptr);
        if (current) {
            owner->applyChange([owner] {
                CashHistoryState& cash = owner->cashHistory();
                // Puts back the last applied period, whose rows are still in the state. An
                // overtaken request skips this, since the dates and flags now belong to the newer
                // one.
                cash.periodStart = cash.appliedStart;
                cash.periodEnd = cash.appliedEnd;
                cash.loadingPeriod = false;
                cash.loadingOperations = false;
                cash.loadingShifts = false;
            });
            owner->showStatusNotice(kCashPeriodFailedPrefix + text);
        }
        // Logged even when the request is stale or the shell is closed.
        owner->appendDebugLog(kCashPeriodSkippedLog + failureLogText(failure));
        co_return;
    }
    if (!current) co_return;
    auto map = std::make_shared<std::map<std::string, RentalPoint>>(std::move(pointMap));
    owner->applyChange([owner, loaded, map, from, to] {
        CashHistoryState& cash = owner->cashHistory();
        cash.cashPointMap = std::move(*map);
        cash.periodStart = from;
        cash.periodEnd = to;
        cash.appliedStart = from;
        cash.appliedEnd = to;
        cash.bundle = std::move(loaded->data);
        cash.operationCursor = loaded->operations.nextCursor;
        cash.hasMoreOperations = loaded->operations.hasMore;
        cash.shiftCursor = loaded->shifts.nextCursor;
        cash.hasMoreShifts = loaded->shifts.hasMore;
        cash.loadingPeriod = false;
        cash.loadingOperations = false;
        cash.loadingShifts = false;
    });
    const CashHistoryState& cash = owner->cashHistory();
    // Both lists must be complete for the messages below, and a period with just one bound still
    // counts as chosen.
    if (cash.hasMoreOperations || cash.hasMoreShifts)
        owner->showStatusNotice(kCashPeriodMorePages);
    else if (!from && !to)
        owner->showStatusNotice(kCashPeriodWholeHistory);
    else
        owner->showStatusNotice(kCashPeriodWholePeriod);
}

}  // namespace nurv
