#pragma once
// The reason word a failed pilot step leaves in the `drainOnly` status, and
// the two tests that decide whether a failure is only the network's.

#include <exception>
#include <string>

namespace nurv {

// A time-out, a socket or system network error, one of the HTTP client's
// four "Connection closed ..." failures, an HTTP 502, 503 or 504 answer, or
// a coded wrapper around one of these.
bool isTransientNetworkFailure(const std::exception_ptr& error);

// The request layer's offline refusal, a coded wrapper around a retryable
// failure, or a transient network failure.
bool isRetryableDirectoryFailure(const std::exception_ptr& error);

// First match wins: "offlineRestartUnsupported" for a transient network
// failure; the code of the pipeline's coded errors; "onlineAuthorizationRejected"
// for an HTTP 401 answer; the code of the server's and the other coded
// errors; "onlineProtocolInvalid" for format and argument errors;
// "onlineAuthorizationFailed" for anything else.
std::string classifyPilotOnlineFailure(const std::exception_ptr& error);

// The same classification under the name the status code uses.
inline std::string pilotFailureReason(const std::exception_ptr& error) { return classifyPilotOnlineFailure(error); }

}  // namespace nurv
