#pragma once
// The money of a subject paid through the point's register goes back
// through it: earlier refunds whose receipts were never printed are settled
// first, then the cashier confirms, card payments go back to the card on the
// terminal and other payments as a register cash refund with its receipt.

#include "cash/shifts/register/kassa_shift_sync.h"
#include "fiscal/card/card_payment_flow.h"
#include "fiscal/receipts/kassa_subject_refund_request.h"
#include "fiscal/receipts/receipt_follow.h"

#include <QCoroTask>

#include <optional>
#include <string>
#include <vector>

namespace nurv {

class KassaSubjectRefundShell {
public:
    virtual ~KassaSubjectRefundShell() = default;
    virtual KassaCardShell& cardShell() = 0;
    virtual KassaReceiptShell& receiptShell() = 0;
    // The point's register; none without one.
    virtual QCoro::Task<std::optional<KassaRegisterBinding>> bindingForPoint(RentalPoint point) = 0;
    // "Вернуть оплату клиенту?" (key "kassa-<kind>-refund-dialog"): true for
    // "Вернуть".
    virtual QCoro::Task<bool> askSubjectRefund(std::string subjectKind, std::string text) = 0;
    // "Чек возврата не пробит": later, dismiss (offered when allowed) or print.
    virtual QCoro::Task<KassaReprintChoice> askUnprintedRefund(std::string text, bool mayDismiss) = 0;
};

// "Через кассу <phrase> получено: картой 1 500 ₽, наличными 200 ₽. …" for the
// refundable payments.
std::string kassaSubjectRefundQuestion(const std::string& subjectPhrase,
                                       const std::vector<KassaSubjectPayments>& refundable);
// The unprinted-refund dialog's text for those refunds.
std::string kassaUnprintedRefundText(const std::vector<KassaOperation>& refunds, bool superAdmin);

// The refund flow; the list of payments waits at most 15 s.
QCoro::Task<void> refundRepairThroughKassa(KassaSubjectRefundShell* shell, KassaSubjectRefund refund);

// The refund of a rental's register payments ("за прокат").
QCoro::Task<void> refundRentalThroughKassa(KassaSubjectRefundShell* shell, std::string rentalId,
                                           std::optional<RentalPoint> point, bool quiet = false);

// Asks what to do with refunds whose receipts the register did not print:
// close them without a receipt (a super-administrator), print them one after
// another, or leave them for later.
QCoro::Task<void> resolveUnprintedRefundReceipts(KassaSubjectRefundShell* shell, std::vector<KassaOperation> refunds);

}  // namespace nurv
