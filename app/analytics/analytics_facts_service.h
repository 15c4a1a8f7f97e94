#pragma once
// The analytics service of the shell: the bookkeeping of report requests (a
// counter and, per request key, the number of the latest request started
// under it, so that a newer request with the same key supersedes an older
// one) and the sources the report snapshot run reads. The shell disposes
// it before its parts go: the runs waiting on the report worker end then.

#include "cache/lists/report_snapshot.h"
#include "cash/shifts/history/scoped_cash_data.h"
#include "core/async/async_completion.h"

#include <QCoroTask>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace nurv {

class AnalyticsSqlSupport;
class CashRepository;
class ClientPhotoUploader;
class Clock;
class EntityCacheListReader;
class EntityCacheStore;
class OutboxRepository;
class PersistentWorkerClient;

// The workspace services the analytics facts work with, given when the
// shell's service set builds the service.
struct AnalyticsFactsCollaborators {
    EntityCacheListReader* listReader = nullptr;
    CashRepository* cash = nullptr;
    OutboxRepository* outbox = nullptr;
    ClientPhotoUploader* clientPhotos = nullptr;
    // The projection's tables and rebuild, one per service.
    std::shared_ptr<AnalyticsSqlSupport> sqlSupport;
};

struct ReportSnapshotSources {
    EntityCacheStore* store = nullptr;
    Clock* clock = nullptr;  // the system clock when none
    // The cash data sources of the shell (entity cache, drawer states).
    std::function<ScopedCashSources()> cash;
    // The device scope's rejected events put back to the server's state.
    std::function<void()> applyRejectedServerStateForScope;
    std::function<std::int64_t()> countPendingOutboxEvents;
    std::function<std::int64_t()> countPendingClientPhotos;
    // The report worker ("nurv-interactive-report").
    PersistentWorkerClient* worker = nullptr;
};

class AnalyticsFactsService {
public:
    AnalyticsFactsService() = default;
    explicit AnalyticsFactsService(ReportSnapshotSources sources) : reportSources(std::move(sources)) {}
    AnalyticsFactsService(AnalyticsFactsCollaborators services, ReportSnapshotSources sources)
        : collaborators(std::move(services)), reportSources(std::move(sources)) {}
    ~AnalyticsFactsService() { dispose(); }
    AnalyticsFactsService(const AnalyticsFactsService&) = delete;
    AnalyticsFactsService& operator=(const AnalyticsFactsService&) = delete;

    AnalyticsFactsCollaborators collaborators;
    // The report aggregation runs the job "report_snapshot_aggregate" on
    // the sources' worker.
    ReportSnapshotSources reportSources;

    // Counts a new request and files its number under the key, replacing an
    // earlier request's number.
    std::int64_t beginReportRequest(const std::string& key);
    // The number filed under the key; none when no request runs under it.
    std::optional<std::int64_t> latestReportRequest(const std::string& key) const;
    // Drops the key, only while the filed number is still the request's own.
    void finishReportRequest(const std::string& key, std::int64_t requestNumber);

    // The aggregation of the request under the key, started by `start`, as
    // its run awaits it: dispose() ends the wait at once with
    // ReportRequestSuperseded and the worker's later answer is dropped (the
    // process's worker outlives the shell, whose parts the run reads after
    // the wait). After dispose() nothing is started and the wait ends so.
    QCoro::Task<ReportSnapshot> awaitAggregation(std::function<QCoro::Task<ReportSnapshot>()> start, std::string key);
    // Ends every wait on an aggregation, now and from now on.
    void dispose();
    bool disposed() const { return disposed_; }

    // Requests counted so far, and the keys with a request filed.
    std::int64_t requestCounter() const { return requestCounter_; }
    std::size_t latestRequestCount() const { return latestRequestByKey_.size(); }

private:
    std::int64_t requestCounter_ = 0;
    std::map<std::string, std::int64_t> latestRequestByKey_;
    // The aggregations awaited, each by its number, with its request key.
    std::int64_t aggregationCounter_ = 0;
    std::map<std::int64_t, std::pair<std::string, Completion<ReportSnapshot>>> aggregationWaits_;
    bool disposed_ = false;
};

}  // namespace nurv
