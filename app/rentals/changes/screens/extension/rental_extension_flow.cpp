/*
 * Extends one rental, from the selected rows to a stored update operation. extendSelectedRental
 * narrows the rows to a single rental, requires an open shift, asks for the choice through a hook
 * and runs performRentalExtension as the exclusive busy action. That function quotes the rental
 * again, compares the result with what the person saw, and only then builds the operation. A
 * shared RentalExtensionRun carries the inputs into the action and the operation id back out.
 */
#include "rentals/changes/screens/extension/rental_extension_flow.h"

#include "core/base/errors.h"
#include "core/base/text.h"
#include "rentals/changes/extension/rental_extension_rules.h"
#include "rentals/changes/screens/corrections/edit_rental_group.h"
#include "rentals/changes/screens/flows/rental_change_flow_steps.h"
#include "rentals/operations/rules/rental_edit_flow_rules.h"
#include "rentals/operations/rules/rental_money.h"
#include "rentals/operations/update/build_rental_update_operation.h"
#include "session/records/role_words.h"

#include <memory>
#include <set>

namespace nurv {

namespace {

constexpr const char* kRentalExtensionTitle = "Прокат не продлён";
constexpr const char* kRentalExtensionAction = "продлить прокат";

// The rental's id in one form for comparing and for lookups: " AB12 " becomes "ab12". A row
// without a group id gives an empty string.
std::string extensionRentalId(const RentalRecord& row) {
    return toLowerText(trimText(row.group_id.value_or(std::string())));
}

bool isExtensibleRow(const RentalRecord& row) {
    const std::string status = toLowerText(trimText(row.status));
    return status == "active" || status == "open";
}

// The body never suspends, so the quote is ready when the call returns. An exception from the
// request is kept in the task and rethrown where the dialog awaits it.
QCoro::Task<RentalExtensionQuote> extensionQuoteTask(BusinessOperationStore* store, std::string rentalId, int periods) {
    co_return requestRentalExtension(*store, periods, rentalId);
}

// The busy action returns no value, so the operation id travels back through this object. It stays
// empty unless performRentalExtension returned.
struct RentalExtensionRun {
    RentalExtensionHooks hooks;
    RentalExtensionChoice choice;
    RentalRecord row;
    std::optional<RentalPoint> point;
    ProtectedActionAppliedMarker* applied = nullptr;
    std::optional<std::string> operationId;
};

// Holds its own shared pointer, so the run outlives the function object that started it.
QCoro::Task<void> performExtensionRun(RentalChangeShell* shell, std::shared_ptr<RentalExtensionRun> run) {
    run->operationId =
        co_await performRentalExtension(shell, run->hooks, run->choice, run->row, run->point, run->applied);
}

QCoro::Task<void> refuseExtension(RentalChangeShell* shell, std::string text) {
    co_await shell->showOperationError(kRentalExtensionTitle, std::make_exception_ptr(StateError(text)));
}

}  // namespace

// Everything that can refuse the extension comes before the operation is built; the cash receipt,
// the selection and the refresh follow it.
QCoro::Task<std::string> performRentalExtension(RentalChangeShell* shell, RentalExtensionHooks hooks,
                                                RentalExtensionChoice choice, RentalRecord row,
                                                std::optional<RentalPoint> point,
                                                ProtectedActionAppliedMarker* applied) {
    const RentalResponsibleResolution scope = co_await resolveRentalActionScope(
        shell, kRentalExtensionAction, point, findLoadedEmployee(*shell, row.employee_id));
    BusinessOperationStore& store = shell->operationStore();
    const std::string rentalId = extensionRentalId(row);
    const RentalEditSelection rental = loadRentalEditSelection(store.entityCache(), rentalId);
    // Quoted again for the same number of periods, since the rental may have changed while the
    // dialog was open.
    const RentalExtensionQuote fresh = requestRentalExtension(store, choice.quote.periods, rentalId);
    const Money due = remainingAmountDue(fresh);
    // Only the amount and the new end are compared. If the dialog showed 500 to pay and the fresh
    // quote gives 700, this throws before any operation is built.
    if (due != remainingAmountDue(choice.quote) || fresh.newPlannedEnd != choice.quote.newPlannedEnd) {
        throw StateError("Прокат изменился, пока открывалось окно. Откройте «Продлить» заново.");
    }
    RentalUpdateInputs in;
    in.login = shell->loginRecord();
    in.auditReason = "Продление по условиям договора: " + choice.basis;
    in.administrator = isAdministratorLogin(in.login);
    // A postponed payment has no method and adds no cash entry; otherwise the entry takes the
    // freshly quoted amount.
    if (choice.paymentMethod)
        in.cashEntries.push_back(
            CashEntryDraft{std::nullopt, due, *choice.paymentMethod, "Прокат", "Продление проката"});
    in.employee = scope.responsible;
    in.point = scope.point;
    in.shift = scope.shift;
    // The revision comes from the selection read above, and the lines, hours and end from the
    // fresh quote, not from the one in the dialog.
    in.expectedRevision = rental.revision;
    in.items = fresh.lines;
    in.rentalId = rentalId;
    in.paidHours = rentalQuoteHours(fresh);
    in.plannedEndTime = fresh.newPlannedEnd;
    in.contractExtensionReason = choice.basis;
    const std::string operationId = co_await buildRentalUpdateOperation(&store, std::move(in));
    // Reached only once the operation was built, so an earlier exception leaves the marker unset.
    markProtectedActionApplied(applied);

    // An empty method does not equal "cash", so a postponed payment skips the register just as a
    // transfer does.
    if (choice.paymentMethod == "cash") {
        RentalRegisterPort& port = shell->registerPort();
        RentalKassaPaymentRequest request;
        request.method = "cash";
        request.purpose = "rental";
        request.subjectKind = "rental";
        request.subjectId = rentalId;
        request.title = "Продление проката";
        request.amount = due;
        if (const std::optional<std::string> receipt =
                port.buildKassaCashPayment(port.findKassaBindingForPoint(scope.point), request)) {
            port.showKassaOperationStatus(*receipt);
        }
    }

    if (hooks.selectRental) hooks.selectRental(row);
    // The extension is stored: a failed refresh does not make it a failure.
    startRefreshAfterCommit(
        shell, "rental_extension",
        "Прокат продлён до " + formatDateTimeShort(fresh.newPlannedEnd) + " и ожидает синхронизации.");
    co_return operationId;
}

QCoro::Task<void> extendSelectedRental(RentalChangeShell* shell, RentalExtensionHooks hooks,
                                       std::vector<RentalRecord> rows, ProtectedActionAppliedMarker* applied) {
    std::vector<RentalRecord> kept;
    std::set<std::int64_t> seen;
    // A row is remembered as seen only if its status passes. Active rows with ids 7, 7 and 9 leave
    // 7 and 9.
    for (RentalRecord& row : rows)
        if (isExtensibleRow(row) && seen.insert(row.id).second) kept.push_back(std::move(row));
    std::set<std::string> rentalIds;
    for (const RentalRecord& row : kept) {
        const std::string id = extensionRentalId(row);
        // One active row without an id refuses the whole request, even if other rows have one.
        if (id.empty()) {
            co_await refuseExtension(shell, "Прокат не имеет UUID нового API");
            co_return;
        }
        rentalIds.insert(id);
    }
    // Catches both no active row and rows of several rentals. Past this point kept has at least
    // one row, which front() relies on.
    if (rentalIds.size() != 1) {
        co_await refuseExtension(shell, "Выберите один действующий прокат.");
        co_return;
    }
    auto run = std::make_shared<RentalExtensionRun>();
    run->hooks = std::move(hooks);
    run->row = kept.front();
    run->point = pointByIdOrCurrent(run->row, shell->loadedPoints(), shell->selectedWorkspacePoint());
    run->applied = applied;
    if (!co_await shell->requireOpenShiftForAction(run->point, kRentalExtensionAction)) co_return;
    // The shift check may have taken a while, so the view is tested again before a dialog is asked
    // for.
    if (!shell->viewShown() || !run->hooks.askExtension) co_return;
    BusinessOperationStore* store = &shell->operationStore();
    const std::string rentalId = *rentalIds.begin();
    // The lambda copies the id, and the coroutine it calls takes its arguments by value, so a
    // quote does not depend on this function's locals.
    RentalExtensionQuoteOperation quote = [store, rentalId](int periods) {
        return extensionQuoteTask(store, rentalId, periods);
    };
    const std::optional<RentalExtensionChoice> choice =
        co_await run->hooks.askExtension(std::move(quote), kExtensionDialogMaxPeriods, run->row.payment_type);
    // A cancelled dialog or a closed view ends quietly, without an error message.
    if (!choice || !shell->viewShown()) co_return;
    run->choice = *choice;
    // A plain lambda that returns the task; the coroutine keeps shell and run as its own
    // parameters.
    std::function<QCoro::Task<void>()> action = [shell, run] { return performExtensionRun(shell, run); };
    co_await shell->runExclusiveBusyAction(std::move(action), kRentalExtensionTitle);
    // No id means the action did not complete, so there is nothing to confirm.
    if (!run->operationId) co_return;
    // Not awaited: the status line already tells of the stored extension.
    static_cast<void>(
        shell->confirmBusinessOperation("Продление проката", *run->operationId, "Продление подтверждено сервером"));
}

}  // namespace nurv
