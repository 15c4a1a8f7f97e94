#pragma once
// Digests as lower-case hex text.

#include <array>
#include <string>
#include <string_view>

namespace nurv {

using Sha256Digest = std::array<unsigned char, 32>;
using Sha1Digest = std::array<unsigned char, 20>;

Sha256Digest sha256Digest(std::string_view bytes);
Sha1Digest sha1Digest(std::string_view bytes);

// Lower-case hex of bytes, two digits per byte.
std::string lowerHex(const unsigned char* bytes, std::size_t size);

// 64 lower-case hex digits of the SHA-256 of the text's UTF-8 bytes.
std::string sha256HexOfText(std::string_view text);

}  // namespace nurv
