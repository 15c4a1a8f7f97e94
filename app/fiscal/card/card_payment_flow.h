#pragma once
// The card payment of a money flow at a point with a register: the request
// is built, the terminal payment dialog takes the card, and the result says
// whether money was taken. When the caller's own record then fails to save,
// the payment is cancelled on the terminal and the cashier is told whether
// the money went back to the card.

#include "cash/shifts/register/kassa_shift_sync.h"
#include "core/base/clock.h"
#include "core/text/money.h"
#include "fiscal/card/terminal_payment.h"

#include <QCoroTask>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace nurv {

struct KassaGiveBackNotice {
    std::string title;
    std::string text;
};

// What the flows need of the window: its UI context, a new register client,
// the dialogs and the debug log.
class KassaCardShell {
public:
    virtual ~KassaCardShell() = default;
    virtual bool hasUiContext() = 0;
    virtual Clock& clock() = 0;
    virtual std::shared_ptr<KassaApiClient> makeKassaApiClient() = 0;
    virtual std::string newOperationId() = 0;
    // The modal terminal payment dialog of a card payment or a card refund
    // (config.client is `client`, kept alive while the dialog is open);
    // closed without a result it gives abandoned.
    virtual QCoro::Task<KassaCardResult> showCardPaymentDialog(TerminalPaymentDialog config,
                                                               std::shared_ptr<KassaApiClient> client) = 0;
    virtual void showGiveBackDialog(const KassaGiveBackNotice& notice) = 0;
    // The client phone of the loaded rental or repair of that server id.
    virtual std::optional<std::string> lookupSubjectClientPhone(const std::string& subjectKind,
                                                                const std::string& subjectId) = 0;
    virtual void appendDebugLog(const std::string& line) = 0;
};

struct KassaCardPayment {
    std::string purpose;
    std::string subjectId;
    std::string subjectKind;
    std::string title;
    Money amount;
    std::optional<std::string> customerPhone;
    std::vector<KassaPaymentLine> lines;
};

// The customer's phone as given, else the subject's client phone.
std::optional<std::string> kassaCustomerPhone(KassaCardShell& shell, const std::optional<std::string>& phone,
                                              const std::string& subjectKind, const std::string& subjectId);

struct KassaCardSubject {
    std::string purpose;
    std::string kind;
    std::string id;
};

// Logs tag + ":" + outcome + " purpose=… subject=kind:id operation=…" and
// maps the dialog's result: the operation id when paid (`sentId` when the
// answer named none), the empty text by hand, none when abandoned.
std::optional<std::string> reportKassaCardResult(KassaCardShell& shell, const std::string& tag,
                                                 const KassaCardResult& result, const std::string& sentId,
                                                 const KassaCardSubject& subject);

// The operation id when paid (the id the dialog sent when the answer named
// none), the empty text for a payment taken by hand, none when no money was
// taken. Logged "kassa_card:" + outcome + " purpose=… subject=kind:id
// operation=…".
QCoro::Task<std::optional<std::string>> payByCardThroughKassa(KassaCardShell* shell, KassaRegisterBinding binding,
                                                              KassaCardPayment payment);

// The give-back dialog's title and text for the last operation of a
// reversal (none when the cancel itself failed) and the remembered failure.
KassaGiveBackNotice kassaGiveBackNotice(const std::optional<KassaOperation>& last,
                                        const std::optional<std::string>& failure);

// Cancels the operation on the terminal and waits (at most 180 s) until it is
// reversed, its reversal failed or the payment failed; then, while the window
// is shown, tells the cashier. The last operation, none when the cancel
// request failed.
QCoro::Task<std::optional<KassaOperation>> cancelCardOperationAndWait(KassaCardShell* shell, std::string operationId,
                                                                      std::shared_ptr<KassaApiClient> client);
// Nothing for an empty id or without a UI context.
QCoro::Task<void> reverseCardPaymentAfterFailure(KassaCardShell* shell, std::optional<std::string> operationId);

}  // namespace nurv
