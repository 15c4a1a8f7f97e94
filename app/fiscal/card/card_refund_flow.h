#pragma once
// A card refund on the point's bank terminal: the refund request gets the
// id derived from the refund's identity (attempt 0, then 1, 2, … for every
// further attempt of the same dialog), the terminal payment dialog runs in
// its refund form, and the result says whether the money went back.

#include "cash/shifts/register/kassa_shift_sync.h"
#include "core/text/money.h"
#include "fiscal/card/card_payment_flow.h"

#include <QCoroTask>

#include <optional>
#include <string>

namespace nurv {

struct KassaCardRefund {
    // The text the refund ids are derived from; the same refund always has
    // the same identity, so the server recognises a retry.
    std::string identity;
    std::string subjectId;
    std::string subjectKind;
    Money amount;
    std::string purpose = "rental";
    std::string cancelLabel = "Не возвращать";
    std::optional<std::string> refundOf;  // the refunded payment's operation id
    std::string title = "Возврат на карту";
};

// The refund operation id when the terminal paid the money back (the id that
// was sent when the answer named none), an empty text when it was refunded
// by hand, none when it was not refunded (also without a UI context).
// Logged "kassa_refund_card:" + outcome +
// " purpose=… subject=kind:id operation=…".
QCoro::Task<std::optional<std::string>> refundCardPaymentOnTerminal(KassaCardShell* shell, KassaRegisterBinding binding,
                                                                    KassaCardRefund refund);

}  // namespace nurv
