/*
 * Turns one server answer into a set of ids, raising an error for an answer of the wrong shape so
 * that it cannot pass for an empty list.
 */
#include "clients/section/clients_missing_passport.h"

#include "core/base/errors.h"
#include "core/base/json.h"
#include "core/base/text.h"
#include "core/net/api_client.h"

#include <chrono>

namespace nurv {

// The strings are held by value across the suspension, but the client is a reference and must
// outlive the task.
QCoro::Task<std::set<std::string>> fetchClientsMissingPassport(ApiClient& api, std::string deviceId,
                                                               std::string deviceKey) {
    ApiRequestOptions options;
    options.deviceId = trimText(deviceId);
    options.deviceKey = trimText(deviceKey);
    options.attempts = 1;
    options.timeout = std::chrono::seconds(15);
    const Json answer = co_await api.requestApiJson("GET", "/api/client-passports/missing", std::move(options));
    const Json* ids = answer.is_object() && answer.contains("client_ids") ? &answer["client_ids"] : nullptr;
    if (ids == nullptr || !ids->is_array()) throw FormatError("API не вернул список клиентов");
    std::set<std::string> result;
    for (const Json& item : *ids) {
        // A number is taken by its JSON text, 42 as "42"; " AB1 " and "ab1" become one entry.
        const std::string text = toLowerText(trimText(item.is_string() ? item.get<std::string>() : item.dump()));
        if (!text.empty()) result.insert(text);
    }
    co_return result;
}

}  // namespace nurv
