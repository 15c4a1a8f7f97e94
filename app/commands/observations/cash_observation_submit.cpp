/*
 * Sends one observation upload and, when an upload has failed, reduces the exception to a short
 * code. The two halves meet only through that exception: the sending coroutine lets it travel to
 * its caller, which hands it back to be sorted by HTTP status and by whether the data was
 * malformed. Arguments are checked before the request is built, so a refusal never reaches the
 * request runner.
 */
#include "commands/observations/cash_observation_submit.h"

#include "commands/fields/contract_field_rules.h"
#include "commands/transport/v3_request_runner.h"
#include "core/base/errors.h"
#include "core/errors/errors_pilot.h"
#include "core/json/value_coercion.h"

#include <optional>
#include <utility>

namespace nurv {

namespace {

struct SubmitFailureFacts {
    std::optional<int> status;
    bool formatError = false;
};

// Rethrowing is how the type held by an exception_ptr is inspected, so `failure` must hold an
// exception. Handlers are tried from top to bottom and the first match decides. A
// V3ProtocolContractError fills both facts, since an answer can carry a status and still be
// unreadable.
SubmitFailureFacts submitFailureFactsOf(const std::exception_ptr& failure) {
    SubmitFailureFacts facts;
    try {
        std::rethrow_exception(failure);
    } catch (const V3ProtocolContractError& error) {
        facts.status = error.status();
        facts.formatError = true;
    } catch (const V3ServerProblem& problem) {
        facts.status = problem.status();
    } catch (const ApiHttpError& error) {
        facts.status = error.status();
    } catch (const FormatError&) {
        facts.formatError = true;
    } catch (...) {
        // no status, no format error
    }
    return facts;
}

}  // namespace

QCoro::Task<CashObservationReceipt> submitCashObservation(ApiClient* api, std::string accessToken,
                                                          std::function<void()> preAttemptCheck, std::string deviceId,
                                                          std::string deviceKey, std::string observationJson,
                                                          std::string observationSha256, std::string ownershipId) {
    // Both limits count bytes, not characters, so non-ASCII text reaches the upper one sooner.
    if (observationJson.size() < 2 || observationJson.size() > kCashObservationMaxBytes ||
        !isLowerHexText(observationSha256, 64)) {
        throw FormatError("cash_observation_request_invalid");
    }
    ApiRequestOptions options;
    options.accessToken = requireNonEmptyText(accessToken, "accessToken");
    options.deviceId = requireNonEmptyText(deviceId, "deviceId");
    options.deviceKey = requireNonEmptyText(deviceKey, "deviceKey");
    if (api == nullptr) throw ArgumentError("The observation upload requires its server.");
    // The observation travels as one JSON string, not as a nested object, so encoding the body
    // cannot reorder or reformat the text its digest belongs to.
    options.body = Json::object({{"format", kCashObservationSubmitFormat},
                                 {"observation_json", observationJson},
                                 {"observation_sha256", observationSha256}});
    options.extraHeaders.emplace_back("X-NURV-Cash-Observation", "1");
    options.attempts = 1;
    options.timeout = std::chrono::seconds(25);
    options.expectedStatus = 200;
    options.responseByteLimit = kCashObservationAnswerLimit;
    options.beforeEachAttempt = std::move(preAttemptCheck);
    // The options move into the closure, while `api` stays a borrowed pointer and has to outlive
    // the request.
    V3SendOperation send = [api, options = std::move(options)]() {
        return api->requestApiJson("POST", kCashObservationSubmitPath, options);
    };
    std::function<CashObservationReceipt(const Json&)> decode = [observationSha256, ownershipId](const Json& answer) {
        return parseCashObservationReceipt(answer, observationSha256, ownershipId);
    };
    co_return co_await runV3Request(std::move(send), std::move(decode));
}

std::string cashObservationFailureCodeOf(const std::exception_ptr& failure) {
    const SubmitFailureFacts facts = submitFailureFactsOf(failure);
    if (facts.status) {
        switch (*facts.status) {
            case 401:
            case 403:
                return "authorization_required";
            case 404:
            case 426:
            case 503:
                return "intake_unavailable";
            case 409:
            case 422:
                return "report_rejected";
            default:
                break;
        }
    }
    // Reached only when the status chose no code above. A contract error with status 200 gives
    // "invalid_receipt", one with 502 gives "transport_unavailable", and one with 409 has already
    // returned "report_rejected".
    if (facts.formatError && (!facts.status || *facts.status < 500)) return "invalid_receipt";
    return "transport_unavailable";
}

}  // namespace nurv
