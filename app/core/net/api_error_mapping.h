#pragma once
// Turning the server's raw answers into JSON or typed errors, and sorting
// failures into those worth a retry and those that show the network gone.

#include "core/base/json.h"
#include "core/net/http_types.h"

#include <exception>
#include <optional>
#include <string>

namespace nurv {

// The body as strict UTF-8; malformed bytes raise FormatError.
std::string decodeStrictUtf8Body(const RawHttpResponse& response);

// Blank text: {}; a JSON object: itself; another JSON value v: {"value": v};
// not JSON: FormatError.
Json decodeApiJsonObject(const std::string& text);

// ClientUpdateRequiredError for 426, else ApiHttpError, with `bodyText` (or
// the body decoded leniently). The text is cleared of secrets first.
std::exception_ptr apiErrorFromResponse(const RawHttpResponse& response,
                                        const std::optional<std::string>& bodyText = std::nullopt);

// A 2xx answer as decodeApiJsonObject; any other status raises the error of
// apiErrorFromResponse.
Json decodeApiResponseOrThrow(const RawHttpResponse& response);

// Replaces the access token, the device key (both trimmed) and the values of
// extra headers whose name contains "secret" by "<redacted>".
std::string redactSecretsInErrorBody(const std::string& text, const std::string& accessToken,
                                     const HttpHeaders& extraHeaders, const std::string& deviceKey);

// Time-outs, socket failures, the offline error and 502/503/504 answers.
bool isTransientNetworkError(const std::exception_ptr& error);

// A failure that shows the network to be unreachable (it opens the offline
// window): the offline error, socket errors other than a dropped
// connection, and client errors naming a failed lookup or refusal.
bool isOfflineClassError(const std::exception_ptr& error);

// True for HttpTimeoutError and other deadline failures.
bool isTimeoutError(const std::exception_ptr& error);

}  // namespace nurv
