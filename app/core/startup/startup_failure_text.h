#pragma once
// The text a person reads in the window when the start-up failed, so that a
// broken configuration file or a refused database is named, not hidden.

#include <exception>
#include <string>

namespace nurv {

inline constexpr const char* kStartupFailedText = "Программа не запустилась.";

// kStartupFailedText, then: for a file that could not be read, the file's
// path and what to check; for a database failure databaseFaultText; for
// any other failure its own text (a refusal
// meant for a person, such as a database of a newer build, is Russian).
std::string startupFailureText(const std::exception_ptr& failure);

}  // namespace nurv
