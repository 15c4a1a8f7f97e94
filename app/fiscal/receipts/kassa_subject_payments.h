#pragma once
// The register payments of one subject (a rental, a repair or a sale) as the
// server lists them, and the receipts among them that were never printed.

#include "core/base/json.h"
#include "fiscal/api/kassa_api_client.h"
#include "fiscal/api/kassa_operation.h"

#include <QCoroTask>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace nurv {

struct KassaSubjectPayments {
    std::string operationId;
    std::string purpose;
    std::string method;
    std::int64_t refundableKopecks = 0;
    std::vector<KassaOperation> refunds;
    std::optional<KassaOperation> operation;  // when the payment's state is text
};

// The "payments" list (FormatError "Сервер вернул неполный список оплат."
// without one); items that are no objects are skipped.
std::vector<KassaSubjectPayments> readKassaSubjectPayments(const Json& answer);

// The subject's register payments: listKassaPayments under
// withServerErrorMapping, read by readKassaSubjectPayments.
QCoro::Task<std::vector<KassaSubjectPayments>> queryCardTerminalOperations(KassaApiClient* client,
                                                                           std::string subjectKind,
                                                                           std::string subjectId);

// Refunds of kind "refund" in state paid or receipt_failed of every payment
// whose purpose is not "deposit", in order.
std::vector<KassaOperation> refundableTerminalPayments(const std::vector<KassaSubjectPayments>& payments);

// Per payment that is not a deposit: its own sale operation when paid or
// receipt_failed, then its unprinted refunds.
std::vector<KassaOperation> missingReceiptOperations(const std::vector<KassaSubjectPayments>& payments);

}  // namespace nurv
