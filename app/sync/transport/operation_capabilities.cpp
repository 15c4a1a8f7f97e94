#include "sync/transport/operation_capabilities.h"

#include "core/base/errors.h"
#include "core/base/text.h"
#include "core/base/value_text_form.h"
#include "core/json/value_coercion.h"
#include "core/net/api_client.h"
#include "sync/outbox/outbox_status.h"

namespace nurv {

namespace {

constexpr auto kCapabilityLifetime = std::chrono::seconds(300);

const Json* presentMember(const Json& object, std::string_view key) {
    const Json* value = findMember(object, key);
    return value != nullptr && !value->is_null() ? value : nullptr;
}

// A number, or a text that reads as an integer; nothing otherwise.
std::optional<double> versionOf(const Json* value) {
    if (value == nullptr) return std::nullopt;
    if (value->is_number()) return value->get<double>();
    if (value->is_string()) {
        if (const auto number = parseDecimalInteger(value->get<std::string>())) return static_cast<double>(*number);
    }
    return std::nullopt;
}

}  // namespace

OperationCapabilities parseOperationCapabilities(const Json& answer) {
    const Json* nested = presentMember(answer, "operation_api");
    const Json& fields = nested != nullptr && nested->is_object() ? *nested : answer;
    const Json* preferred = presentMember(fields, "preferred_transport");
    if (preferred == nullptr) preferred = presentMember(answer, "preferred_transport");
    const std::string transport = preferred != nullptr ? normalizedKey(valueTextForm(*preferred)) : std::string();
    if (transport != outbox::kLegacySync && transport != outbox::kOperationsV1) {
        throw FormatError("Operation capabilities returned an unsupported preferred transport");
    }
    if (transport == outbox::kOperationsV1) {
        const Json* version = presentMember(fields, "version");
        if (version == nullptr) version = presentMember(fields, "protocol_version");
        const std::optional<double> number = versionOf(version);
        if (number && *number < 1) throw FormatError("Operation capabilities returned an invalid protocol version");
    }
    return OperationCapabilities{transport};
}

QCoro::Task<OperationCapabilities> OperationCapabilityCache::requestCapabilities(std::string deviceId,
                                                                                 std::string deviceKey,
                                                                                 Duration timeout) {
    ApiRequestOptions options;
    options.deviceId = deviceId;
    options.deviceKey = deviceKey;
    options.attempts = 1;
    options.timeout = timeout;
    try {
        const Json answer = co_await api_.requestApiJson("GET", "/api/operations/v1/capabilities", options);
        co_return parseOperationCapabilities(answer);
    } catch (const ApiHttpError& error) {
        if (error.status() != 404) throw;
    }
    co_return OperationCapabilities{std::string(outbox::kLegacySync)};
}

QCoro::Task<OperationCapabilities> OperationCapabilityCache::fetchOperationCapabilities(std::string deviceId,
                                                                                        std::string deviceKey,
                                                                                        Duration timeout) {
    const std::string key = normalizedKey(deviceId);
    if (key.empty() || trimText(deviceKey).empty()) throw StateError("Next API device is not registered");
    if (cached_ && cached_->key == key && clock_.now() - cached_->fetchedAt < kCapabilityLifetime) {
        co_return OperationCapabilities(cached_->capabilities);
    }
    if (inFlight_ && inFlight_->key == key) {
        const Completion<OperationCapabilities> joined = inFlight_->completion;
        co_return co_await joined;
    }
    Completion<OperationCapabilities> completion;
    inFlight_ = InFlight{key, completion};
    std::optional<OperationCapabilities> capabilities;
    std::exception_ptr error;
    try {
        capabilities = co_await requestCapabilities(deviceId, deviceKey, timeout);
    } catch (...) {
        error = std::current_exception();
    }
    if (inFlight_ && inFlight_->completion.sameAs(completion)) inFlight_.reset();
    if (error) {
        completion.setError(error);
        std::rethrow_exception(error);
    }
    cached_ = Cached{*capabilities, clock_.now(), key};
    completion.setValue(*capabilities);
    co_return OperationCapabilities(*capabilities);
}

}  // namespace nurv
