/*
 * Talks to the register endpoints through one shared pattern: obtain a token, build strict default
 * options from it, adjust limits for the request, send it, then reduce the JSON answer to the part
 * the caller needs. Lists are read leniently, dropping malformed elements, while a single
 * connection must be present or the call fails. Requests that put a provider into the path check
 * its code before asking for a token, so a bad code costs no request. Saving a connection also
 * rewrites errors that might repeat the entered keys.
 */
#include "navigation/registers/kassa_requests.h"

#include "core/base/errors.h"
#include "core/base/text.h"
#include "core/errors/errors_http.h"
#include "core/net/api_client.h"
#include "core/text/redaction.h"

#include <QRegularExpression>

#include <algorithm>

namespace nurv {
namespace {

// Throws before any request when the token is blank after trimming. The 20 seconds are a default
// that slower requests overwrite on the returned options.
ApiRequestOptions kassaOptions(const std::string& token) {
    const std::string bearer = trimText(token);
    if (bearer.empty()) throw ArgumentError("accessToken must not be empty");
    ApiRequestOptions o;
    o.accessToken = bearer;
    o.attempts = 1;
    o.expectedStatus = 200;
    o.timeout = std::chrono::seconds(20);
    return o;
}

// A missing or non-array member gives an empty list, not an error, so callers can't tell it from a
// list without objects. For example [{"provider":"a"}, 5, null] yields one object.
std::vector<Json> objectsUnder(const Json& answer, const char* key) {
    std::vector<Json> objects;
    const Json* list = findMember(answer, key);
    if (list == nullptr || !list->is_array()) return objects;
    for (const Json& element : *list) {
        if (element.is_object()) objects.push_back(element);
    }
    return objects;
}

Json connectionOf(const Json& answer) {
    const Json* connection = findMember(answer, "connection");
    if (connection == nullptr || !connection->is_object()) throw FormatError("Ответ без подключения кассы.");
    return *connection;
}

// Accepts a code sent as text or as a number: "12" and 12 both give 12. Strings are taken out
// directly because dump() would keep their quotes. Missing and null become empty text.
std::string textForm(const Json* value) {
    if (value == nullptr || value->is_null()) return {};
    return value->is_string() ? value->get<std::string>() : value->dump();
}

}  // namespace

// Tolerates incomplete entries: no field is required, and an absent title becomes empty text.
// Steps keep their order, so [" a ", "", 3, "b"] leaves "a" and "b", which the view then numbers 1
// and 2.
KassaProviderSteps readKassaProviderSteps(const Json& provider) {
    KassaProviderSteps entry;
    entry.provider = textForm(findMember(provider, "provider"));
    entry.title = memberString(provider, "title").value_or("");
    if (const Json* steps = findMember(provider, "steps"); steps != nullptr && steps->is_array()) {
        for (const Json& step : *steps) {
            if (!step.is_string()) continue;
            std::string text = trimText(step.get<std::string>());
            if (!text.empty()) entry.steps.push_back(std::move(text));
        }
    }
    entry.site = memberString(provider, "site");
    entry.note = memberString(provider, "note");
    return entry;
}

// Returns the very reference it was given, so the check can sit inside the expression that uses
// the code; for a temporary argument the result must not outlive that expression. "a" is too
// short, "a1" passes, "A1" fails on its capital, and a slash can never enter the path.
const std::string& requireKassaProviderCode(const std::string& code) {
    static const QRegularExpression pattern(QStringLiteral("^[a-z][a-z0-9_]{1,23}$"));
    if (!pattern.match(QString::fromStdString(code)).hasMatch()) {
        throw ArgumentError("Invalid provider: " + code);
    }
    return code;
}

std::string redactEnteredKeys(std::string text, const std::map<std::string, std::string>& keys) {
    std::vector<std::string> values;
    for (const auto& [name, value] : keys) {
        const std::string trimmed = trimText(value);
        // An empty value must stay out: find() matches it at every position, so the replacement
        // loop below would never end.
        if (!trimmed.empty()) values.push_back(trimmed);
    }
    // Longer values first, so that a key inside another is not left half.
    std::sort(values.begin(), values.end(), [](const auto& a, const auto& b) { return a.size() > b.size(); });
    // With the values "abc" and "abcdef", the text "abcdef" becomes one marker; taking "abc" first
    // would leave "def" readable behind it.
    for (const std::string& value : values) {
        for (auto at = text.find(value); at != std::string::npos; at = text.find(value, at)) {
            text.replace(at, value.size(), std::string(redactedMarker));
            // Continues behind the inserted marker. A value such as "red" would otherwise be found
            // again inside "<redacted>", and the loop would not finish.
            at += redactedMarker.size();
        }
    }
    return text;
}

QCoro::Task<Json> KassaRequests::requestKassaDevices() {
    const std::string token = co_await accessToken();
    ApiRequestOptions o = kassaOptions(token);
    o.query = QueryParameters{{"provider", requireKassaProviderCode("all")}};
    // Every connected provider is asked: the answer may take its time and
    // list many registers.
    o.timeout = std::chrono::seconds(60);
    // 256 KiB, four times what the provider and connection lists are allowed.
    o.responseByteLimit = 262144;
    const Json answer = co_await api->requestApiJson("GET", "/api/v3/kassa/devices", std::move(o));
    co_return answer;
}

QCoro::Task<std::vector<Json>> KassaRequests::requestKassaProviderObjects() {
    const std::string token = co_await accessToken();
    ApiRequestOptions o = kassaOptions(token);
    o.responseByteLimit = 65536;
    const Json answer = co_await api->requestApiJson("GET", "/api/v3/kassa/providers", std::move(o));
    co_return objectsUnder(answer, "providers");
}

QCoro::Task<std::vector<KassaProviderSteps>> KassaRequests::requestKassaProviders() {
    const std::vector<Json> objects = co_await requestKassaProviderObjects();
    std::vector<KassaProviderSteps> providers;
    // Converts entry by entry in server order; incomplete objects stay in the list with empty
    // fields.
    for (const Json& provider : objects) providers.push_back(readKassaProviderSteps(provider));
    co_return providers;
}

QCoro::Task<std::vector<Json>> KassaRequests::requestKassaConnections() {
    const std::string token = co_await accessToken();
    ApiRequestOptions o = kassaOptions(token);
    o.responseByteLimit = 65536;
    const Json answer = co_await api->requestApiJson("GET", "/api/v3/kassa/connections", std::move(o));
    co_return objectsUnder(answer, "connections");
}

// The provider and keys are taken by value because the coroutine reads them again after
// suspending; references could outlive the caller's objects.
QCoro::Task<Json> KassaRequests::updateKassaConnection(std::string provider, std::map<std::string, std::string> keys,
                                                       bool enabled, std::int64_t expectedRevision) {
    const std::string path = "/api/v3/kassa/connections/" + requireKassaProviderCode(provider);
    const std::string token = co_await accessToken();
    ApiRequestOptions o = kassaOptions(token);
    o.responseByteLimit = 16384;
    Json keyObject = Json::object();
    // Values are sent exactly as entered, untrimmed.
    for (const auto& [name, value] : keys) keyObject[name] = value;
    Json body = Json::object();
    body["keys"] = keyObject;
    body["enabled"] = enabled;
    body["expected_revision"] = expectedRevision;
    o.body = body;
    std::exception_ptr failure;
    // Declared outside the try block because it is read after the error handling, once the request
    // has succeeded.
    Json answer;
    try {
        answer = co_await api->requestApiJson("PUT", path, std::move(o));
    } catch (...) {
        failure = std::current_exception();
    }
    // A server that echoes the entered keys back gets them blanked out of
    // the error before anything shows or logs it.
    if (failure) {
        try {
            // Handlers are tried in order, so the std::exception one must stay last; earlier it
            // would catch any type derived from it and turn it into a plain AppError. A bare throw
            // keeps the original object and its type.
            std::rethrow_exception(failure);
        } catch (const ClientUpdateRequiredError&) {
            throw;
        } catch (const ResponseTooLargeError&) {
            // Fixed texts that carry nothing of the answer: kept as they are,
            // so that the form tells them by their kind.
            throw;
        } catch (const DeadlineExceededError&) {
            throw;
        } catch (const HttpClientError&) {
            throw;
        } catch (const ApiHttpError& error) {
            // The status survives for callers that branch on it; only the body text is rewritten.
            throw ApiHttpError(error.status(), redactEnteredKeys(error.body(), keys));
        } catch (const std::exception& error) {
            // Only the redacted message is carried over, so callers see an AppError whatever the
            // original type was.
            throw AppError(redactEnteredKeys(error.what(), keys));
        }
    }
    co_return connectionOf(answer);
}

QCoro::Task<Json> KassaRequests::checkKassaConnection(std::string provider) {
    const std::string path = "/api/v3/kassa/connections/" + requireKassaProviderCode(provider) + "/check";
    const std::string token = co_await accessToken();
    ApiRequestOptions o = kassaOptions(token);
    o.responseByteLimit = 16384;
    o.timeout = std::chrono::seconds(60);
    o.timeoutOpensOfflineWindow = false;
    o.body = Json::object();
    const Json answer = co_await api->requestApiJson("POST", path, std::move(o));
    // Called only for its exception: an answer without a connection object fails even if it holds
    // a check result.
    connectionOf(answer);
    const Json* check = findMember(answer, "check");
    // A missing or malformed check becomes an empty object, so the caller can look up members
    // without testing the kind first.
    co_return check != nullptr && check->is_object() ? *check : Json::object();
}

QCoro::Task<Json> KassaRequests::deleteKassaConnection(std::string provider, std::int64_t expectedRevision) {
    const std::string path = "/api/v3/kassa/connections/" + requireKassaProviderCode(provider);
    const std::string token = co_await accessToken();
    ApiRequestOptions o = kassaOptions(token);
    o.responseByteLimit = 16384;
    // The revision travels in the query as decimal text, whereas an update sends it as a number in
    // the body.
    o.query = QueryParameters{{"expected_revision", std::to_string(expectedRevision)}};
    const Json answer = co_await api->requestApiJson("DELETE", path, std::move(o));
    co_return connectionOf(answer);
}

}  // namespace nurv
