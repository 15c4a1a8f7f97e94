/*
 * Turns the rows selected in the rentals list into one rental id and hands it to the register
 * hooks for printing or refunding. The row menu enters through wrappers that catch whatever the
 * flow raises and show it through the shell, while direct callers of the two public coroutines
 * receive the error themselves. Both paths share the same choice of rental, which settles whether
 * a hook runs at all.
 */
#include "rentals/changes/screens/register/rental_register_actions.h"

#include "core/base/errors.h"
#include "core/base/text.h"
#include "rentals/operations/rules/rental_edit_flow_rules.h"

#include <exception>
#include <set>
#include <utility>

namespace nurv {

namespace {

constexpr const char* kReceiptTitle = "Чек не пробит";
constexpr const char* kRefundTitle = "Возврат не выполнен";
constexpr const char* kOneWholeRental = "Выбери один прокат целиком.";

// The shell is asked at call time, so a changed point list or workspace selection counts from the
// next call on.
std::optional<RentalPoint> pointOfRow(RentalChangeShell* shell, const RentalRecord& row) {
    return pointByIdOrCurrent(row, shell->loadedPoints(), shell->selectedWorkspacePoint());
}

QCoro::Task<void> refuseSeveralRentals(RentalChangeShell* shell, std::string title) {
    co_await shell->showOperationError(std::move(title), std::make_exception_ptr(StateError(kOneWholeRental)));
}

// A QCoro task starts running when it is called, so the action may already have failed on entry
// here. Its exception stays in the task until the co_await rethrows it inside the try.
QCoro::Task<void> reportedRegisterAction(RentalChangeShell* shell, std::string title, QCoro::Task<void> action) {
    std::exception_ptr failure;
    try {
        co_await std::move(action);
    } catch (...) {
        failure = std::current_exception();
    }
    // The error is shown after the handler because co_await is not allowed inside a catch block.
    if (failure) co_await shell->showOperationError(std::move(title), failure);
}

QCoro::Task<void> printFromMenu(RentalChangeShell* shell, RentalRegisterHooks hooks, std::vector<RentalRecord> rows) {
    co_await reportedRegisterAction(shell, kReceiptTitle,
                                    printSelectedRentalReceipt(shell, std::move(hooks), std::move(rows)));
}

QCoro::Task<void> refundFromMenu(RentalChangeShell* shell, RentalRegisterHooks hooks, std::vector<RentalRecord> rows) {
    co_await reportedRegisterAction(shell, kRefundTitle,
                                    refundSelectedRental(shell, std::move(hooks), std::move(rows)));
}

}  // namespace

WholeRentalChoice chooseWholeRental(const std::vector<RentalRecord>& rows) {
    std::vector<const RentalRecord*> kept;
    std::set<std::int64_t> seen;
    // A row id seen before is skipped before its group id is looked at, so a repeated row can
    // neither raise the error below nor add a second rental.
    for (const RentalRecord& row : rows)
        if (seen.insert(row.id).second) kept.push_back(&row);
    WholeRentalChoice choice;
    if (kept.empty()) return choice;
    std::set<std::string> ids;
    for (const RentalRecord* row : kept) {
        const std::string id = trimText(row->group_id.value_or(std::string()));
        // One kept row without a group id fails the whole choice, even when the other rows already
        // belong to different rentals; a missing id and a blank one count alike.
        if (id.empty()) throw StateError("Прокат не имеет UUID нового API");
        // The set compares normalised ids: " AB12 " and "ab12" are one rental, "ab12" and "ab13"
        // are several.
        ids.insert(toLowerText(id));
    }
    if (ids.size() != 1) {
        choice.kind = WholeRentalChoice::Kind::several;
        return choice;
    }
    choice.kind = WholeRentalChoice::Kind::one;
    choice.rentalId = *ids.begin();
    // The row is copied, since the kept pointers lead into the caller's vector and the choice may
    // outlive it.
    choice.first = *kept.front();
    return choice;
}

QCoro::Task<void> printSelectedRentalReceipt(RentalChangeShell* shell, RentalRegisterHooks hooks,
                                             std::vector<RentalRecord> rows) {
    if (rows.empty() || !shell->viewShown() || !hooks.printRecordReceipt) co_return;
    const WholeRentalChoice choice = chooseWholeRental(rows);
    if (choice.kind == WholeRentalChoice::Kind::several) {
        co_await refuseSeveralRentals(shell, kReceiptTitle);
        co_return;
    }
    // From here on the choice is `one`, which is what makes the rental id and, in the refund, the
    // dereferenced first row valid.
    if (choice.kind != WholeRentalChoice::Kind::one) co_return;
    co_await hooks.printRecordReceipt(choice.rentalId, "rental");
}

QCoro::Task<void> refundSelectedRental(RentalChangeShell* shell, RentalRegisterHooks hooks,
                                       std::vector<RentalRecord> rows) {
    if (rows.empty() || !shell->viewShown() || !hooks.refundRentalThroughKassa) co_return;
    const WholeRentalChoice choice = chooseWholeRental(rows);
    if (choice.kind == WholeRentalChoice::Kind::several) {
        co_await refuseSeveralRentals(shell, kRefundTitle);
        co_return;
    }
    if (choice.kind != WholeRentalChoice::Kind::one) co_return;
    co_await hooks.refundRentalThroughKassa(choice.rentalId, pointOfRow(shell, *choice.first), false);
}

// A flow whose hook is absent keeps whatever value it had in `flows`. The lambdas hold the shell
// as a raw pointer, so it must outlive them.
void addRentalRegisterFlows(RentalChangeFlows& flows, RentalChangeShell* shell, RentalRegisterHooks hooks) {
    if (hooks.printRecordReceipt) {
        flows.printReceipt = [shell, hooks](std::vector<RentalRecord> rows, ProtectedActionAppliedMarker*) {
            return printFromMenu(shell, hooks, std::move(rows));
        };
    }
    if (hooks.refundRentalThroughKassa) {
        flows.refundThroughRegister = [shell, hooks](std::vector<RentalRecord> rows, ProtectedActionAppliedMarker*) {
            return refundFromMenu(shell, hooks, std::move(rows));
        };
    }
    if (hooks.pointHasRegisterDevice) {
        flows.pointHasRegister = [shell, has = hooks.pointHasRegisterDevice](const RentalRecord& row) {
            return has(pointOfRow(shell, row));
        };
    }
}

}  // namespace nurv
