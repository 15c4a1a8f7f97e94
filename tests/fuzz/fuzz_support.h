#pragma once
// What every fuzz target shares: the input bytes as text and JSON, and the
// check that turns a broken property into a finding.

#include "core/base/errors.h"
#include "core/base/json.h"
#include "core/net/api_error_mapping.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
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

// A new folder under the temporary folder, removed with everything in it
// when the target ends (a finding keeps it for a look).
class TemporaryFolder {
public:
    explicit TemporaryFolder(const char* prefix) {
        std::string pattern = (std::filesystem::temp_directory_path() / (std::string(prefix) + "-XXXXXX")).string();
        if (mkdtemp(pattern.data()) == nullptr) finding("no temporary folder");
        path_ = pattern;
    }
    ~TemporaryFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// The input read as JSON text; nothing when it is no JSON.
inline std::optional<Json> inputJson(const std::uint8_t* data, std::size_t size) {
    return tryParseJson(inputText(data, size));
}

// The input decoded as the API client decodes a server answer (blank text
// {}, another value than an object under "value"); nothing when it is not
// JSON or nests deeper than the client accepts.
inline std::optional<Json> inputServerAnswer(const std::uint8_t* data, std::size_t size) {
    try {
        return decodeApiJsonObject(std::string(inputText(data, size)));
    } catch (const FormatError&) {
        return std::nullopt;
    }
}

}  // namespace nurv::fuzz
