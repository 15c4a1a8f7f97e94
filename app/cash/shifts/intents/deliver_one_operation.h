#pragma once
// The sync transport's step for one business operation: behind the
// transport's earlier work, the receipt probe of the operation's outbox
// event and then the pending authoritative reconciliations, forced, under
// one 90 s budget (25 s per request, one attempt).

#include "sync/pull/sync_transport_service.h"

#include <QCoroTask>

#include <chrono>
#include <string>

namespace nurv {

inline constexpr std::chrono::seconds kDeliverOneOperationBudget{90};

// The id is trimmed and lower-cased; an empty one is the ArgumentError
// "operationId: …" and nothing is queued.
QCoro::Task<void> deliverOneOperation(SyncTransportService& service, std::string operationId);

}  // namespace nurv
