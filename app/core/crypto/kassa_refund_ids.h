#pragma once
// The ids of register refunds of repairs and rentals: one identity per
// refunded payment and refundable amount (or the caller's own key), and from
// it one id per attempt, so that a retried refund is the same refund for the
// server.

#include <cstdint>
#include <string>

namespace nurv {

// "<kind>-payment:<subject id>|payment:<payment operation id>|kopecks:<n>".
std::string kassaRefundIdentityText(const std::string& subjectKind, const std::string& subjectId,
                                    const std::string& paymentOperationId, std::int64_t refundableKopecks);

// A lower-case UUID of version 5 form from the first 16 bytes of SHA-256
// over "nurv-kassa-refund:<identity>#<attempt>".
std::string refundOperationIdFor(const std::string& identity, int attempt);

}  // namespace nurv
