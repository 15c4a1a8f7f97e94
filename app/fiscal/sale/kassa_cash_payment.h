#pragma once
// The cash payment a point with a register sends so that the register
// prints its receipt.

#include "cash/shifts/register/kassa_shift_sync.h"
#include "core/text/money.h"
#include "fiscal/api/kassa_requests.h"

#include <optional>
#include <string>
#include <vector>

namespace nurv {

struct KassaCashPayment {
    std::string method;  // only "cash" is sent
    std::string purpose;
    std::string subjectId;
    std::string subjectKind;
    Money amount;
    std::optional<std::string> customerPhone;
    std::vector<KassaPaymentLine> lines;
};

// None without a binding, for another method than "cash" or an amount of
// no kopecks; else the request with `operationId` and `occurredAt`.
std::optional<KassaPaymentRequest> buildKassaCashPayment(const std::optional<KassaRegisterBinding>& binding,
                                                         const KassaCashPayment& payment, std::string operationId,
                                                         Instant occurredAt);

}  // namespace nurv
