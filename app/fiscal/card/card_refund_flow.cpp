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
    request.amountKopecks = toKopecks(refund.amount);
    request.occurredAt = shell->clock().now().toLocal();
    request.subjectKind = refund.subjectKind;
    request.subjectId = refund.subjectId;
    request.refundOf = refund.refundOf;
    std::shared_ptr<KassaApiClient> client = shell->makeKassaApiClient();
    TerminalPaymentDialog config;
    config.refund = request;
    config.deviceSerial = binding.serial;
    config.client = client.get();
    auto attempt = std::make_shared<int>(0);
    config.newOperationId = [identity = refund.identity, attempt] {
        return refundOperationIdFor(identity, ++*attempt);
    };
    config.title = refund.title;
    config.abandonLabel = refund.cancelLabel;
    const KassaCardResult result = co_await shell->showCardPaymentDialog(std::move(config), client);
    const std::string operation = result.operation ? result.operation->operationId : std::string();
    shell->appendDebugLog("kassa_refund_card:" + kassaCardOutcomeName(result.outcome) + " purpose=" + refund.purpose +
                          " subject=" + refund.subjectKind + ":" + refund.subjectId + " operation=" + operation);
    switch (result.outcome) {
        case KassaCardOutcome::paid:
            co_return operation.empty() ? request.operationId : operation;
        case KassaCardOutcome::manual:
            co_return std::string();
        case KassaCardOutcome::abandoned:
            break;
    }
    co_return std::nullopt;
}

}  // namespace nurv
