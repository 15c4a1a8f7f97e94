/*
 * Opens a warranty claim as a new repair that refers to a finished one. The source is checked
 * first, then the point and the possible masters are worked out, and the dialog asks for master
 * and reason. Only after that does the exclusive busy action store the command, reset the editor
 * and refresh.
 */
#include "repairs/screens/actions/repair_warranty_actions.h"

#include "core/base/text.h"
#include "core/crypto/identifiers.h"
#include "core/text/money_format.h"
#include "rentals/operations/rules/payment_methods.h"
#include "repairs/operations/vocabulary/repair_states.h"
#include "repairs/operations/warranty/repair_warranty_open.h"
#include "repairs/screens/actions/repair_issue_actions.h"

#include <cmath>
#include <memory>

namespace nurv {

namespace {

constexpr const char* kWarrantyTitle = "Гарантийное обращение не открыто";

// The price must be above zero and match the paid amount exactly. A price of 1500 with 1500 paid
// passes; 1500 with 1000 paid fails, and so does a free repair with 0 and 0. A warranty repair
// cannot be the source of another claim.
bool canStartWarrantyReturn(const RepairRecord& repair) {
    return isFinishedRepairStatus(repair.status) && isPaidPaymentStatus(repair.payment_status) &&
           !isWarrantyRepair(repair) && repair.price.isPositive() && repair.price == repair.paid_amount;
}

// Parameters are taken by value so that the coroutine frame owns them across the refresh.
QCoro::Task<void> storeWarrantyClaim(RepairShell* shell, RepairRecord source, RentalPoint point,
                                     WarrantyReturnRequest request) {
    RepairWarrantyOpenInputs inputs;
    inputs.master = request.master;
    inputs.operationId = generateUuidV4();
    // The chosen master is also recorded as the operator of the claim.
    inputs.operatorEmployee = request.master;
    inputs.point = point;
    inputs.description =
        "Гарантийное обращение по ремонту " + trimText(warrantySourceReference(source)) + ": " + request.reason;
    // The new repair has its own id, separate from the operation id above.
    inputs.newRepairId = generateUuidV4();
    inputs.source = source;
    buildRepairWarrantyOpenCommand(shell->operationStore(), inputs);
    // The editor is cleared only once the command has been built; if building throws, the user's
    // editor is left as it was.
    shell->resetRepairEditor();
    shell->selectRepairSection();
    co_await refreshAfterCommit(shell, "repair_warranty_open",
                                "Гарантийное обращение создано. Исходный ремонт не изменён");
}

}  // namespace

QCoro::Task<void> openWarrantyRepair(RepairShell* shell, RepairRecord source) {
    if (!canStartWarrantyReturn(source)) {
        shell->showOperationError(kWarrantyTitle,
                                  "Гарантию можно открыть только для выданного, полностью оплаченного обычного "
                                  "ремонта.");
        co_return;
    }
    if (shell->hasOpenWarrantyClaim(source)) {
        shell->showOperationError(kWarrantyTitle, "По этому ремонту уже есть открытое гарантийное обращение.");
        co_return;
    }
    const std::optional<RentalPoint> point = shell->repairPoint(source);
    const std::optional<EmployeeRecord> responsible = shell->repairEmployee(source);
    if (!point || !responsible || trimText(responsible->local_ref.value_or("")).empty()) {
        shell->showOperationError(kWarrantyTitle, "Не удалось определить синхронизированную точку или сотрудника.");
        co_return;
    }
    std::vector<EmployeeRecord> candidates = shell->pointEmployees(*point);
    // Anyone but an administrator can pick only themselves. A user with no employee record, or one
    // from another point, ends up with an empty list and gets the error below.
    if (!shell->isAdministrator()) {
        const std::optional<EmployeeRecord> own = shell->employeeOfCurrentUser();
        std::vector<EmployeeRecord> mine;
        for (const EmployeeRecord& employee : candidates) {
            if (own && employee.id == own->id) mine.push_back(employee);
        }
        candidates = std::move(mine);
    }
    if (candidates.empty()) {
        shell->showOperationError(kWarrantyTitle, "На точке нет синхронизированного мастера для гарантийного ремонта.");
        co_return;
    }
    // The first candidate is the fallback; the source's own master replaces it when present. With
    // candidates 4, 7 and 9 and master 7, the dialog starts on 7; with master 5 it starts on 4.
    std::optional<EmployeeRecord> preferred = candidates.front();
    for (const EmployeeRecord& employee : candidates) {
        if (employee.id == responsible->id) preferred = employee;
    }
    const std::optional<WarrantyReturnRequest> request =
        co_await shell->askWarrantyReturn(source, preferred, candidates);
    if (!request || !shell->viewMounted()) co_return;
    // The optionals are unwrapped into copies, so the action does not depend on this function's
    // locals.
    std::function<QCoro::Task<void>()> action = [shell, source, point = *point, request = *request] {
        return storeWarrantyClaim(shell, source, point, request);
    };
    co_await shell->runExclusiveBusyAction(std::move(action), kWarrantyTitle);
}

}  // namespace nurv
