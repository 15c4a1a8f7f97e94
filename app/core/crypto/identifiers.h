#pragma once
// Identifiers: random version-4 UUIDs, name-based version-5 UUIDs and random
// lower-case hex strings. UUID text is 36 characters: lower-case hex in
// groups of 8, 4, 4, 4 and 12 joined by "-".

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace nurv {

// A source of random integers: called with a bound, yields a value in
// 0..bound-1.
using RandomSource = std::function<std::uint32_t(std::uint32_t bound)>;

// A random UUID of version 4 from the shared secure source, or from the
// given source (16 draws below 256).
std::string generateUuidV4();
std::string generateUuidV4(const RandomSource& source);
// A new request's operation id: a random version-4 UUID.
inline std::string newRequestUuid() { return generateUuidV4(); }

// Two lower-case hex digits of a byte 0..255.
std::string formatHexByte(int byte);

// `length` lower-case hex digits from the shared secure source.
std::string randomHexString(std::size_t length);

// The RFC 4122 version-5 UUID of a namespace UUID (any case, dashes
// optional) and a name (its UTF-8 bytes). A namespace that is not 32 hex
// digits raises the StateError "Некорректный UUID бизнес-операции.".
std::string deriveNameBasedUuid(std::string_view namespaceUuid, std::string_view name);

}  // namespace nurv
