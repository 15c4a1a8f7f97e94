#include "sync/transport/operations_v1_submit.h"

#include "core/base/errors.h"
#include "core/base/text.h"
#include "core/base/value_text_form.h"
#include "core/net/api_client.h"
#include "sync/outbox/named_argument_error.h"
#include "sync/outbox/outbox_repository.h"
#include "sync/outbox/outbox_status.h"
#include "sync/transport/odometer_gate.h"
#include "sync/transport/server_response_text.h"

namespace nurv {

namespace {

std::string memberKey(const Json& payload, std::string_view key) {
    const Json* value = findMember(payload, key);
    return value != nullptr && !value->is_null() ? valueTextForm(*value) : std::string();
}

}  // namespace

Json buildOperationCommandBatch(const std::string& deviceId, const std::vector<OutboxSubmission>& submissions) {
    if (submissions.empty()) throw NamedArgumentError("events", "must not be empty");
    Json commands = Json::array();
    for (const OutboxSubmission& submission : submissions) {
        if (submission.entity_type != outbox::kBusinessOperations) {
            throw NamedArgumentError("events.entityType", "must be business_operations", submission.entity_type);
        }
        const std::string operationId = normalizedKey(submission.entity_id);
        const std::string kind = trimText(memberKey(submission.payload, "kind"));
        if (operationId.empty() || normalizedKey(memberKey(submission.payload, "id")) != operationId || kind.empty()) {
            throw FormatError("Invalid business operation identity");
        }
        Json command = Json::object();
        command["event_id"] = submission.id;
        command["operation_id"] = operationId;
        command["kind"] = kind;
        command["operation"] = submission.operation;
        command["payload"] = submission.payload;
        command["payload_hash"] = submission.payload_hash;
        command["revision"] = submission.revision;
        commands.push_back(std::move(command));
    }
    Json body = Json::object();
    body["schema_version"] = 1;
    body["device_id"] = deviceId;
    body["commands"] = std::move(commands);
    return body;
}

std::vector<OperationCommandResult> readOperationCommandResults(const Json& answer,
                                                                const std::vector<OutboxSubmission>& submissions) {
    const Json* results = findMember(answer, "results");
    if (results == nullptr || !results->is_array() || results->size() != submissions.size()) {
        throw ContractFormatError("Operation command batch returned an incomplete result set");
    }
    std::vector<OperationCommandResult> read;
    for (std::size_t i = 0; i < submissions.size(); ++i) {
        const Json& entry = (*results)[i];
        if (!entry.is_object()) throw ContractFormatError("Operation command batch returned an invalid result");
        OperationCommandResult result = parseOperationCommandResult(entry);
        verifyOperationResultIdentity(result, submissions[i]);
        read.push_back(std::move(result));
    }
    return read;
}

QCoro::Task<std::vector<OperationCommandResult>> submitOperationsV1Commands(ApiClient& api, std::string deviceId,
                                                                            std::string deviceKey,
                                                                            std::vector<OutboxSubmission> submissions,
                                                                            int attempts, Duration timeout) {
    co_await requireOdometerSupport(api, submissions, deviceId, deviceKey);
    ApiRequestOptions options;
    options.body = buildOperationCommandBatch(deviceId, submissions);
    options.deviceId = deviceId;
    options.deviceKey = deviceKey;
    options.attempts = attempts;
    options.timeout = timeout;
    const Json answer = co_await api.requestApiJson("POST", "/api/operations/v1/commands/submit", std::move(options));
    co_return readOperationCommandResults(answer, submissions);
}

BatchOutcome classifyOperationOutcome(OutboxRepository& outbox, const std::vector<OutboxEventRecord>& claimed,
                                      const std::vector<OperationCommandResult>& results) {
    if (results.size() != claimed.size()) {
        throw ContractFormatError("Operation command batch result count changed after validation");
    }
    BatchOutcome outcome;
    // One answer's marks share one transaction.
    outbox.writeAnswerMarks([&] {
        for (std::size_t i = 0; i < claimed.size(); ++i) {
            const OutboxEventRecord& event = claimed[i];
            const OperationCommandResult& result = results[i];
            const std::string answer = serverResponseText(result.entry);
            if (result.outcome == "applied" || result.outcome == "duplicate_applied") {
                if (outbox.markSendingApplied(event, answer)) {
                    ++outcome.applied;
                    continue;
                }
            } else if (result.outcome == "conflict" || result.outcome == "rejected") {
                outbox.markEventPendingReconcile(event, describeOperationResultError(result), answer);
            } else if (result.outcome == "retryable_error") {
                outbox.releaseOutboxClaimAfterFailure(event, describeOperationResultError(result), "server_retryable",
                                                      {true, answer});
            } else {
                outbox.markSendingReceiptIdentityMismatch(event, describeOperationResultError(result), answer);
            }
            ++outcome.failed;
            outcome.unresolved = true;
        }
    });
    return outcome;
}

}  // namespace nurv
