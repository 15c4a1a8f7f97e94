/*
 * Turns the local cache and cash data of one period into a report snapshot, aggregated by the
 * report worker. computeReportSnapshot numbers the request under its key, awaits the run and
 * closes the request whether the run succeeded or threw. The run captures the typed lists in at
 * most two attempts, accepting only a capture during which nothing it watches has changed. The
 * accepted lists become a flat request, which aggregateReportOnWorker sends to the worker and
 * reads back. The key and number travel through all the steps, so that a run overtaken by a newer
 * one under the same key ends instead of returning its result.
 */
#include "analytics/reports/report_snapshot_run.h"

#include "analytics/reports/report_request_keys.h"
#include "analytics/workers/analytics_log.h"
#include "cache/lists/cached_client_lists.h"
#include "cache/lists/cached_rental_lists.h"
#include "cache/lists/cached_repair_lists.h"
#include "cache/records/record_predicates.h"
#include "cash/shifts/history/cash_history_readers.h"
#include "core/base/errors.h"
#include "core/base/text.h"

#include <QElapsedTimer>

#include <exception>
#include <utility>

namespace nurv {

namespace {

constexpr std::size_t kReportClientLimit = 50000;

// The result of one pass over the sources; its lists may go into a request only when stable is
// true.
struct ReportCapture {
    ReportSourceLists lists;
    Money closingBalance;
    std::int64_t pendingOperations = 0;
    std::int64_t pendingPhotos = 0;
    bool stable = false;
};

// An open shift's expected cash is the drawer the cash section computes for
// it; the stored one is the opening amount until the shift closes.
void takeExpectedCashOfOpenShifts(std::vector<EmployeeShiftRecord>& shifts,
                                  const std::vector<EmployeeShiftRecord>& cashSectionShifts) {
    // Shifts are matched by trimmed local id. One without an id keeps its stored amount, since two
    // blank ids would otherwise count as the same shift.
    for (EmployeeShiftRecord& shift : shifts) {
        const std::string id = trimText(shift.local_shift_id.value_or(""));
        if (id.empty()) continue;
        for (const EmployeeShiftRecord& counted : cashSectionShifts) {
            if (trimText(counted.local_shift_id.value_or("")) != id) continue;
            // Only a shift the cash section still holds as active gives its figure away; a closed
            // one keeps what was stored at closing. The first match ends the search either way.
            if (isStatusActive(counted)) shift.cash_expected = counted.cash_expected;
            break;
        }
    }
}

QCoro::Task<ReportCapture> captureReportSources(AnalyticsFactsService* service, std::string key, std::int64_t number,
                                                ReportPeriod period, std::optional<RentalPoint> point,
                                                EntityQueryMemo* session, bool fetchServerDrawers) {
    const ReportSnapshotSources& sources = service->reportSources;
    EntityCacheStore& store = *sources.store;
    const Clock& clock = sources.clock != nullptr ? *sources.clock : Clock::system();
    // Called between the reads, so that an overtaken run gives up early instead of reading the
    // remaining lists.
    const auto check = [&] { ensureReportRequestCurrent(*service, key, number); };
    const EntityCacheListReader reader(store);

    // The starting generation is asked of the memo, while the closing one comes from the store
    // itself. Both counts must be taken before the first list is read, or a change made during
    // that read would go unnoticed. A counter that is not set counts as 0.
    const std::int64_t generationBefore = session->reportSourceGeneration();
    const std::int64_t outboxBefore = sources.countPendingOutboxEvents ? sources.countPendingOutboxEvents() : 0;
    const std::int64_t photosBefore = sources.countPendingClientPhotos ? sources.countPendingClientPhotos() : 0;
    check();
    ReportCapture capture;
    capture.lists.inventory = reader.listCachedBikes(point, session);
    check();
    capture.lists.clients = listCachedClientsHoldingLookup(store, clock, kReportClientLimit, *session);
    check();
    // The rentals and their items pass once, not kept by the pass.
    RentalsWithPointMap rentals = listCachedRentalsAndPointMap(reader, point, session);
    capture.lists.rentals = std::move(rentals.records);
    check();
    capture.lists.repairs = listCachedRepairs(reader, point, session);
    check();
    capture.lists.parts = reader.listCachedParts(point, session);
    capture.lists.employees = reader.listCachedEmployees(*session, point);
    // The records were moved out above, the map only now; the cash and shift reads below need it
    // to place their rows at points.
    const std::map<std::string, RentalPoint> pointMap = std::move(rentals.pointMap);
    check();

    ScopedCashDataOptions options;
    options.point = point;
    options.from = period.start;
    options.to = period.end;
    options.pointMap = pointMap;
    // Rejected state is not applied inside a capture: runReportSnapshot does that once, when
    // asked, before the first attempt.
    options.applyRejectedState = false;
    options.serverDrawer = fetchServerDrawers;
    QCoro::Task<CashListBundle> pointCashLoad = loadScopedCashData(sources.cash(), options);
    CashListBundle pointCash = co_await std::move(pointCashLoad);
    capture.lists.cashIncomes = std::move(pointCash.incomes);
    // Copied, not moved, because without a point the same expenses are used again as the list of
    // all points.
    capture.lists.pointCashExpenses = pointCash.expenses;
    capture.closingBalance = pointCash.drawer.current_amount;
    // With a point chosen, the first load holds only that point's cash, so the expenses of all
    // points need a second load without a point. It skips the drawer, as the closing balance is
    // already known.
    if (point) {
        ScopedCashDataOptions all;
        all.from = period.start;
        all.to = period.end;
        all.pointMap = pointMap;
        all.applyRejectedState = false;
        all.serverDrawer = false;
        all.withDrawer = false;
        QCoro::Task<CashListBundle> allCashLoad = loadScopedCashData(sources.cash(), all);
        const CashListBundle allCash = co_await std::move(allCashLoad);
        capture.lists.allCashExpenses = allCash.expenses;
    } else {
        capture.lists.allCashExpenses = std::move(pointCash.expenses);
    }
    capture.lists.shifts = listCachedShiftsForPeriod(store, point, pointMap, period.start, period.end);
    // Needs both shift lists: the period's shifts just read and those the first cash load
    // computed, which are still whole because only other lists of that bundle were moved away.
    takeExpectedCashOfOpenShifts(capture.lists.shifts, pointCash.shifts);
    // These second counts serve twice, as figures of the report and as the closing side of the
    // stability test.
    capture.pendingOperations = sources.countPendingOutboxEvents ? sources.countPendingOutboxEvents() : 0;
    capture.pendingPhotos = sources.countPendingClientPhotos ? sources.countPendingClientPhotos() : 0;
    const std::int64_t generationAfter = store.reportSourceGeneration();
    check();
    // All three pairs must agree. With 3 pending outbox events before and 4 after, the capture is
    // unstable even if the generation stayed the same, since the lists may mix two states.
    capture.stable = generationBefore == generationAfter && outboxBefore == capture.pendingOperations &&
                     photosBefore == capture.pendingPhotos;
    co_return capture;
}

QCoro::Task<ReportSnapshot> runReportSnapshot(AnalyticsFactsService* service, std::string key, std::int64_t number,
                                              ReportPeriod period, std::optional<RentalPoint> point,
                                              EntityQueryMemo* readSession, bool reconcileRejectedEntities,
                                              bool fetchServerDrawers) {
    const ReportSnapshotSources& sources = service->reportSources;
    // Runs before any memo of this run's own is made, so that the capture reads the cache as it
    // stands after the rejected state was applied.
    if (reconcileRejectedEntities) {
        if (sources.applyRejectedServerStateForScope) sources.applyRejectedServerStateForScope();
        ensureReportRequestCurrent(*service, key, number);
    }
    // Declared outside the loop because session points into it while a capture is awaited.
    std::optional<EntityQueryMemo> ownSession;
    std::optional<ReportCapture> stable;
    for (int attempt = 1; attempt <= 2 && !stable; ++attempt) {
        ensureReportRequestCurrent(*service, key, number);
        EntityQueryMemo* session = readSession;
        // The second attempt always gets a new memo, even when the caller gave one: the old memo
        // belongs to the state that has just proved unstable.
        if (session == nullptr || attempt == 2) {
            ownSession.emplace(*sources.store);
            session = &*ownSession;
        }
        QCoro::Task<ReportCapture> captureTask = captureReportSources(service, key, number, period, point, session,
                                                                      attempt == 1 ? fetchServerDrawers : false);
        ReportCapture capture = co_await std::move(captureTask);
        if (capture.stable)
            stable = std::move(capture);
        else if (attempt == 2)
            throw ReportSourceUnstable(key, 2);
    }
    const Clock& clock = sources.clock != nullptr ? *sources.clock : Clock::system();
    ReportSnapshotRequest request =
        buildReportSnapshotRequest(key, period.start, period.end, point, stable->lists, stable->closingBalance,
                                   stable->pendingOperations, stable->pendingPhotos, clock.now().toUtc().toIso8601());
    PersistentWorkerClient* worker = sources.worker;
    // The lambda refers to the request in this coroutine's frame, which stays alive across the
    // await, and moves it out, so it can be run only once.
    QCoro::Task<ReportSnapshot> aggregation = service->awaitAggregation(
        [&request, worker] { return aggregateReportOnWorker(std::move(request), worker); }, key);
    ReportSnapshot snapshot = co_await std::move(aggregation);
    // The wait for the worker may be long, so the number is compared once more before the snapshot
    // is handed over.
    if (service->latestReportRequest(key) != number) throw ReportRequestSuperseded(key);
    co_return snapshot;
}

}  // namespace

QCoro::Task<ReportSnapshot> computeReportSnapshot(AnalyticsFactsService* service, std::optional<Instant> from,
                                                  std::optional<Instant> to, std::optional<RentalPoint> point,
                                                  EntityQueryMemo* readSession, bool reconcileRejectedEntities,
                                                  bool fetchServerDrawers, std::optional<std::string> consumerKey) {
    const Clock& clock = service->reportSources.clock != nullptr ? *service->reportSources.clock : Clock::system();
    const ReportPeriod period = resolveReportPeriod(from, to, clock);
    const std::string key = reportRequestKey(consumerKey, period, point);
    // The period and key are resolved first; if that throws, no request has been begun and none
    // needs finishing.
    const std::int64_t number = service->beginReportRequest(key);
    std::exception_ptr failure;
    std::optional<ReportSnapshot> snapshot;
    try {
        // Checked inside the try, so that the request just begun is finished on this path too.
        if (readSession != nullptr && reconcileRejectedEntities)
            throw ArgumentError(
                "A caller-supplied projection must be created after reconciliation; pass "
                "reconcileRejectedEntities: false.");
        QCoro::Task<ReportSnapshot> run = runReportSnapshot(service, key, number, period, point, readSession,
                                                            reconcileRejectedEntities, fetchServerDrawers);
        snapshot = co_await std::move(run);
    } catch (...) {
        // The exception is kept rather than left to fly, so that finishReportRequest runs on
        // success and failure alike before it is rethrown.
        failure = std::current_exception();
    }
    service->finishReportRequest(key, number);
    if (failure) std::rethrow_exception(failure);
    co_return std::move(*snapshot);
}

QCoro::Task<ReportSnapshot> aggregateReportOnWorker(ReportSnapshotRequest request, PersistentWorkerClient* worker) {
    QElapsedTimer stopwatch;
    stopwatch.start();
    // The key and the row counts are read now, because the request is moved into the payload below
    // and its lists cannot be relied on afterwards.
    const std::string key = request.worker_key;
    const std::size_t clients = request.clients.size();
    const std::size_t rentals = request.rentals.size();
    const std::size_t repairs = request.repairs.size();
    // Counts the incomes and the expenses of all points; the list of the point's own expenses is
    // not added.
    const std::size_t cash = request.cash_incomes.size() + request.all_cash_expenses.size();
    PrimitivePayload payload{reportSnapshotRequestToMap(std::move(request))};
    QCoro::Task<PersistentWorkerOutcome> run =
        worker->runWorkerTask(key, std::move(payload), "report_snapshot_aggregate");
    const PersistentWorkerOutcome outcome = co_await std::move(run);
    // A completed outcome without a value is treated like one that did not complete.
    if (outcome.status != PersistentWorkerOutcomeStatus::completed || !outcome.value)
        throw ReportRequestSuperseded(key);
    ReportSnapshot snapshot = reportSnapshotFromMap(*outcome.value);
    logAnalyticsEvent("report clients=" + std::to_string(clients) + " rentals=" + std::to_string(rentals) +
                      " repairs=" + std::to_string(repairs) + " cash=" + std::to_string(cash) +
                      " elapsed_ms=" + std::to_string(stopwatch.elapsed()));
    co_return snapshot;
}

}  // namespace nurv
