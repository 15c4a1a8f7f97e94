#pragma once
// The text of the exception a call raises, or "none", so that tables of
// refused inputs can compare texts.

#include <exception>
#include <string>

namespace nurv::testing {

template <typename Run>
std::string failureText(Run run) {
    try {
        run();
    } catch (const std::exception& error) {
        return error.what();
    }
    return "none";
}

}  // namespace nurv::testing
