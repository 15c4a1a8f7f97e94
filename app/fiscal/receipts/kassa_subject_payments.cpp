/*
 * Turns the server's answer about one subject's payments into records and picks out the operations
 * whose receipt is missing. The query fetches the answer and hands it to the reader; the two
 * selection functions then work on the records alone, without further requests. Both leave out
 * deposits and share the same test for a missing receipt.
 */
#include "fiscal/receipts/kassa_subject_payments.h"

#include "core/base/errors.h"

#include <utility>

namespace nurv {

namespace {

// Both states count as money moved without a printed receipt; any other state, an empty one
// included, does not.
bool kassaReceiptMissing(const KassaOperation& operation) {
    return operation.state == "paid" || operation.state == "receipt_failed";
}

std::vector<KassaOperation> kassaUnprintedRefunds(const KassaSubjectPayments& payment) {
    std::vector<KassaOperation> out;
    for (const KassaOperation& refund : payment.refunds) {
        if (refund.kind == "refund" && kassaReceiptMissing(refund)) out.push_back(refund);
    }
    return out;
}

}  // namespace

std::vector<KassaSubjectPayments> readKassaSubjectPayments(const Json& answer) {
    const Json* list = findMember(answer, "payments");
    // A missing list is an error, while an empty one gives an empty result, so callers can tell a
    // bad answer from no payments.
    if (list == nullptr || !list->is_array()) throw FormatError("Сервер вернул неполный список оплат.");
    std::vector<KassaSubjectPayments> payments;
    for (const Json& item : *list) {
        if (!item.is_object()) continue;
        KassaSubjectPayments payment;
        // Absent text becomes empty and an absent amount 0, which the refund flow treats as
        // nothing to return.
        payment.operationId = memberString(item, "operation_id").value_or("");
        payment.purpose = memberString(item, "purpose").value_or("");
        payment.method = memberString(item, "method").value_or("");
        payment.refundableKopecks = memberInteger(item, "refundable_kopecks").value_or(0);
        if (const Json* refunds = findMember(item, "refunds"); refunds != nullptr && refunds->is_array()) {
            for (const Json& refund : *refunds) {
                // The parser is given the object under an "operation" key, so each bare list entry
                // is wrapped first.
                if (refund.is_object()) payment.refunds.push_back(parseKassaOperation(Json{{"operation", refund}}));
            }
        }
        // Without a text state the payment is still listed, but its operation stays empty and it
        // cannot count as an unprinted sale.
        if (memberString(item, "state")) payment.operation = parseKassaOperation(Json{{"operation", item}});
        payments.push_back(std::move(payment));
    }
    return payments;
}

QCoro::Task<std::vector<KassaSubjectPayments>> queryCardTerminalOperations(KassaApiClient* client,
                                                                           std::string subjectKind,
                                                                           std::string subjectId) {
    const Json answer =
        co_await withServerErrorMapping(client->listKassaPayments(std::move(subjectKind), std::move(subjectId)));
    co_return readKassaSubjectPayments(answer);
}

// The result holds refund operations lacking a receipt, not payments that can still be refunded.
std::vector<KassaOperation> refundableTerminalPayments(const std::vector<KassaSubjectPayments>& payments) {
    std::vector<KassaOperation> out;
    for (const KassaSubjectPayments& payment : payments) {
        if (payment.purpose == "deposit") continue;
        // The helper returns copies, so moving from them leaves the caller's payments intact.
        for (KassaOperation& refund : kassaUnprintedRefunds(payment)) out.push_back(std::move(refund));
    }
    return out;
}

std::vector<KassaOperation> missingReceiptOperations(const std::vector<KassaSubjectPayments>& payments) {
    std::vector<KassaOperation> out;
    for (const KassaSubjectPayments& payment : payments) {
        if (payment.purpose == "deposit") continue;
        if (payment.operation && payment.operation->kind == "sale" && kassaReceiptMissing(*payment.operation)) {
            out.push_back(*payment.operation);
        }
        for (KassaOperation& refund : kassaUnprintedRefunds(payment)) out.push_back(std::move(refund));
    }
    return out;
}

}  // namespace nurv
