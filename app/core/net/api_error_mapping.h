#pragma once
// Turning the server's raw answers into JSON or typed errors, and sorting
// failures into those worth a retry and those that show the network gone.

#include "core/base/errors.h"
#include "core/base/json.h"
#include "core/net/http_types.h"

#include <exception>
#include <optional>
#include <string>
#include <vector>

namespace nurv {

// The body as strict UTF-8; malformed bytes raise FormatError.
std::string decodeStrictUtf8Body(const RawHttpResponse& response);

// The deepest nesting of arrays and objects a server answer may have (its
// refusals' bodies included).
inline constexpr int kMaxServerJsonNesting = kMaxErrorBodyNesting;

// The JSON value of a server answer's text. Text that is not JSON, or that
// nests deeper than kMaxServerJsonNesting, raises FormatError
// "Некорректный ответ сервера" (the parser's own text names offsets and
// bytes, not for staff).
Json parseServerJsonText(const std::string& text);

// Blank text: {}; a JSON object: itself; another JSON value v: {"value": v};
// not JSON (parseServerJsonText): FormatError.
Json decodeApiJsonObject(const std::string& text);

// ClientUpdateRequiredError for 426, else ApiHttpError, with `bodyText` (or
// the body decoded leniently). The text is cleared of secrets first.
std::exception_ptr apiErrorFromResponse(const RawHttpResponse& response,
                                        const std::optional<std::string>& bodyText = std::nullopt);

// A 2xx answer as decodeApiJsonObject; any other status raises the error of
// apiErrorFromResponse.
Json decodeApiResponseOrThrow(const RawHttpResponse& response);

// Replaces the secrets of the request that the answer belongs to by
// "<redacted>" wherever they appear, also where the server echoes them under
// another key: the access token, the device key (both trimmed), the values
// of extra credential headers (isCredentialHeader: a name containing
// "secret", X-API-Key, ...) and the password, token and key members of the
// request body (at any depth; see requestBodySecrets), and `knownSecrets`.
std::string redactSecretsInErrorBody(const std::string& text, const std::string& accessToken,
                                     const HttpHeaders& extraHeaders, const std::string& deviceKey,
                                     const std::optional<Json>& requestBody = std::nullopt,
                                     const std::vector<std::string>& knownSecrets = {});

// The non-empty text values of the members "password", "current_password",
// "new_password", "access_token", "refresh_token", "api_key" and
// "device_key" anywhere in `body`.
std::vector<std::string> requestBodySecrets(const Json& body);

// Time-outs, socket failures, the offline error and 502/503/504 answers.
bool isTransientNetworkError(const std::exception_ptr& error);

// A failure that shows the network to be unreachable (it opens the offline
// window): the offline error, socket errors other than a dropped
// connection, and client errors naming a failed lookup or refusal.
bool isOfflineClassError(const std::exception_ptr& error);

// True for HttpTimeoutError and other deadline failures.
bool isTimeoutError(const std::exception_ptr& error);

// The request went out and no answer came (a time-out, or the connection
// ended before the answer): the server may have carried it out, so the
// outcome is unknown until the server is asked.
bool isLostAnswer(const std::exception_ptr& error);

}  // namespace nurv
