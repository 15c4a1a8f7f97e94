// The repair actions' side of the shell's repair editor: issue, status
// change, prepayment, cancellation and warranty claim read the runtime's
// state through these.

#include "core/async/async_completion.h"
#include "core/base/errors.h"
#include "core/base/text.h"
#include "core/text/money_format.h"
#include "fiscal/screens/shell_kassa_services.h"
#include "navigation/workspace/section_rights.h"
#include "rentals/operations/debts/record_client_debt_payment.h"
#include "rentals/operations/rules/employee_points.h"
#include "repairs/operations/editor/repair_employees.h"
#include "repairs/screens/actions/repair_issue_actions.h"
#include "repairs/screens/dialogs/repair_cancel_dialog.h"
#include "repairs/screens/dialogs/repair_prepayment_dialog.h"
#include "repairs/screens/dialogs/warranty_return_dialog.h"
#include "repairs/screens/issue/repair_debt_dialog.h"
#include "repairs/screens/issue/repair_issue_recovery_dialogs.h"
#include "repairs/screens/list/repairs_list_rules.h"
#include "repairs/screens/workspace/shell_repair_editor.h"
#include "rules/audit/protected_action_guard.h"
#include "session/access/section_permissions.h"
#include "session/records/role_words.h"
#include "shell/state/accessible_point_lookup.h"
#include "shell/state/app_shell_runtime.h"
#include "shell/state/repair_point_lookup.h"
#include "ui/dialogs/action_dialog.h"

#include <QTimer>

#include <cmath>

namespace nurv {

namespace {

// Keeps ASCII digits and drops the rest, so "8 (12) 34-5" becomes "812345". Text without digits
// gives an empty string, which findRepairClient has to treat separately.
std::string digitsOf(const std::string& text) {
    std::string digits;
    for (const char ch : text)
        if (ch >= '0' && ch <= '9') digits += ch;
    return digits;
}

// The size test comes first because the subtraction is unsigned and would wrap round for a tail
// longer than the text. An empty tail matches any text, so callers rule it out beforehand.
bool endsWith(const std::string& text, const std::string& tail) {
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

}  // namespace

// Parent for the dialogs of the repair actions: the editor's own dialog while it exists, so they
// open above it, else the shell window. Null when there is neither.
QPointer<QWidget> ShellRepairEditor::actionContext() {
    return QPointer<QWidget>(dialog_.isNull() ? dialogContext() : dialog_.data());
}

bool ShellRepairEditor::nextBackend() { return runtime_.state.backend == BackendKind::next; }

// An empty title is passed on as no title at all. The action is wrapped by tellingRefusals, so a
// known refusal already carries its Russian words when the shell receives the failure.
QCoro::Task<void> ShellRepairEditor::runExclusiveBusyAction(std::function<QCoro::Task<void>()> action,
                                                            std::string title) {
    // Built before the co_await: GCC 12 loses an optional made from a
    // conditional inside the awaited expression (the title arrived empty).
    std::optional<std::string> errorTitle;
    if (!title.empty()) errorTitle = std::move(title);
    co_await runtime_.state.runExclusiveBusyAction(tellingRefusals(std::move(action)), std::move(errorTitle));
}

// An audited run marks its own marker through its AuditedRepairShell.
void ShellRepairEditor::markProtectedActionApplied() { runtime_.state.homeDataStale = true; }

// The rights are asked of loginRecord() rather than of the login member, so they follow the
// current login and refresh the stored copy on the way.
bool ShellRepairEditor::canEditRepairs() { return canEditInSection(loginRecord(), "repair"); }

// The nurv:: prefix is needed: inside the class the plain name finds this method, which takes no
// argument.
bool ShellRepairEditor::canEditRepairsAsAdmin() { return nurv::canEditRepairsAsAdmin(loginRecord()); }

bool ShellRepairEditor::isAdministrator() { return isAdministratorLogin(loginRecord()); }

// An empty value clears the selection.
void ShellRepairEditor::selectRepair(const std::optional<RepairRecord>& repair) {
    AppShellState* shell = &runtime_.state;
    shell->applyChange([shell, &repair] { shell->selectedRepair = repair; });
}

// Finds the repair again after the lists were reloaded. A local id decides alone when there is
// one: a repair with local id "a1" and id 5 does not match a row with id 5 and another local id.
// Without a local id the numeric id is compared. When nothing matches, the old selection stays and
// the result is empty.
std::optional<RepairRecord> ShellRepairEditor::selectReloadedRepair(const RepairRecord& repair) {
    AppShellState* shell = &runtime_.state;
    const std::string localId = trimText(repair.local_repair_id.value_or(""));
    std::optional<RepairRecord> found;
    for (const RepairRecord& row : shell->repairs) {
        const bool same =
            !localId.empty() ? trimText(row.local_repair_id.value_or("")) == localId : row.id == repair.id;
        if (same) {
            found = row;
            break;
        }
    }
    if (found) shell->applyChange([shell, &found] { shell->selectedRepair = found; });
    return found;
}

// Matches by the point's name and falls back to the point chosen in the editor, so the result may
// be a point the repair does not name. resolveRepairPoint has no such fallback.
std::optional<RentalPoint> ShellRepairEditor::repairPoint(const RepairRecord& repair) {
    for (const RentalPoint& point : runtime_.state.points)
        if (!trimText(point.name).empty() && normalizedKey(point.name) == normalizedKey(repair.point_name))
            return point;
    return runtime_.state.repairPoint;
}

std::optional<RentalPoint> ShellRepairEditor::resolveRepairPoint(const RepairRecord& repair) {
    // The repair's point id decides; only a repair without one is matched by
    // its point's name.
    if (repair.point_id) return findRepairAccessiblePoint(runtime_.state.pointScope(), repair);
    for (const RentalPoint& point : runtime_.state.points) {
        if (!trimText(point.name).empty() && normalizedKey(point.name) == normalizedKey(repair.point_name)) {
            // The first point with the repair's name decides, and it still has to be matched
            // against the points the user may access.
            return findAccessiblePointMatching(point);
        }
    }
    return std::nullopt;
}

std::optional<EmployeeRecord> ShellRepairEditor::repairEmployee(const RepairRecord& repair) {
    // Called for its effect: repairPeople copies the login member, which would otherwise date from
    // an earlier call.
    loginRecord();
    return resolveRepairEmployee(repairPeople(), state_.masterEmployeeId, repair);
}

QCoro::Task<std::optional<EmployeeRecord>> ShellRepairEditor::resolveActingEmployee() { co_return actingEmployee(); }

bool ShellRepairEditor::hasOpenWarrantyClaim(const RepairRecord& source) {
    return hasOpenWarrantyRepair(source, runtime_.state.lists.workspace.repairs);
}

// Employees without a local reference are left out even when they work at the point.
std::vector<EmployeeRecord> ShellRepairEditor::pointEmployees(const RentalPoint& point) {
    std::vector<EmployeeRecord> out;
    for (const EmployeeRecord& employee : runtime_.state.employees)
        if (!trimText(employee.local_ref.value_or("")).empty() && employeeWorksAtPoint(&employee, &point))
            out.push_back(employee);
    return out;
}

// The client id is tried first; when it is absent or not in the loaded list, the phone decides.
// Digits are compared by their tail in both directions, so a number written with a prefix meets
// one without: "71234" on the repair matches a client's "1234", because the longer one ends with
// the shorter. The first match in list order is returned.
std::optional<ClientRecord> ShellRepairEditor::findRepairClient(const RepairRecord& repair) {
    const std::vector<ClientRecord>& clients = runtime_.state.lists.clients;
    if (repair.client_id) {
        for (const ClientRecord& client : clients)
            if (client.id == *repair.client_id) return client;
    }
    const std::string wanted = digitsOf(repair.client_phone);
    if (wanted.empty()) return std::nullopt;
    for (const ClientRecord& client : clients) {
        const std::string digits = digitsOf(client.phone.empty() ? client.phone_normalized : client.phone);
        // An empty number would be a tail of whatever was asked for, so a client without a phone
        // would match.
        if (digits.empty()) continue;
        if (endsWith(digits, wanted) || endsWith(wanted, digits)) return client;
    }
    return std::nullopt;
}

// The payment is written to the operation store, which serves the next backend.
bool ShellRepairEditor::canRecordClientDebtPayment() { return nextBackend(); }

// The client's older debt paid with the issue in cash or by transfer, after
// the stored issue (one paid by card is written with the issue itself).
QCoro::Task<void> ShellRepairEditor::recordClientDebtPayment(RepairDebtPayment payment) {
    ClientDebtPaymentInputs inputs = repairDebtPaymentInputs(loginRecord(), payment);
    co_await nurv::recordClientDebtPayment(&operationStore(), std::move(inputs));
}

// Built at the first request and kept in the member, so later calls get the same port. The
// reference points into this editor and must not outlive it.
RentalRegisterPort& ShellRepairEditor::registerPort() {
    if (!register_) register_ = makeRentalRegisterPort(&runtime_);
    return *register_;
}

// Without the register services the refund ends normally, with a message unless the refund is
// marked quiet; the caller gets no exception to tell it that nothing was refunded. The shared
// pointer stays in the frame because the refund itself works with a raw one.
QCoro::Task<void> ShellRepairEditor::refundThroughKassa(KassaSubjectRefund refund) {
    const std::shared_ptr<ShellKassaServices> kassa = shellKassaServicesOf(&runtime_);
    if (!kassa) {
        if (!refund.quiet) {
            showOperationError("Возврат через кассу недоступен",
                               "Касса точки не работает с NURV: верните деньги клиенту вручную.");
        }
        co_return;
    }
    co_await refundRepairThroughKassa(kassa.get(), std::move(refund));
}

// Tells whether the register catalogue is known at all, a different question from
// pointHasRegisterDevice: while it is not loaded, a missing register proves nothing about the
// point.
bool ShellRepairEditor::registerBindingsLoaded() { return runtime_.state.workspace.registerCatalog.has_value(); }

// The register the refund and the receipt flows would find in the stored
// register catalogue; without the register services no point has one.
bool ShellRepairEditor::pointHasRegisterDevice(const RentalPoint& point) {
    const std::shared_ptr<ShellKassaServices> kassa = shellKassaServicesOf(&runtime_);
    return kassa && kassa->pointHasRegisterDevice(point);
}

QCoro::Task<void> ShellRepairEditor::printRecordReceipt(std::string recordId, std::string subjectKind) {
    const std::shared_ptr<ShellKassaServices> kassa = shellKassaServicesOf(&runtime_);
    if (!kassa) {
        showOperationError("Чек не пробит", "Касса точки не работает с NURV.");
        co_return;
    }
    co_await nurv::printRecordReceipt(kassa.get(), std::move(recordId), std::move(subjectKind));
}

QCoro::Task<void> ShellRepairEditor::waitForNextFrame() {
    QPointer<QWidget> window = actionContext();
    // repaint() draws at once, unlike update(), which would queue the drawing. Without a window
    // just the turn of the event loop is awaited.
    if (!window.isNull()) window->window()->repaint();
    // The queued paint events run before the timer's turn of the loop. A
    // completion, not the timer's private timeout signal, resumes here.
    Completion<bool> drawn;
    QTimer::singleShot(0, [drawn]() mutable { drawn.setValue(true); });
    co_await drawn;
}

QCoro::Task<std::optional<std::string>> ShellRepairEditor::promptTextInputFromWorkspace(std::string text,
                                                                                        std::string label) {
    co_return co_await promptText(std::move(text), std::move(label));
}

// Like the questions below, it passes actionContext() as the parent and takes its arguments by
// value, so they live in the coroutine's frame for as long as the dialog is open.
QCoro::Task<SavedOperationAnswer> ShellRepairEditor::showRepairIssueRecovery(
    std::vector<RepairIssueIntentRecord> intents) {
    co_return co_await showRepairIssueRecoveryDialog(actionContext(), std::move(intents));
}

QCoro::Task<void> ShellRepairEditor::showRepairIssueHistory(std::vector<RepairIssueIntentRecord> intents) {
    co_await showRepairIssueHistoryDialog(actionContext(), std::move(intents));
}

// Answers true without a question when the shell is no longer shown or the balance is not above
// zero, so a client who owes 0 does not hold up the issue.
QCoro::Task<bool> ShellRepairEditor::confirmDebtRepaymentAtIssue(RepairRecord repair, ClientRecord client,
                                                                 std::string paymentLabel) {
    if (!viewShown() || !client.debt_balance.isPositive()) co_return true;
    co_return co_await showRepairDebtAtIssueDialog(actionContext(), std::move(repair), std::move(client),
                                                   std::move(paymentLabel));
}

QCoro::Task<std::optional<RepairCancelDecision>> ShellRepairEditor::askRepairCancel(RepairCancelDialog inputs) {
    co_return co_await openRepairCancelDialog(actionContext(), std::move(inputs));
}

QCoro::Task<std::optional<RepairPrepaymentDecision>> ShellRepairEditor::askRepairPrepayment(
    RepairPrepaymentDialog inputs) {
    co_return co_await openRepairPrepaymentDialog(actionContext(), std::move(inputs));
}

QCoro::Task<std::optional<WarrantyReturnRequest>> ShellRepairEditor::askWarrantyReturn(
    RepairRecord source, std::optional<EmployeeRecord> preferred, std::vector<EmployeeRecord> candidates) {
    co_return co_await openWarrantyReturnDialog(actionContext(), std::move(source), std::move(preferred),
                                                std::move(candidates));
}

// The database belongs to the sync transport, so the transport must be set before this is called;
// the services section checks that before it builds its screen.
MainDatabase& ShellRepairEditor::mainDatabase() { return runtime_.services.syncTransport.get().database(); }

std::string ShellRepairEditor::legacyDeviceId() { return runtime_.state.legacyDeviceId; }

}  // namespace nurv
