#pragma once
// The report snapshot of a point (or of all points) and a period: the run
// captures the local data (twice at most, until the report source
// generation and the two pending counts are the same before and after the
// reads), packs it into a request and has the report worker aggregate it.
// A newer run under the same request key supersedes it
// (ReportRequestSuperseded).

#include "analytics/analytics_facts_service.h"
#include "analytics/reports/report_snapshot_request.h"
#include "analytics/workers/persistent_worker_client.h"
#include "cache/lists/entity_query_memo.h"
#include "cache/lists/report_snapshot.h"
#include "cache/store/rental_point.h"
#include "core/base/instant.h"

#include <QCoroTask>

#include <optional>
#include <string>

namespace nurv {

// readSession: the caller's memo, reused by the first capture attempt (it
// must not be given together with reconcileRejectedEntities: ArgumentError).
QCoro::Task<ReportSnapshot> computeReportSnapshot(AnalyticsFactsService* service, std::optional<Instant> from,
                                                  std::optional<Instant> to, std::optional<RentalPoint> point,
                                                  EntityQueryMemo* readSession, bool reconcileRejectedEntities,
                                                  bool fetchServerDrawers, std::optional<std::string> consumerKey);

// Runs the request on the worker under its worker_key and logs
// "report clients=… rentals=… repairs=… cash=… elapsed_ms=…"; an outcome
// other than completed raises ReportRequestSuperseded.
QCoro::Task<ReportSnapshot> aggregateReportOnWorker(ReportSnapshotRequest request, PersistentWorkerClient* worker);

}  // namespace nurv
