#pragma once
// The text of a caught failure, for log lines and status texts.

#include <exception>
#include <string>

namespace nurv {

// what() of a std::exception, else "unknown error".
std::string exceptionText(const std::exception_ptr& error);

}  // namespace nurv
