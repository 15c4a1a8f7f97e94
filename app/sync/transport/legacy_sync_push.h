#pragma once
// The legacy submit transport: the generic event push of the sync
// interface (POST /api/sync/push) and the reading of its answer per event.

#include "cache/store/outbox_event_record.h"
#include "core/base/instant.h"
#include "core/base/json.h"
#include "sync/outbox/outbox_submission.h"
#include "sync/transport/batch_outcome.h"

#include <QCoroTask>

#include <string>
#include <vector>

namespace nurv {

class ApiClient;
class EntityCacheStore;
class OutboxRepository;

// Runs the odometer gate, then sends the events in claim order; the decoded
// answer object.
QCoro::Task<Json> postLegacySyncPush(ApiClient& api, std::string deviceId, std::string deviceKey,
                                     std::vector<OutboxSubmission> submissions, int attempts, Duration timeout);

// Applies the answer to each claimed event: applied or duplicate, conflict,
// error, or missing.
BatchOutcome parseLegacyPushResponse(EntityCacheStore& cache, OutboxRepository& outbox,
                                     const std::vector<OutboxEventRecord>& claimed, const Json& answer);

}  // namespace nurv
