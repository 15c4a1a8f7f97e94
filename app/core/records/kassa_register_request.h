#pragma once
// Requests of a payment or refund at a fiscal register. A flow keeps the
// request it built as a template; every attempt sends a copy with the
// attempt's operation id and card-external flag.

#include "core/base/instant.h"
#include "core/base/json.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace nurv {

struct KassaPaymentLine {
    std::string purpose;
    std::int64_t amountKopecks = 0;
};

struct KassaPaymentRequest {
    std::string operationId;
    std::string pointId;
    std::string purpose;
    std::string method;  // "card" or "cash"
    std::int64_t amountKopecks = 0;
    Instant occurredAt;
    std::string subjectKind;
    std::string subjectId;
    std::vector<KassaPaymentLine> lines;
    bool cardExternal = false;
    std::optional<std::string> customerPhone;

    KassaPaymentRequest forAttempt(std::string attemptOperationId, bool attemptCardExternal) const;
};

struct KassaRefundRequest {
    std::string operationId;
    std::string pointId;
    std::string purpose;
    std::string method;
    std::int64_t amountKopecks = 0;
    Instant occurredAt;
    std::string subjectKind;
    std::string subjectId;
    std::optional<std::string> refundOf;  // operation id of the refunded payment
    bool cardExternal = false;

    KassaRefundRequest forAttempt(std::string attemptOperationId, bool attemptCardExternal) const;
};

// The trimmed phone when it is 1 to 64 characters long and holds at least
// ten decimal digits; otherwise no phone for the electronic receipt.
std::optional<std::string> normalizeCustomerPhone(const std::optional<std::string>& phone);

// Request bodies; `lines` only with two lines or more, `card_external` only
// when set, `customer_phone` only when normalizeCustomerPhone keeps it, and
// `refund_of` only when the refunded operation is named.
Json kassaPaymentJson(const KassaPaymentRequest& request);
Json kassaRefundJson(const KassaRefundRequest& request);

}  // namespace nurv
