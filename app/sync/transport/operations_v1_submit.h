#pragma once
// The command submit transport for business operations
// (POST /api/operations/v1/commands/submit): one command per event, one
// checked result per command in the same order, and the outbox transition
// of each result.

#include "cache/store/outbox_event_record.h"
#include "core/base/instant.h"
#include "sync/outbox/outbox_submission.h"
#include "sync/transport/batch_outcome.h"
#include "sync/transport/operation_command_result.h"

#include <QCoroTask>

#include <string>
#include <vector>

namespace nurv {

class ApiClient;
class OutboxRepository;

// The body of a submit: {schema_version 1, device_id, commands}. Refuses an
// empty list, an event that is no business operation and an operation whose
// payload names another id or no kind.
Json buildOperationCommandBatch(const std::string& deviceId, const std::vector<OutboxSubmission>& submissions);

// Runs the odometer gate, sends, and returns one checked result per
// submission. Any refusal or malformed answer fails the whole batch.
QCoro::Task<std::vector<OperationCommandResult>> submitOperationsV1Commands(ApiClient& api, std::string deviceId,
                                                                            std::string deviceKey,
                                                                            std::vector<OutboxSubmission> submissions,
                                                                            int attempts, Duration timeout);

// Reads the results of a submitted batch: the decoded answer must hold one
// valid result per submission, naming it.
std::vector<OperationCommandResult> readOperationCommandResults(const Json& answer,
                                                                const std::vector<OutboxSubmission>& submissions);

// Applies each result to the claimed event at the same position.
BatchOutcome classifyOperationOutcome(OutboxRepository& outbox, const std::vector<OutboxEventRecord>& claimed,
                                      const std::vector<OperationCommandResult>& results);

}  // namespace nurv
