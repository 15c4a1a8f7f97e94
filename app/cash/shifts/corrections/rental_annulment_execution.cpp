/*
 * Sends a confirmed annulment to the server and interprets what comes back, holding no state of
 * its own. The token is awaited first, then a single POST goes out, and the caller compares the
 * answer with the body it sent. A failure travels as an exception and becomes a dialog text only
 * at the end.
 */
#include "cash/shifts/corrections/rental_annulment_execution.h"

#include "core/base/errors.h"
#include "core/base/text.h"
#include "core/json/lenient_values.h"

#include <chrono>
#include <utility>

namespace nurv {

QCoro::Task<Json> requestRentalAnnulmentExecution(ApiClient* api, std::string accessToken, Json body) {
    ApiRequestOptions options;
    options.body = std::move(body);
    options.accessToken = std::move(accessToken);
    options.attempts = 1;
    options.timeout = std::chrono::seconds(30);
    co_return co_await api->requestApiJson("POST", kRentalAnnulmentExecutePath, std::move(options));
}

QCoro::Task<Json> executeRentalAnnulment(ApiClient* api, AnnulmentTokenRequest token, Json body) {
    std::string accessToken = co_await token();
    co_return co_await requestRentalAnnulmentExecution(api, std::move(accessToken), std::move(body));
}

bool isAcceptedAnnulmentReceipt(const Json& body, const Json& answer) {
    if (!answer.is_object() || !body.is_object()) return false;
    const auto text = [](const Json& object, const char* key) {
        return object.contains(key) ? trimText(jsonTextForm(object.at(key))) : std::string();
    };
    // The body's operation id must not be empty: a missing key reads as empty text, and two
    // missing ids would otherwise match each other.
    return text(answer, "status") == "annulled" && !text(body, "operation_id").empty() &&
           text(answer, "operation_id") == text(body, "operation_id") &&
           text(answer, "record_id") == text(body, "rental_id");
}

std::string annulmentFailureText(const std::exception_ptr& failure) {
    try {
        if (failure) std::rethrow_exception(failure);
    } catch (const ApiHttpError& error) {
        // With exceptions turned off, a body that is not JSON gives a discarded value, which is
        // not an object and falls through to the generic text.
        const Json answer = Json::parse(error.body(), nullptr, false);
        if (answer.is_object() && answer.contains("detail")) {
            const Json& detail = answer.at("detail");
            if (detail.is_object() && detail.contains("message") && detail.at("message").is_string())
                return detail.at("message").get<std::string>();
            if (detail.is_string() && !trimText(detail.get<std::string>()).empty()) return detail.get<std::string>();
        }
    } catch (...) {
    }
    // Reached for a null pointer, for other exception types and for HTTP errors without a usable
    // detail.
    return kAnnulmentNotConfirmedMessage;
}

}  // namespace nurv
