/*
 * Computes SHA-256 through libsodium and SHA-1 through Qt, both into fixed-size arrays of raw
 * bytes. Hex text is a separate step, so callers that need the bytes themselves skip it.
 */
#include "core/crypto/digests.h"

#include "core/crypto/secure_random.h"

#include <QByteArray>
#include <QCryptographicHash>

#include <algorithm>

#include <sodium.h>

namespace nurv {

std::string lowerHex(const unsigned char* bytes, std::size_t size) {
    static constexpr char kHexDigits[] = "0123456789abcdef";
    std::string out;
    out.reserve(size * 2);
    for (std::size_t i = 0; i < size; ++i) {
        // The high half goes first, so byte 0xA7 becomes "a7".
        out += kHexDigits[bytes[i] >> 4];
        out += kHexDigits[bytes[i] & 0xF];
    }
    return out;
}

Sha256Digest sha256Digest(std::string_view bytes) {
    // Stops the build if the array and the length libsodium writes ever differ, as the call below
    // gets no size for its output.
    static_assert(crypto_hash_sha256_BYTES == std::tuple_size_v<Sha256Digest>);
    ensureSodiumInitialized();
    Sha256Digest digest;
    crypto_hash_sha256(digest.data(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    return digest;
}

Sha1Digest sha1Digest(std::string_view bytes) {
    const QByteArray hash = QCryptographicHash::hash(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())),
                                                     QCryptographicHash::Sha1);
    Sha1Digest digest;
    // Copies digest.size() bytes, 20, which is exactly the length of a SHA-1 result.
    std::copy_n(reinterpret_cast<const unsigned char*>(hash.constData()), digest.size(), digest.begin());
    return digest;
}

std::string sha256HexOfText(std::string_view text) {
    const Sha256Digest digest = sha256Digest(text);
    return lowerHex(digest.data(), digest.size());
}

}  // namespace nurv
