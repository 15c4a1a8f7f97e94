#pragma once
// Failures of the HTTP transport: no usable HTTP answer was received.

#include "core/base/errors.h"
#include "core/base/instant.h"

#include <string>

namespace nurv {

// A request failed below HTTP (connection, protocol, proxy); the text is the
// transport's description.
class HttpClientError : public AppError {
public:
    using AppError::AppError;
};

// A connection-level failure: refused, reset, closed, unreachable, host lookup.
class HttpSocketError : public HttpClientError {
public:
    using HttpClientError::HttpClientError;
};

// The connection closed after the request went out and before any byte of
// an answer: the server may or may not have acted on it. A non-idempotent
// request that ends so is never sent again by the transport; its caller
// decides (a command submit waits for its receipt probe).
class HttpNoAnswerError : public HttpSocketError {
public:
    using HttpSocketError::HttpSocketError;
};

// A TLS failure: certificate or handshake.
class HttpTlsError : public HttpClientError {
public:
    using HttpClientError::HttpClientError;
};

// A request or a whole retry loop ran out of time.
class HttpTimeoutError : public DeadlineExceededError {
public:
    HttpTimeoutError(const std::string& what, Duration timeout) : DeadlineExceededError(what), timeout_(timeout) {}
    Duration timeout() const { return timeout_; }

private:
    Duration timeout_;
};

// An answer longer than the request's byte limit: reading stopped at the
// limit. Text form "Bounded API response is too large.".
class ResponseTooLargeError : public FormatError {
public:
    ResponseTooLargeError() : FormatError("Bounded API response is too large.") {}
};

// A request with credentials that would leave the protected channel: a plain
// address other than loopback, or a redirect to another server.
class InsecureTransportError : public StateError {
public:
    using StateError::StateError;
};

}  // namespace nurv
