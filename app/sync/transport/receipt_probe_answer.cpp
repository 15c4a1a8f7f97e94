#include "sync/transport/receipt_probe_answer.h"

#include "core/base/errors.h"
#include "core/base/text.h"
#include "core/text/redaction.h"
#include "sync/outbox/outbox_status.h"
#include "sync/transport/operation_command_result.h"

#include <QRegularExpression>
#include <QString>

namespace nurv {

namespace {

// A member that must be a boolean: its value, nothing when absent, and a
// marker value when it has another type.
enum class Tri { absent, isTrue, isFalse, other };

Tri boolMember(const Json& answer, std::string_view key) {
    const Json* value = findMember(answer, key);
    if (value == nullptr) return Tri::absent;
    if (!value->is_boolean()) return Tri::other;
    return value->get<bool>() ? Tri::isTrue : Tri::isFalse;
}

bool present(const Json& answer, std::string_view key) {
    const Json* value = findMember(answer, key);
    return value != nullptr && !value->is_null();
}

}  // namespace

ReceiptRecoveryDecision classifyReceiptRecovery(std::string_view probeStatus,
                                                const std::optional<std::string>& resultStatus) {
    if (probeStatus == "terminal_receipt") {
        if (resultStatus && (*resultStatus == "applied" || *resultStatus == "duplicate")) {
            return {ReceiptRecoveryAction::applyWithoutResend, outbox::kApplied};
        }
        return {ReceiptRecoveryAction::rejectPendingReconcile, outbox::kRejectedPendingReconcile};
    }
    if (probeStatus == "verified_absent")
        return {ReceiptRecoveryAction::allowExactRetry, outbox::kReceiptVerifiedAbsent};
    return {ReceiptRecoveryAction::blockForIdentityMismatch, outbox::kReceiptIdentityMismatch};
}

ReceiptRecoveryDecision validateReceiptProbeResponse(const Json& answer, const std::string& eventId) {
    if (!answer.is_object()) throw FormatError("Receipt probe returned another event id");
    const Json* answeredId = findMember(answer, "event_id");
    if (answeredId == nullptr || !answeredId->is_string() ||
        normalizedKey(answeredId->get<std::string>()) != normalizedKey(eventId)) {
        throw FormatError("Receipt probe returned another event id");
    }
    const Json* statusValue = findMember(answer, "probe_status");
    const std::string probeStatus =
        statusValue != nullptr && statusValue->is_string() ? trimText(statusValue->get<std::string>()) : std::string();
    const Tri found = boolMember(answer, "found");
    const Tri identity = boolMember(answer, "identity_match");
    const Tri retry = boolMember(answer, "retry_allowed");
    const Json* resultStatusValue = findMember(answer, "result_status");
    const bool hasResultStatus = resultStatusValue != nullptr && !resultStatusValue->is_null();
    const Json* resultJson = findMember(answer, "result_json");
    const bool resultJsonValid = resultJson == nullptr || resultJson->is_null() || resultJson->is_object();

    if (probeStatus == "terminal_receipt") {
        const bool statusText = hasResultStatus && resultStatusValue->is_string() &&
                                !trimText(resultStatusValue->get<std::string>()).empty();
        if (found != Tri::isTrue || identity != Tri::isTrue || retry != Tri::isFalse || !statusText ||
            !resultJsonValid) {
            throw FormatError("Invalid terminal receipt probe result");
        }
        return classifyReceiptRecovery(probeStatus, resultStatusValue->get<std::string>());
    }
    if (probeStatus == "verified_absent") {
        if (found != Tri::isFalse || identity != Tri::absent || retry != Tri::isTrue || hasResultStatus ||
            present(answer, "result_json")) {
            throw FormatError("Invalid absent receipt probe result");
        }
        return classifyReceiptRecovery(probeStatus, std::nullopt);
    }
    if (probeStatus == "identity_mismatch") {
        if (found != Tri::isTrue || identity != Tri::isFalse || retry != Tri::isFalse || hasResultStatus ||
            present(answer, "result_json")) {
            throw FormatError("Invalid identity mismatch probe result");
        }
        return classifyReceiptRecovery(probeStatus, std::nullopt);
    }
    throw FormatError("Unknown receipt probe status: " + probeStatus);
}

void verifyProbeOperationResult(const Json& answer, const ReceiptRecoveryDecision& decision,
                                const OutboxSubmission& event) {
    const Json* result = findMember(answer, "operation_result");
    if (result == nullptr) return;
    if (!result->is_object()) throw FormatError("Receipt probe returned an invalid normalized operation result");
    const OperationCommandResult parsed = parseOperationCommandResult(*result);
    verifyOperationResultIdentity(parsed, event);
    const std::string& outcome = parsed.outcome;
    bool agrees = false;
    switch (decision.action) {
        case ReceiptRecoveryAction::applyWithoutResend:
            agrees = outcome == "applied" || outcome == "duplicate_applied";
            break;
        case ReceiptRecoveryAction::rejectPendingReconcile:
            agrees = outcome == "conflict" || outcome == "rejected";
            break;
        case ReceiptRecoveryAction::allowExactRetry:
            agrees = outcome == "retryable_error";
            break;
        case ReceiptRecoveryAction::blockForIdentityMismatch:
            agrees = outcome == "identity_mismatch";
            break;
    }
    if (!agrees) throw FormatError("Receipt probe outcome disagrees with its normalized operation result");
}

std::string redactProbeFailureText(std::string_view text) {
    static const QRegularExpression kLineBreaks(QStringLiteral("[\\r\\n]+"));
    static const QRegularExpression kCredential(
        QStringLiteral("(authorization|password|token|api[_-]?key|device[_-]?key)\\s*[:=]\\s*[^\\s,;]+"),
        QRegularExpression::CaseInsensitiveOption);
    QString line = toQString(text);
    line.replace(kLineBreaks, QStringLiteral(" "));
    // The shared redaction first, so that a credential after "Bearer" goes
    // too; then each key word keeps only "=<redacted>".
    line = toQString(redactSecretText(toStdString(line.trimmed())));
    line.replace(kCredential, QStringLiteral("\\1=<redacted>"));
    if (line.size() > 500) line.truncate(500);
    if (line.isEmpty()) return "receipt probe transport failure";
    return toStdString(line);
}

}  // namespace nurv
