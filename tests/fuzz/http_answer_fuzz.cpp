// The server's raw answers: the input is "<status>\n", header lines
// "name: value" up to an empty line, then the body bytes. Decoding gives the
// JSON object, a FormatError or the typed HTTP error; an error's body is
// cleared of secrets (a second redaction changes nothing), known secrets do
// not survive redactSecretsInErrorBody, and the failure classes agree with
// the status.
//
// Rate: 700 to 1 200 inputs a second on one core of the shared machine (25 s
// from the seeds), about 1 000 and under it when the machine is loaded,
// because each body of up to 4 KiB is redacted up to five times (the
// refusal, the checks that a second redaction changes nothing, the known
// secrets), every byte through the coverage instrumentation's comparisons:
// the redaction takes two thirds of the time.

#include "core/base/errors.h"
#include "core/base/text.h"
#include "core/net/api_error_mapping.h"
#include "core/text/redaction.h"

#include "fuzz_support.h"

#include <algorithm>
#include <charconv>

namespace nurv {
namespace {

RawHttpResponse readResponse(std::string_view text) {
    RawHttpResponse response;
    std::size_t lineEnd = text.find('\n');
    const std::string_view statusLine = text.substr(0, lineEnd);
    std::from_chars(statusLine.data(), statusLine.data() + statusLine.size(), response.status);
    std::size_t pos = lineEnd == std::string_view::npos ? text.size() : lineEnd + 1;
    while (pos < text.size()) {
        lineEnd = text.find('\n', pos);
        const std::string_view line = text.substr(pos, lineEnd == std::string_view::npos ? lineEnd : lineEnd - pos);
        pos = lineEnd == std::string_view::npos ? text.size() : lineEnd + 1;
        if (line.empty()) break;
        const std::size_t colon = line.find(':');
        std::string name(line.substr(0, colon));
        std::transform(name.begin(), name.end(), name.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        const std::string value(colon == std::string_view::npos ? std::string_view() : line.substr(colon + 1));
        response.headers.emplace_back(std::move(name), trimText(value));
    }
    response.body = std::string(text.substr(pos));
    return response;
}

void checkRedacted(const std::string& text) {
    fuzz::require(redactSecretText(text) == text, "a redacted text still holds a secret: " + text);
}

void checkHttpError(const std::exception_ptr& error, int status) {
    try {
        std::rethrow_exception(error);
    } catch (const ClientUpdateRequiredError& update) {
        fuzz::require(status == 426 && update.status() == 426, "update required for status " + std::to_string(status));
        checkRedacted(update.body());
    } catch (const ApiHttpError& http) {
        fuzz::require(status != 426 && http.status() == status, "HTTP error of another status");
        checkRedacted(http.body());
    }
    const bool transient = status == 502 || status == 503 || status == 504;
    fuzz::require(isTransientNetworkError(error) == transient, "transient class disagrees with the status");
    fuzz::require(!isOfflineClassError(error) && !isTimeoutError(error), "an answer counted as offline or timeout");
}

// A secret is gone when it cannot be rebuilt from the marker and the text
// around it (it holds no angle bracket and is no part of the marker).
bool secretMustVanish(const std::string& secret) {
    return !secret.empty() && secret.find_first_of("<>") == std::string::npos &&
           std::string_view(redactedMarker).find(secret) == std::string_view::npos;
}

void checkKnownSecrets(const RawHttpResponse& response) {
    const std::string token = findHttpHeader(response.headers, "x-access-token").value_or("");
    const std::string deviceKey = findHttpHeader(response.headers, "x-device-key").value_or("");
    const std::string cleared = redactSecretsInErrorBody(response.body, token, response.headers, deviceKey);
    std::vector<std::string> secrets{trimText(token), trimText(deviceKey)};
    for (const auto& [name, value] : response.headers) {
        if (name.find("secret") != std::string::npos) secrets.push_back(value);
    }
    for (const std::string& secret : secrets) {
        if (secretMustVanish(secret)) {
            fuzz::require(cleared.find(secret) == std::string::npos, "a known secret survived: " + secret);
        }
    }
}

}  // namespace
}  // namespace nurv

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace nurv;
    const RawHttpResponse response = readResponse(fuzz::inputText(data, size));
    const bool success = response.status >= 200 && response.status <= 299;
    try {
        const Json answer = decodeApiResponseOrThrow(response);
        fuzz::require(success && answer.is_object(), "an answer decoded to no object or from a failure status");
    } catch (const ApiHttpError&) {
        fuzz::require(!success, "a success status raised an HTTP error");
        checkHttpError(std::current_exception(), response.status);
    } catch (const FormatError&) {
        // Not UTF-8, or a success whose body is no JSON.
    }
    checkHttpError(apiErrorFromResponse(response), response.status);
    checkRedacted(redactSecretText(response.body));
    checkKnownSecrets(response);
    return 0;
}
