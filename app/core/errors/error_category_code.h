#pragma once
// The short code of a failure's kind that the sync status and the support
// diagnostics report ("http_409", "timeout", "network_unavailable", ...).

#include <exception>
#include <string>

namespace nurv {

// "http_" + status for an ApiHttpError; "timeout" for time-outs (deadline
// and HTTP time-out errors); "network_unavailable" for transport failures
// below HTTP (socket, connection, TLS) and the open offline window;
// "state_error" and "format_error" for those families; "runtime_" + the
// unqualified type name as a safe key of at most 48 characters
// (sanitizeIdentifierKey) for other exceptions; "sync_error" for anything
// without a type or whose key is empty (no exception, or one not derived
// from std::exception).
std::string errorCategoryCode(const std::exception_ptr& error);
std::string errorCategoryCode(const std::exception& error);

}  // namespace nurv
