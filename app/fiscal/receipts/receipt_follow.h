#pragma once
// Following a fiscal receipt after a payment, a refund or a reprint request:
// the first request, the bounded wait, two automatic resends when the
// terminal did not take the print command, and the notice that tells the
// cashier the outcome. Reprints of a subject's missing receipts and their
// dismissal go through the same follow.

#include "core/base/clock.h"
#include "fiscal/api/kassa_operation_wait.h"
#include "fiscal/api/kassa_requests.h"
#include "fiscal/receipts/kassa_subject_payments.h"

#include <QCoroTask>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace nurv {

struct KassaReceiptFollow {
    std::optional<std::string> operationId;
    std::optional<KassaPaymentRequest> payment;
    std::optional<KassaRefundRequest> refund;
    bool again = false;
    bool afterCardRefund = false;
};

struct KassaReceiptNotice {
    std::string key;
    std::string text;
    Duration duration{0};
    std::string actionLabel;       // empty: no action
    std::function<void()> action;  // "Понятно" closes the notice itself
};

enum class KassaReprintChoice { later, dismiss, print };

class KassaReceiptShell {
public:
    virtual ~KassaReceiptShell() = default;
    virtual bool windowExists() = 0;
    virtual Clock& clock() = 0;
    virtual std::shared_ptr<KassaApiClient> makeKassaApiClient() = 0;
    // Hides the current notice and shows this one.
    virtual void showNotice(KassaReceiptNotice notice) = 0;
    // "Пробит ли чек?": true for "Чек есть", false for "Чека нет — пробить".
    virtual QCoro::Task<bool> askReceiptPrinted() = 0;
    virtual QCoro::Task<KassaReprintChoice> askReprint(std::string text, bool mayDismiss) = 0;
    virtual bool isSuperAdmin() = 0;
    virtual void showOperationError(const std::string& title, const std::string& text) = 0;
    virtual void postStatus(const std::string& text) = 0;
    virtual void appendDebugLog(const std::string& line) = 0;
};

// Where a follow stands: the id of the operation its first request answered
// (or the last answer's), kept for a reprint when a later step fails.
struct KassaReceiptProgress {
    std::string operationId;
};

QCoro::Task<KassaOperation> followKassaReceipt(KassaApiClient* client, Clock* clock, KassaReceiptFollow follow,
                                               std::function<void()> onLate, Duration lateThreshold,
                                               std::shared_ptr<KassaReceiptProgress> progress);

// Follows the receipt and reports it; completes when the follow has ended
// (at once with nothing to follow).
QCoro::Task<void> showKassaOperationStatusDialog(KassaReceiptShell* shell, KassaReceiptFollow follow);
// The same, not awaited.
void showKassaOperationStatus(KassaReceiptShell* shell, KassaReceiptFollow follow);

// "receipt-dismiss" for each operation, one after another.
QCoro::Task<void> dismissKassaReceipts(KassaReceiptShell* shell, std::vector<KassaOperation> operations);

// Checks one subject for receipts never printed and offers to print them.
QCoro::Task<void> printRecordReceipt(KassaReceiptShell* shell, std::string recordId, std::string subjectKind);

}  // namespace nurv
