#pragma once
// The plain records of the HTTP layer: headers, a request to send and the
// raw answer, plus the address checks that guard credentials.

#include "core/base/instant.h"
#include "core/base/json.h"

#include <QUrl>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace nurv {

// Header names and values in the order they are sent. Names compare without
// regard to ASCII case.
using HttpHeaders = std::vector<std::pair<std::string, std::string>>;

// Sets `name` to `value`, replacing an existing header of the same name.
void setHttpHeader(HttpHeaders& headers, const std::string& name, std::string value);
// The value of `name`, or nothing.
std::optional<std::string> findHttpHeader(const HttpHeaders& headers, const std::string& name);

// A request body read chunk by chunk while it is sent (an upload that never
// sits whole in memory): its declared length and the reader, which fills up
// to `size` bytes and returns how many it gave, 0 at the end, -1 on a failure.
struct HttpStreamedBody {
    std::int64_t length = 0;
    std::function<std::int64_t(char* data, std::int64_t size)> read;
};

struct HttpRequest {
    std::string method;  // "GET", "POST", ...
    std::string url;     // absolute address
    HttpHeaders headers;
    std::optional<std::string> body;
    // Sent instead of `body` when set (POST and PATCH only).
    std::optional<HttpStreamedBody> streamedBody;
    // Deadline of this request on the client's clock; none: no deadline of its own.
    std::optional<Duration> timeout;
    // Reading stops and the request fails once the body exceeds this many bytes.
    std::optional<std::int64_t> responseByteLimit;
    // Redirects followed at most; 0 hands a 3xx answer back as it is.
    int maxRedirects = 0;
    // The body carries a password or a token (headers are recognised by name).
    bool carriesCredentials = false;
    // Redirects must stay on the request's scheme, host and port even when
    // nothing secret is sent (a feed that may only come from its server).
    bool sameOriginRedirectsOnly = false;
    // Redirects may lead to another server but only over https (or plain
    // http to a loopback host).
    bool secureRedirectsOnly = false;
    // Waiting for the response head is limited to this, counted from sending.
    std::optional<Duration> headTimeout;
    // At most this may pass without a byte of the body after the head.
    std::optional<Duration> stallTimeout;
    // Reading the whole body after the head is limited to this.
    std::optional<Duration> bodyTimeout;
    // When set, the body goes to the sink chunk by chunk as it arrives and
    // the answer's body stays empty (large downloads never sit in memory).
    // A false return stops the request with an error.
    std::function<bool(const char* data, std::int64_t size)> bodySink;
};

struct RawHttpResponse {
    int status = 0;
    HttpHeaders headers;  // lower-case names
    std::string body;     // bytes as received (decompressed)
};

// Query parameters in order.
using QueryParameters = std::vector<std::pair<std::string, std::string>>;

// Replaces the query of `url` by the parameters, every name and value
// percent-encoded (so "&", "=", "+" and "#" in a value stay data).
void setUrlQuery(QUrl& url, const QueryParameters& parameters);

// True when a header carries a credential: Authorization, X-Device-Key,
// X-API-Key, or a name containing "secret".
bool isCredentialHeader(const std::string& name);
bool carriesCredentialHeaders(const HttpHeaders& headers);

// True when a JSON body carries a password, a token, a device key, an API
// key or a secret under one of its top-level keys.
bool jsonBodyCarriesCredentials(const Json& body);

// localhost, 127.0.0.0/8 or ::1.
bool isLoopbackHost(const QString& host);
// https, or http to a loopback host.
bool isCredentialSafeAddress(const QUrl& url);
// Same scheme, host and port.
bool isSameOrigin(const QUrl& a, const QUrl& b);

// Raises InsecureTransportError unless the address may carry credentials.
void requireCredentialSafeAddress(const QUrl& url);

}  // namespace nurv
