#include "core/net/api_error_mapping.h"

#include "core/base/text.h"
#include "core/errors/errors_http.h"
#include "core/text/redaction.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace nurv {

namespace {

template <std::size_t N>
bool containsAny(const std::string& text, const std::array<std::string_view, N>& words) {
    return std::any_of(words.begin(), words.end(),
                       [&](std::string_view word) { return text.find(word) != std::string::npos; });
}

constexpr std::array<std::string_view, 6> droppedConnectionWords{"connection reset",
                                                                 "connection closed",
                                                                 "connection aborted",
                                                                 "connection terminated",
                                                                 "software caused connection abort",
                                                                 "broken pipe"};

constexpr std::array<std::string_view, 8> offlineClientWords{
    "failed host lookup", "host lookup",        "network is unreachable", "network unreachable",
    "no route to host",   "connection refused", "failed to fetch",        "offline"};

constexpr std::array<std::string_view, 3> tlsWords{"certificate", "handshake", "tls"};

constexpr std::array<std::string_view, 17> transientClientWords{"socketexception",
                                                                "failed host lookup",
                                                                "host lookup",
                                                                "network is unreachable",
                                                                "network unreachable",
                                                                "no route to host",
                                                                "connection refused",
                                                                "connection reset",
                                                                "connection closed",
                                                                "connection aborted",
                                                                "connection terminated",
                                                                "connection timed out",
                                                                "software caused connection abort",
                                                                "broken pipe",
                                                                "response lost",
                                                                "failed to fetch",
                                                                "offline"};

}  // namespace

std::string decodeStrictUtf8Body(const RawHttpResponse& response) {
    if (!isValidUtf8(response.body)) throw FormatError("HTTP response body is not valid UTF-8.");
    return response.body;
}

Json parseServerJsonText(const std::string& text) {
    constexpr const char* refusal = "Некорректный ответ сервера";
    if (jsonNestsDeeperThan(text, kMaxServerJsonNesting)) throw FormatError(refusal);
    try {
        return Json::parse(text);
    } catch (const Json::exception&) {
        // Syntax errors, and numbers beyond the range of a double (out_of_range).
        throw FormatError(refusal);
    }
}

Json decodeApiJsonObject(const std::string& text) {
    if (isBlank(text)) return Json::object();
    Json value = parseServerJsonText(text);
    if (value.is_object()) return value;
    return Json{{"value", std::move(value)}};
}

std::exception_ptr apiErrorFromResponse(const RawHttpResponse& response, const std::optional<std::string>& bodyText) {
    const std::string text = redactSecretText(
        bodyText ? *bodyText
                 : toStdString(QString::fromUtf8(response.body.data(), static_cast<qsizetype>(response.body.size()))));
    if (response.status == 426) return std::make_exception_ptr(ClientUpdateRequiredError(text));
    return std::make_exception_ptr(ApiHttpError(response.status, text));
}

Json decodeApiResponseOrThrow(const RawHttpResponse& response) {
    const std::string text = decodeStrictUtf8Body(response);
    if (response.status >= 200 && response.status <= 299) return decodeApiJsonObject(text);
    std::rethrow_exception(apiErrorFromResponse(response, text));
}

namespace {

constexpr std::array<std::string_view, 7> secretBodyMembers{
    "password", "current_password", "new_password", "access_token", "refresh_token", "api_key", "device_key"};

void collectBodySecrets(const Json& value, std::vector<std::string>& secrets) {
    if (value.is_object()) {
        for (const auto& item : value.items()) {
            const bool secret =
                std::find(secretBodyMembers.begin(), secretBodyMembers.end(), item.key()) != secretBodyMembers.end();
            if (secret && item.value().is_string()) {
                const std::string& text = item.value().get_ref<const std::string&>();
                if (!text.empty()) secrets.push_back(text);
                const std::string trimmed = trimText(text);
                if (!trimmed.empty() && trimmed != text) secrets.push_back(trimmed);
            } else {
                collectBodySecrets(item.value(), secrets);
            }
        }
    } else if (value.is_array()) {
        for (const Json& element : value) collectBodySecrets(element, secrets);
    }
}

}  // namespace

std::vector<std::string> requestBodySecrets(const Json& body) {
    std::vector<std::string> secrets;
    collectBodySecrets(body, secrets);
    return secrets;
}

std::string redactSecretsInErrorBody(const std::string& text, const std::string& accessToken,
                                     const HttpHeaders& extraHeaders, const std::string& deviceKey,
                                     const std::optional<Json>& requestBody,
                                     const std::vector<std::string>& knownSecrets) {
    std::vector<std::string> secrets{trimText(accessToken), trimText(deviceKey)};
    secrets.insert(secrets.end(), knownSecrets.begin(), knownSecrets.end());
    for (const auto& [name, value] : extraHeaders) {
        if (isCredentialHeader(name)) secrets.push_back(value);
    }
    if (requestBody) {
        for (std::string& secret : requestBodySecrets(*requestBody)) secrets.push_back(std::move(secret));
    }
    return redactSecretValues(text, secrets);
}

bool isTimeoutError(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const DeadlineExceededError&) {
        return true;
    } catch (...) {
        return false;
    }
}

bool isLostAnswer(const std::exception_ptr& error) {
    if (isTimeoutError(error)) return true;
    try {
        std::rethrow_exception(error);
    } catch (const HttpNoAnswerError&) {
        return true;
    } catch (...) {
    }
    return false;
}

bool isTransientNetworkError(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const ApiOfflineError&) {
        return true;
    } catch (const DeadlineExceededError&) {
        return true;
    } catch (const HttpTlsError&) {
        return false;
    } catch (const HttpSocketError&) {
        return true;
    } catch (const ApiHttpError& http) {
        return http.status() == 502 || http.status() == 503 || http.status() == 504;
    } catch (const HttpClientError& client) {
        const std::string text = toLowerAscii(client.what());
        if (containsAny(text, tlsWords)) return false;
        return containsAny(text, transientClientWords);
    } catch (...) {
        return false;
    }
}

bool isOfflineClassError(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const ApiOfflineError&) {
        return true;
    } catch (const HttpTlsError&) {
        return false;
    } catch (const HttpSocketError& socket) {
        return !containsAny(toLowerAscii(socket.what()), droppedConnectionWords);
    } catch (const HttpClientError& client) {
        return containsAny(toLowerAscii(client.what()), offlineClientWords);
    } catch (...) {
        return false;
    }
}

}  // namespace nurv
