/*
 * Runs a card refund through the same dialog and result mapping as a card payment, but with ids
 * computed from the refund's identity instead of drawn from the shell. The identity must therefore
 * stay the same when a refund is repeated, or the ids change with it.
 */
#include "fiscal/card/card_refund_flow.h"

#include "core/crypto/kassa_refund_ids.h"

#include <memory>
#include <utility>

namespace nurv {

QCoro::Task<std::optional<std::string>> refundCardPaymentOnTerminal(KassaCardShell* shell, KassaRegisterBinding binding,
                                                                    KassaCardRefund refund) {
    if (!shell->hasUiContext()) co_return std::nullopt;
    KassaRefundRequest request;
    request.operationId = refundOperationIdFor(refund.identity, 0);
    request.pointId = binding.connectionKey;
    request.purpose = refund.purpose;
    request.method = "card";
    request.amountKopecks = refund.amount.kopecks();
    request.occurredAt = shell->clock().now().toLocal();
    request.subjectKind = refund.subjectKind;
    request.subjectId = refund.subjectId;
    request.refundOf = refund.refundOf;
    std::shared_ptr<KassaApiClient> client = shell->makeKassaApiClient();
    TerminalPaymentDialog config;
    // Filling refund and leaving payment empty is what switches the dialog to its refund form.
    config.refund = request;
    config.deviceSerial = binding.serial;
    config.client = client.get();
    // Shared, because copies of a std::function copy their captures: with a plain int each copy of
    // the config would count on its own. The first request used 0, so the first call gives attempt
    // 1 and the next gives 2.
    auto attempt = std::make_shared<int>(0);
    config.newOperationId = [identity = refund.identity, attempt] {
        return refundOperationIdFor(identity, ++*attempt);
    };
    config.title = refund.title;
    config.abandonLabel = refund.cancelLabel;
    const KassaCardResult result = co_await shell->showCardPaymentDialog(std::move(config), client);
    const KassaCardSubject subject{refund.purpose, refund.subjectKind, refund.subjectId};
    co_return reportKassaCardResult(*shell, "kassa_refund_card", result, request.operationId, subject);
}

}  // namespace nurv
