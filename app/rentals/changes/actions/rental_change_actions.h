#pragma once
// The rental changes of the rentals screen's row menu. The flows that do the
// work (close, partial return, reopen, payment change, club card, edit,
// deletion) are handed in as one `RentalChangeFlows`; each present flow gets
// its callback, which runs it under `runAuditedAction` with its
// `ProtectedAction` and a request built for the same action and the
// selected rows. An absent flow gives no callback, so its menu entry is not
// offered.

#include "cache/records/rental_record.h"
#include "rules/audit/protected_action_guard.h"

#include <QCoroTask>

#include <functional>
#include <string>
#include <vector>

namespace nurv {

// A flow over the selected rows in screen order; it marks the run applied
// right after its change is committed.
using RentalRowsFlow =
    std::function<QCoro::Task<void>(std::vector<RentalRecord> rows, ProtectedActionAppliedMarker* applied)>;
// The payment change: a payment type label ("Наличные", "Карта", "Перевод")
// or "payment_allocation" for the allocation correction.
using RentalPaymentFlow = std::function<QCoro::Task<void>(std::vector<RentalRecord> rows, std::string payment,
                                                          ProtectedActionAppliedMarker* applied)>;

struct RentalChangeFlows {
    RentalRowsFlow correctClubCard;
    RentalRowsFlow edit;
    RentalPaymentFlow changePayment;
    RentalRowsFlow reopen;
    RentalRowsFlow partialReturn;
    RentalRowsFlow close;
    RentalRowsFlow remove;
    RentalRowsFlow extend;
    // Not audited as a protected action: the server's preview and receipt
    // carry the annulment.
    RentalRowsFlow annul;
    // Not audited either: the register's receipt reprint and refund of the
    // whole rental, offered where the row's point has a register.
    RentalRowsFlow printReceipt;
    RentalRowsFlow refundThroughRegister;
    std::function<bool(const RentalRecord&)> pointHasRegister;
};

using RentalRowsCallback = std::function<QCoro::Task<void>(std::vector<RentalRecord> rows)>;
using RentalPaymentCallback = std::function<QCoro::Task<void>(std::vector<RentalRecord> rows, std::string payment)>;

struct RentalChangeCallbacks {
    RentalRowsCallback correctRentalClubCardAction;   // rentalEdit
    RentalRowsCallback editRentalAction;              // rentalEdit
    RentalPaymentCallback changeRentalPaymentAction;  // rentalEdit
    RentalRowsCallback reopenRentalAction;            // rentalReopen
    RentalRowsCallback partialReturnAction;           // rentalClose
    RentalRowsCallback closeRentalAction;             // rentalClose
    RentalRowsCallback deleteRentalAction;            // rentalDelete
    RentalRowsCallback extendRentalAction;            // rentalEdit
};

// The request of an action over the selected rows, read at the moment of
// the call.
using RentalActionRequestOf =
    std::function<ProtectedActionRequest(ProtectedAction action, const std::vector<RentalRecord>& rows)>;

// `guard` may be null (no observation is then kept); the flows' failures
// reach the callers unchanged.
RentalChangeCallbacks rentalChangeCallbacks(const RentalChangeFlows& flows, ProtectedActionGuard* guard,
                                            RentalActionRequestOf requestOf);

}  // namespace nurv
