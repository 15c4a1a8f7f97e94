/*
 * Turns the flows of the rentals screen into callbacks that run under the protected action guard.
 * For each call a callback builds two closures over the selected rows, one that makes the audit
 * request and one that runs the flow, and hands both to runAuditedAction. The request source is
 * shared by all callbacks, while each flow is copied into its own, so the caller's
 * RentalChangeFlows may go away; the guard is held as a plain pointer and must outlive the
 * callbacks when it is not null.
 */
#include "rentals/changes/actions/rental_change_actions.h"

#include <memory>
#include <utility>

namespace nurv {

namespace {

// The audited runner needs a result; a flow's is only that it ended.
using AuditedBody = std::function<QCoro::Task<bool>(ProtectedActionAppliedMarker*)>;

// A flow that throws passes its exception through the co_await, so true is reached only after a
// normal end.
QCoro::Task<bool> finishedFlow(QCoro::Task<void> flow) {
    co_await std::move(flow);
    co_return true;
}

QCoro::Task<void> runAudited(ProtectedActionGuard* guard, ProtectedAction action,
                             ProtectedActionGuard::RequestBuilder request, AuditedBody body) {
    co_await runAuditedAction<bool>(guard, action, std::move(request), std::move(body));
}

// Without a request source the builder itself is empty, not a builder that fails when called.
// Otherwise the source is asked when the builder runs, not when the menu entry is chosen.
ProtectedActionGuard::RequestBuilder requestFor(const std::shared_ptr<const RentalActionRequestOf>& requestOf,
                                                ProtectedAction action, std::vector<RentalRecord> rows) {
    if (!*requestOf) return {};
    return [requestOf, action, rows = std::move(rows)] { return (*requestOf)(action, rows); };
}

RentalRowsCallback audited(const RentalRowsFlow& flow, ProtectedAction action, ProtectedActionGuard* guard,
                           const std::shared_ptr<const RentalActionRequestOf>& requestOf) {
    if (!flow) return {};
    return [flow, action, guard, requestOf](std::vector<RentalRecord> rows) {
        // The request takes its copy of the rows here, before the next statement moves them into
        // the body; in the other order it would describe an empty selection.
        ProtectedActionGuard::RequestBuilder request = requestFor(requestOf, action, rows);
        AuditedBody body = [flow, rows = std::move(rows)](ProtectedActionAppliedMarker* applied) {
            return finishedFlow(flow(rows, applied));
        };
        return runAudited(guard, action, std::move(request), std::move(body));
    };
}

}  // namespace

RentalChangeCallbacks rentalChangeCallbacks(const RentalChangeFlows& flows, ProtectedActionGuard* guard,
                                            RentalActionRequestOf requestOf) {
    const auto sharedRequestOf = std::make_shared<const RentalActionRequestOf>(std::move(requestOf));
    RentalChangeCallbacks callbacks;
    callbacks.correctRentalClubCardAction =
        audited(flows.correctClubCard, ProtectedAction::rentalEdit, guard, sharedRequestOf);
    callbacks.editRentalAction = audited(flows.edit, ProtectedAction::rentalEdit, guard, sharedRequestOf);
    callbacks.reopenRentalAction = audited(flows.reopen, ProtectedAction::rentalReopen, guard, sharedRequestOf);
    // Partial return and full close share one protected action, so the guard cannot tell them
    // apart by the action alone.
    callbacks.partialReturnAction = audited(flows.partialReturn, ProtectedAction::rentalClose, guard, sharedRequestOf);
    callbacks.closeRentalAction = audited(flows.close, ProtectedAction::rentalClose, guard, sharedRequestOf);
    callbacks.deleteRentalAction = audited(flows.remove, ProtectedAction::rentalDelete, guard, sharedRequestOf);
    callbacks.extendRentalAction = audited(flows.extend, ProtectedAction::rentalEdit, guard, sharedRequestOf);
    // The payment flow takes an extra argument, so it cannot go through audited and repeats the
    // same steps, including copying the rows for the request before they are moved.
    if (flows.changePayment) {
        callbacks.changeRentalPaymentAction = [flow = flows.changePayment, guard, sharedRequestOf](
                                                  std::vector<RentalRecord> rows, std::string payment) {
            ProtectedActionGuard::RequestBuilder request =
                requestFor(sharedRequestOf, ProtectedAction::rentalEdit, rows);
            AuditedBody body = [flow, rows = std::move(rows),
                                payment = std::move(payment)](ProtectedActionAppliedMarker* applied) {
                return finishedFlow(flow(rows, payment, applied));
            };
            return runAudited(guard, ProtectedAction::rentalEdit, std::move(request), std::move(body));
        };
    }
    return callbacks;
}

}  // namespace nurv
