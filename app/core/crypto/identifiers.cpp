/*
 * Builds UUIDs and hex strings from random bytes or from a hash. Each UUID path fills 16 bytes and
 * ends in formatUuid, which stamps the version and variant bits and writes the text. The
 * name-based path is deterministic: equal namespace and name give the same UUID.
 */
#include "core/crypto/identifiers.h"

#include "core/base/errors.h"
#include "core/base/text.h"
#include "core/crypto/digests.h"
#include "core/crypto/secure_random.h"

#include <algorithm>
#include <array>

namespace nurv {

namespace {

using UuidBytes = std::array<unsigned char, 16>;

constexpr char kHexDigits[] = "0123456789abcdef";

// The version comes already shifted into the high half of its byte: with 0x40, byte 6 of 0xAB
// becomes 0x4B. Byte 8 keeps its low six bits, so 0xFF becomes 0xBF.
std::string formatUuid(UuidBytes bytes, unsigned char version) {
    bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0F) | version);
    bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3F) | 0x80);
    std::string out;
    out.reserve(36);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) out += '-';
        out += formatHexByte(bytes[i]);
    }
    return out;
}

// Expects a lower-case hex digit and checks nothing; 'b' gives 11.
int hexValue(char c) { return c <= '9' ? c - '0' : c - 'a' + 10; }

}  // namespace

std::string formatHexByte(int byte) {
    if (byte < 0 || byte > 255) throw ArgumentError("A byte must lie in 0..255.");
    return std::string{kHexDigits[byte >> 4], kHexDigits[byte & 0xF]};
}

std::string generateUuidV4() {
    UuidBytes bytes;
    fillSecureRandom(bytes.data(), bytes.size());
    return formatUuid(bytes, 0x40);
}

std::string generateUuidV4(const RandomSource& source) {
    UuidBytes bytes;
    for (auto& byte : bytes) {
        const std::uint32_t value = source(256);
        // Checked before the cast, which would otherwise turn 256 into 0 unnoticed.
        if (value > 255) throw ArgumentError("Random source returned a value out of range.");
        byte = static_cast<unsigned char>(value);
    }
    return formatUuid(bytes, 0x40);
}

// An odd length rounds the byte count up: 5 digits take 3 bytes, and the low half of the last one
// goes unused.
std::string randomHexString(std::size_t length) {
    std::string out;
    out.reserve(length);
    // Each random byte gives two uniform hex digits.
    std::string bytes((length + 1) / 2, '\0');
    fillSecureRandom(bytes.data(), bytes.size());
    for (std::size_t i = 0; i < length; ++i) {
        const auto byte = static_cast<unsigned char>(bytes[i / 2]);
        out += kHexDigits[i % 2 == 0 ? byte >> 4 : byte & 0xF];
    }
    return out;
}

std::string deriveNameBasedUuid(std::string_view namespaceUuid, std::string_view name) {
    std::string digits;
    for (char c : namespaceUuid) {
        if (c != '-') digits += c;
    }
    // Lowering must come before the check, as both it and hexValue know only 'a'..'f'.
    digits = toLowerText(digits);
    const bool valid = digits.size() == 32 && std::all_of(digits.begin(), digits.end(), [](char c) {
                           return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
                       });
    if (!valid) throw StateError("Некорректный UUID бизнес-операции.");
    std::string input;
    input.reserve(16 + name.size());
    // The hash covers the namespace as 16 raw bytes, not as its text, followed directly by the
    // name.
    for (std::size_t i = 0; i < 32; i += 2) {
        input += static_cast<char>(hexValue(digits[i]) * 16 + hexValue(digits[i + 1]));
    }
    input.append(name);
    const Sha1Digest digest = sha1Digest(input);
    UuidBytes bytes;
    // Only the first 16 of the 20 SHA-1 bytes enter the UUID.
    std::copy_n(digest.begin(), bytes.size(), bytes.begin());
    return formatUuid(bytes, 0x50);
}

}  // namespace nurv
