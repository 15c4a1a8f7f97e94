#pragma once
// The text of a caught failure, for the failure texts the sync engine stores
// and logs.

#include <exception>
#include <string>

namespace nurv {

// The exception's what(), or `fallback` for a failure that is no std::exception.
std::string failureText(const std::exception_ptr& failure, const std::string& fallback = "unknown error");

}  // namespace nurv
