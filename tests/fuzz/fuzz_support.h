#pragma once
// What every fuzz target shares: the input bytes as text and JSON, and the
// check that turns a broken property into a finding.

#include "core/base/json.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

namespace nurv::fuzz {

inline std::string_view inputText(const std::uint8_t* data, std::size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

// A property that does not hold is a finding: report it and stop the run so
// that libFuzzer keeps the input.
[[noreturn]] inline void finding(const std::string& what) {
    std::fprintf(stderr, "fuzz finding: %s\n", what.c_str());
    std::abort();
}

inline void require(bool holds, const std::string& what) {
    if (!holds) finding(what);
}

// The input read as JSON text; nothing when it is no JSON.
inline std::optional<Json> inputJson(const std::uint8_t* data, std::size_t size) {
    return tryParseJson(inputText(data, size));
}

}  // namespace nurv::fuzz
