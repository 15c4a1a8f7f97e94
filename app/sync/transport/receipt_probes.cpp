#include "sync/transport/receipt_probes.h"

#include "core/base/errors.h"
#include "core/base/text.h"
#include "core/errors/person_error_text.h"
#include "core/json/lenient_values.h"
#include "core/net/api_client.h"
#include "sync/outbox/outbox_repository.h"
#include "sync/outbox/outbox_status.h"
#include "sync/pull/device_recovery.h"
#include "sync/pull/failure_text.h"
#include "sync/pull/request_timeout_within_budget.h"
#include "sync/pull/sync_transport_service.h"
#include "sync/transport/receipt_probe_answer.h"

#include <algorithm>

namespace nurv {

namespace {

constexpr Duration kProbeTimeout = std::chrono::seconds(60);

ApiRequestOptions probeOptions(Json body, const std::string& deviceId, const std::string& deviceKey, Duration timeout) {
    ApiRequestOptions options;
    options.body = std::move(body);
    options.deviceId = deviceId;
    options.deviceKey = deviceKey;
    options.attempts = 1;
    options.timeout = timeout;
    return options;
}

std::string textOrEmpty(const Json* value) {
    if (value == nullptr || value->is_null()) return {};
    return jsonTextForm(*value);
}

// The reason stored with a terminal rejection found by a probe.
std::string terminalReason(const Json& answer) {
    if (const Json* result = findMember(answer, "result_json"); result != nullptr && result->is_object()) {
        for (const char* key : {"error", "message", "reason"}) {
            const std::string text = textOrEmpty(findMember(*result, key));
            if (!text.empty()) return text;
        }
    }
    const std::string status = textOrEmpty(findMember(answer, "result_status"));
    return status.empty() ? std::string("terminal receipt") : status;
}

}  // namespace

QCoro::Task<Json> probeOperationReceipt(ApiClient& api, std::string deviceId, std::string deviceKey,
                                        OutboxSubmission submission, Duration timeout) {
    if (submission.entity_type != outbox::kBusinessOperations) {
        throw ArgumentError("event.entityType: must be business_operations");
    }
    const std::string operationId = normalizedKey(submission.entity_id);
    const std::string kind = trimText(memberText(submission.payload, "kind").value_or(""));
    if (operationId.empty() || kind.empty()) throw FormatError("Invalid business operation identity");
    Json body{{"schema_version", 1},
              {"device_id", deviceId},
              {"event_id", submission.id},
              {"operation_id", operationId},
              {"kind", kind},
              {"operation", submission.operation},
              {"payload_hash", submission.payload_hash},
              {"revision", submission.revision}};
    const Json answer = co_await api.requestApiJson("POST", "/api/operations/v1/receipts/probe",
                                                    probeOptions(body, deviceId, deviceKey, timeout));
    const Json* status = findMember(answer, "probe_status");
    if (status == nullptr || !status->is_string() || status->get<std::string>() != "identity_mismatch") {
        co_return answer;
    }
    body["payload"] = submission.payload;
    co_return co_await api.requestApiJson("POST", "/api/operations/v1/receipts/probe",
                                          probeOptions(body, deviceId, deviceKey, timeout));
}

QCoro::Task<Json> probeLegacyReceipt(ApiClient& api, std::string deviceId, std::string deviceKey,
                                     OutboxSubmission submission, Duration timeout) {
    Json body{{"device_id", deviceId},
              {"event_id", submission.id},
              {"entity_type", submission.entity_type},
              {"entity_id", submission.entity_id},
              {"payload_hash", submission.payload_hash},
              {"revision", submission.revision},
              {"operation", submission.operation}};
    co_return co_await api.requestApiJson("POST", "/api/sync/receipt-probe",
                                          probeOptions(std::move(body), deviceId, deviceKey, timeout));
}

std::optional<Duration> receiptProbeTimeout(const NetworkBudget& budget, const Clock& clock) {
    if (!budget.hasDeadline()) return kProbeTimeout;
    const Duration left = budget.timeLeft(clock);
    if (left <= Duration::zero()) return std::nullopt;
    return std::min(left, kProbeTimeout);
}

QCoro::Task<ProbeRunResult> probeDeadLetterReceipts(SyncTransportService* service, int limit, NetworkBudget budget,
                                                    std::optional<std::string> businessOperationId) {
    ProbeRunResult result;
    if (limit < 1 || !requestTimeoutWithinBudget(budget, service->clock())) co_return result;
    const DeviceSession device = service->requireDeviceSession();
    OutboxRepository& outbox = service->outbox();
    const std::vector<OutboxEventRecord> claimed =
        outbox.claimReceiptProbeBatch(businessOperationId, businessOperationId.has_value(), limit);

    for (const OutboxEventRecord& event : claimed) {
        const std::optional<Duration> timeout = receiptProbeTimeout(budget, service->clock());
        if (!timeout) {
            outbox.finishReceiptProbe(event, redactProbeFailureText("background synchronization deadline reached"),
                                      event.server_response, outbox::kDeadLetter);
            continue;
        }
        const OutboxSubmission submission = OutboxSubmission::fromEvent(event);
        std::optional<Json> answer;
        std::optional<ReceiptRecoveryDecision> decision;
        std::exception_ptr failure;
        try {
            if (event.submit_transport.value_or("") == outbox::kOperationsV1) {
                answer = co_await probeOperationReceipt(service->api(), device.deviceId, device.deviceKey, submission,
                                                        *timeout);
            } else {
                answer = co_await probeLegacyReceipt(service->api(), device.deviceId, device.deviceKey, submission,
                                                     *timeout);
            }
            Json read = *answer;
            if (const Json* status = findMember(read, "result_status");
                status != nullptr && status->is_string() && status->get<std::string>() == "duplicate_applied") {
                read["result_status"] = "duplicate";
            }
            decision = validateReceiptProbeResponse(read, event.event_id);
            verifyProbeOperationResult(*answer, *decision, submission);
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure) {
            // what-for-code: the probe row's stored failure, redacted
            outbox.finishReceiptProbe(event, redactProbeFailureText(failureText(failure, "")), event.server_response,
                                      outbox::kDeadLetter);
            if (isDeviceRejection(failure)) std::rethrow_exception(failure);
            ++result.failed;
            continue;
        }

        const std::string stored = answer->dump();
        bool changed = false;
        switch (decision->action) {
            case ReceiptRecoveryAction::applyWithoutResend:
                changed = outbox.finishReceiptProbe(event, std::nullopt, stored, outbox::kApplied, true);
                if (changed) {
                    ++result.applied;
                    result.anyApplied = true;
                }
                break;
            case ReceiptRecoveryAction::rejectPendingReconcile:
                changed = outbox.markProbeEventPendingReconcile(event, terminalReason(*answer), stored);
                break;
            case ReceiptRecoveryAction::allowExactRetry:
                changed = outbox.finishReceiptProbe(event, std::nullopt, stored, outbox::kReceiptVerifiedAbsent);
                break;
            case ReceiptRecoveryAction::blockForIdentityMismatch:
                changed = outbox.finishReceiptProbe(event, "receipt identity mismatch; support review required", stored,
                                                    outbox::kReceiptIdentityMismatch);
                break;
        }
        if (!changed) ++result.failed;
    }
    co_return result;
}

}  // namespace nurv
