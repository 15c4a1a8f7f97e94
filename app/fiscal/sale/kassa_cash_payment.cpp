/*
 * Turns the data of a cash payment into a register request, or into nothing when there is no
 * register to print on.
 */
#include "fiscal/sale/kassa_cash_payment.h"

#include <utility>

namespace nurv {

std::optional<KassaPaymentRequest> buildKassaCashPayment(const std::optional<KassaRegisterBinding>& binding,
                                                         const KassaCashPayment& payment, std::string operationId,
                                                         Instant occurredAt) {
    // The comparison is exact: "Cash" or "наличными" gives none, so free text has to be classified
    // before the call.
    if (!binding || payment.method != "cash") return std::nullopt;
    const std::int64_t kopecks = payment.amount.kopecks();
    // Checked in kopecks, so 1 passes while 0 and -500 give none.
    if (kopecks <= 0) return std::nullopt;
    KassaPaymentRequest request;
    request.operationId = std::move(operationId);
    request.pointId = binding->connectionKey;
    request.purpose = payment.purpose;
    request.method = "cash";
    request.amountKopecks = kopecks;
    request.occurredAt = occurredAt;
    request.subjectKind = payment.subjectKind;
    request.subjectId = payment.subjectId;
    request.lines = payment.lines;
    request.customerPhone = payment.customerPhone;
    return request;
}

}  // namespace nurv
