/*
 * Fetches the update manifest from an address derived from the base URL and returns it parsed. The
 * base and the derived address must both be trusted before a request is made. A 2xx body must be a
 * JSON object; other statuses become a StateError.
 */
#include "core/update/update_feed.h"

#include "core/base/errors.h"
#include "core/base/text.h"
#include "core/net/api_error_mapping.h"
#include "core/net/app_http_client.h"

namespace nurv {

QCoro::Task<UpdateManifest> fetchUpdateManifest(Clock& clock, std::string baseUrl, UpdateFeedLimits limits) {
    const QUrl base(toQString(baseUrl), QUrl::StrictMode);
    const QUrl address = updateManifestUrl(baseUrl);
    if (!isTrustedUpdateAddress(base) || !isTrustedUpdateAddress(address)) throw StateError(kFeedInsecureText);

    HttpRequest request;
    request.method = "GET";
    request.url = toStdString(address.toString(QUrl::FullyEncoded));
    request.headers = {{"Accept", "application/json"}};
    request.maxRedirects = 5;
    request.sameOriginRedirectsOnly = true;
    request.timeout = limits.timeout;
    request.responseByteLimit = limits.byteLimit;

    AppHttpClient client(clock);
    const AppHttpClientCloser closes{client};
    const RawHttpResponse response = co_await client.send(std::move(request));
    // Decoded before the status check so that the server's text can be quoted: a 500 with the body
    // "busy" gives the prefix followed by "busy".
    const std::string text = decodeStrictUtf8Body(response);
    if (response.status >= 200 && response.status <= 299) {
        Json document;
        try {
            document = Json::parse(text);
        } catch (const Json::exception& error) {
            // Callers see a FormatError rather than an exception type of the JSON library.
            throw FormatError(error.what());
        }
        if (!document.is_object()) throw StateError(kFeedInvalidText);
        co_return readUpdateManifest(document, base);
    }
    if (response.status == 404) throw StateError(kFeedNotPublishedText);
    throw StateError(kFeedFailedPrefix + text);
}

}  // namespace nurv
