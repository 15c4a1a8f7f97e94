#include "sync/transport/operation_command_result.h"

#include "core/base/errors.h"
#include "core/base/text.h"
#include "core/base/value_text_form.h"
#include "core/json/value_coercion.h"

#include <cmath>
#include <regex>
#include <set>

namespace nurv {

namespace {

const std::set<std::string, std::less<>> kOutcomes = {"applied",  "duplicate_applied", "conflict",
                                                      "rejected", "identity_mismatch", "retryable_error"};

std::string textOf(const Json* value) {
    if (value == nullptr || value->is_null()) return {};
    return valueTextForm(*value);
}

std::string operationCommandResultKeyOf(const Json& entry, std::string_view name) {
    return normalizedKey(textOf(findMember(entry, name)));
}

std::optional<Json> operationCommandResultPresentMember(const Json& entry, std::string_view name) {
    const Json* value = findMember(entry, name);
    if (value == nullptr) return std::nullopt;
    return *value;
}

// A revision given as a number or a decimal text above 0.
std::optional<std::int64_t> positiveRevision(const Json& value) {
    std::optional<std::int64_t> number;
    if (value.is_number_integer()) {
        number = value.get<std::int64_t>();
    } else if (value.is_number_float()) {
        const double d = value.get<double>();
        // Whole numbers inside the 64-bit range only: casting any other real is undefined.
        if (d >= -9223372036854775808.0 && d < 9223372036854775808.0 && d == std::trunc(d)) {
            number = static_cast<std::int64_t>(d);
        }
    } else if (value.is_string()) {
        number = parseDecimalInteger(value.get<std::string>());
    }
    if (!number || *number <= 0) return std::nullopt;
    return number;
}

std::string firstNonEmpty(const Json& object, std::initializer_list<std::string_view> names) {
    for (std::string_view name : names) {
        std::string text = trimText(textOf(findMember(object, name)));
        if (!text.empty()) return text;
    }
    return {};
}

}  // namespace

OperationCommandResult parseOperationCommandResult(const Json& entry) {
    OperationCommandResult result;
    const Json* outcome = findMember(entry, "outcome");
    result.outcome =
        normalizedKey(textOf(outcome != nullptr && !outcome->is_null() ? outcome : findMember(entry, "status")));
    result.event_id = operationCommandResultKeyOf(entry, "event_id");
    result.operation_id = operationCommandResultKeyOf(entry, "operation_id");
    result.kind = trimText(textOf(findMember(entry, "kind")));
    result.payload_hash = operationCommandResultKeyOf(entry, "payload_hash");
    static const std::regex kHash("^[0-9a-f]{64}$");
    if (kOutcomes.count(result.outcome) == 0 || result.event_id.empty() || result.operation_id.empty() ||
        result.kind.empty() || !std::regex_match(result.payload_hash, kHash)) {
        throw ContractFormatError("Invalid operation command envelope");
    }
    if (const Json* revision = findMember(entry, "revision"); revision != nullptr && !revision->is_null()) {
        result.revision = positiveRevision(*revision);
        if (!result.revision) throw ContractFormatError("Operation command envelope has an invalid revision");
    }
    if (const Json* terminal = findMember(entry, "terminal"); terminal != nullptr && !terminal->is_null()) {
        if (!terminal->is_boolean())
            throw ContractFormatError("Operation command envelope has an invalid terminal flag");
        if (terminal->get<bool>() != (result.outcome != "retryable_error")) {
            throw ContractFormatError("Operation command envelope has an inconsistent terminal flag");
        }
    }
    const Json* commitState = findMember(entry, "commit_state");
    const bool hasCommitState = commitState != nullptr && !commitState->is_null();
    const std::string commit = hasCommitState ? normalizedKey(textOf(commitState)) : std::string();
    const Json* resultValue = findMember(entry, "result");
    if (result.outcome == "applied" || result.outcome == "duplicate_applied") {
        if (resultValue == nullptr || !resultValue->is_object() || (hasCommitState && commit != "committed")) {
            throw ContractFormatError("Committed operation outcome has no committed result");
        }
    } else if (commit == "committed") {
        throw ContractFormatError("Non-applied operation outcome claims a committed result");
    }
    result.result = operationCommandResultPresentMember(entry, "result");
    result.error = operationCommandResultPresentMember(entry, "error");
    result.entry = entry;
    std::string operation = operationCommandResultKeyOf(entry, "operation");
    if (!operation.empty()) result.operation = std::move(operation);
    return result;
}

void verifyOperationResultIdentity(const OperationCommandResult& result, const OutboxSubmission& submission) {
    const bool same = result.event_id == normalizedKey(submission.id) &&
                      result.operation_id == normalizedKey(submission.entity_id) &&
                      result.kind == trimText(textOf(findMember(submission.payload, "kind"))) &&
                      result.payload_hash == normalizedKey(submission.payload_hash) &&
                      (!result.operation || *result.operation == normalizedKey(submission.operation)) &&
                      (!result.revision || *result.revision == submission.revision);
    if (!same) throw ContractFormatError("Operation command envelope identity does not match the request");
}

std::string describeOperationResultError(const OperationCommandResult& result) {
    if (result.error && result.error->is_object()) {
        const Json& error = *result.error;
        const std::string code = trimText(textOf(findMember(error, "code")));
        const std::string message = firstNonEmpty(error, {"message", "error", "reason"});
        std::string text = !code.empty() && !message.empty() ? code + ": " + message : (code.empty() ? message : code);
        const std::string action = firstNonEmpty(error, {"recommended_action"}).empty()
                                       ? firstNonEmpty(error, {"recommendation"})
                                       : firstNonEmpty(error, {"recommended_action"});
        if (!action.empty()) text = text.empty() ? action : text + "\n" + action;
        if (!text.empty()) return text;
    }
    if (result.error) {
        const std::string text = trimText(textOf(&*result.error));
        if (!text.empty() && text != "null") return text;
    }
    if (result.result && result.result->is_object()) {
        const std::string text = firstNonEmpty(*result.result, {"message", "error", "reason", "code"});
        if (!text.empty()) return text;
    }
    return "server did not provide operation error details";
}

}  // namespace nurv
