#pragma once
// Field rules of the closed payload contracts whose every failure carries one
// fixed message: each check raises ContractFormatError(message) when the
// value breaks its rule. The texts of the rules are the contracts' own.

#include "core/base/instant.h"
#include "core/base/json.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nurv {

// The largest payload of a command, as canonical UTF-8 JSON.
inline constexpr std::size_t kCommandPayloadMaxBytes = 65536;

// What a contract's own envelope rule reads of the envelope.
struct ContractEnvelopeFacts {
    std::optional<std::int64_t> expectedRevision;
    std::vector<std::string> dependencies;
    bool hasActorEmployee = false;
    Instant occurredAt;
};

class ContractFieldRules {
public:
    explicit ContractFieldRules(std::string message) : message_(std::move(message)) {}

    [[noreturn]] void fail() const;
    void require(bool condition) const {
        if (!condition) fail();
    }

    // The object's key set is exactly required plus any of optional.
    const Json& object(const Json& value, const std::vector<std::string_view>& required,
                       const std::vector<std::string_view>& optional = {}) const;
    const Json& member(const Json& object, std::string_view key) const;
    // Lower-case hex UUID of any version.
    std::string uuid(const Json& value) const;
    std::string optionalUuid(const Json& value) const;  // "" for null
    // 64 lower-case hex digits.
    std::string sha256(const Json& value) const;
    // "YYYY-MM-DDTHH:MM:SS[.ffffff]Z" in its canonical form, year 1..9999.
    Instant timestamp(const Json& value) const;
    std::int64_t integer(const Json& value, std::int64_t min, std::int64_t max) const;
    bool boolean(const Json& value) const;
    std::string oneOf(const Json& value, const std::vector<std::string_view>& values) const;
    // min..max code points; no blank ends, no control character other than
    // tab, line feed and carriage return, no U+007F, U+FEFF or ill-formed
    // UTF-8.
    std::string text(const Json& value, std::size_t minCodePoints, std::size_t maxCodePoints) const;
    const Json& list(const Json& value, std::size_t minSize, std::size_t maxSize) const;

private:
    std::string message_;
};

// Lower-case hex digits only, of exactly the given length.
bool isLowerHexText(std::string_view text, std::size_t length);

}  // namespace nurv
