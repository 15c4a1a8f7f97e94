/*
 * Derives a repeatable refund id in two steps: the payment's details are joined into an identity
 * text, then that text and the attempt number are hashed and shaped as a UUID. Changing any
 * character of either text format changes the ids, so a retry would no longer match its earlier
 * request.
 */
#include "core/crypto/kassa_refund_ids.h"

#include "core/crypto/digests.h"

#include <cstdio>

namespace nurv {

std::string kassaRefundIdentityText(const std::string& subjectKind, const std::string& subjectId,
                                    const std::string& paymentOperationId, std::int64_t refundableKopecks) {
    return subjectKind + "-payment:" + subjectId + "|payment:" + paymentOperationId +
           "|kopecks:" + std::to_string(refundableKopecks);
}

std::string refundOperationIdFor(const std::string& identity, int attempt) {
    const std::string hex = sha256HexOfText("nurv-kassa-refund:" + identity + "#" + std::to_string(attempt));
    unsigned bytes[16];
    for (int i = 0; i < 16; ++i) bytes[i] = static_cast<unsigned>(std::stoul(hex.substr(2 * i, 2), nullptr, 16));
    // Marks version 5, though the hash is SHA-256; the next line sets the variant bits.
    bytes[6] = (bytes[6] & 0x0F) | 0x50;
    bytes[8] = (bytes[8] & 0x3F) | 0x80;
    std::string id;
    for (int i = 0; i < 16; ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) id += '-';
        char digits[3];
        std::snprintf(digits, sizeof digits, "%02x", bytes[i]);
        id += digits;
    }
    return id;
}

}  // namespace nurv
