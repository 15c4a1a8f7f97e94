/*
 * Lets repair actions run in a test without windows, a server or a cash register. The fixture is
 * itself the shell: an action calls its overrides, which answer from public fields that the test
 * sets beforehand and write what happened to other public fields that the test reads afterwards.
 * Dialogs, frames and several other steps share one list, `calls`, so their relative order can be
 * checked. The coroutine overrides have no real waiting of their own. SetUp must have run before
 * the register's count of stored operations is used.
 */
#pragma once
// A RepairShell over a real main database in a temporary folder: notices,
// log lines, shown errors and dialog calls are recorded, dialogs answer
// what the test set, and the register is a scripted fake that also notes
// how many business operations were stored when it was called.

#include "rentals/operations/rules/rental_money.h"
#include "repair_fixture.h"
#include "repairs/screens/actions/repair_shell.h"
#include "repairs/screens/list/repairs_list_rules.h"

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace nurv::testing {

// Answers without a device. The fixture replaces the whole object in SetUp, so a test scripts
// `binding` and `cardAnswer` after that.
class ScriptedRepairRegister final : public RentalRegisterPort {
public:
    std::optional<KassaBinding> binding;
    // A card payment succeeds with this operation id unless the test changes it; nullopt stands
    // for a payment that brought no id.
    std::optional<std::string> cardAnswer = std::string("terminal-op-1");
    std::vector<RentalKassaPaymentRequest> cardPayments;
    // Runs parallel to cardPayments: entry i is the number of operations stored when payment i was
    // asked for.
    std::vector<int> operationsStoredAtCardPayment;
    std::vector<RentalKassaPaymentRequest> cashReceipts;
    std::vector<std::optional<std::string>> reversals;
    std::vector<std::string> shown;
    std::function<int()> storedOperations;

    // The point is ignored, so one binding, or none, serves for whichever point is asked.
    std::optional<KassaBinding> findKassaBindingForPoint(const RentalPoint&) override { return binding; }
    // The request is taken by value, as a coroutine's reference parameter could outlive what it
    // refers to.
    QCoro::Task<std::optional<std::string>> payByCardThroughKassa(KassaBinding,
                                                                  RentalKassaPaymentRequest request) override {
        cardPayments.push_back(request);
        // Counted at the moment of the call, since a count taken after the action could not tell
        // whether the operation was stored before or after the payment. -1 means that no counter
        // was set, which differs from a true 0.
        operationsStoredAtCardPayment.push_back(storedOperations ? storedOperations() : -1);
        co_return std::optional<std::string>(cardAnswer);
    }
    QCoro::Task<void> reverseCardPaymentAfterFailure(std::optional<std::string> operationId) override {
        reversals.push_back(operationId);
        co_return;
    }
    std::optional<std::string> buildKassaCashPayment(std::optional<KassaBinding> bound,
                                                     RentalKassaPaymentRequest request) override {
        // A receipt needs a binding, the method "cash" and at least 1 kopeck. A refused request
        // returns nullopt and is not recorded, so cashReceipts holds accepted ones.
        if (!bound || request.method != "cash" || request.amount.kopecks() < 1) return std::nullopt;
        cashReceipts.push_back(request);
        // The request is already in the list, so the numbering starts at "receipt-1".
        return "receipt-" + std::to_string(cashReceipts.size());
    }
    void showKassaOperationStatus(const std::string& operationId) override { shown.push_back(operationId); }
};

// gtest builds a new object for each test, so the field initialisers below are the starting
// answers. What the overrides use without declaring it here, such as the store, clock, point and
// master, is inherited.
class RepairActionsTest : public RepairDatabaseTest, public RepairShell {
public:
    // The base runs first, because the counter set at the end reads the database file.
    void SetUp() override {
        RepairDatabaseTest::SetUp();
        // A case table runs SetUp again for each case: nothing recorded stays.
        notices.clear();
        logLines.clear();
        errors.clear();
        confirmations.clear();
        calls.clear();
        debtPayments.clear();
        kassaRefunds.clear();
        shownIntents.clear();
        selected.reset();
        registerLoaded = false;
        accessiblePoints.clear();
        registerPoints.clear();
        pointLookups = 0;
        // Assigning a fresh register also clears its counter, so the counter has to be set after
        // this line.
        kassa = ScriptedRepairRegister{};
        // Each call runs the query again and so gives the current count. stoi reads the leading
        // digits and throws if the output holds no number.
        kassa.storedOperations = [this] {
            return std::stoi(sqlite3Output(
                file(), "SELECT count(*) FROM next_entity_cache WHERE entity_type = 'business_operations'"));
        };
    }

    // --- recorded ---
    std::vector<std::string> notices;
    std::vector<std::string> logLines;
    std::vector<std::pair<std::string, std::string>> errors;  // title, text
    // hasOpenWarrantyClaim searches this list, so a test that needs an open claim puts the claim's
    // repair here.
    std::vector<RepairRecord> repairs;                        // the workspace's repairs
    std::vector<std::string> confirmations;
    std::vector<std::string> calls;  // dialogs and frames in order
    std::optional<RepairRecord> selected;
    bool sectionSelected = false;
    bool editorReset = false;
    int reloads = 0;

    // --- answers ---
    bool next = true;
    bool mounted = true;
    bool reloadFails = false;
    bool admin = true;
    bool shiftOpen = true;
    // Empty by default, as are the cancel, prepayment and warranty answers below: a dialog that
    // the test did not script returns no decision.
    std::optional<std::string> reasonAnswer;
    SavedOperationAnswer recoveryAnswer = SavedOperationAnswer::acknowledge;
    bool debtConfirmed = true;
    std::optional<std::string> debtFailure;
    std::optional<RepairCancelDecision> cancelAnswer;
    std::optional<RepairPrepaymentDecision> prepaymentAnswer;
    std::optional<WarrantyReturnRequest> warrantyAnswer;
    std::optional<ClientRecord> client;
    // selectReloadedRepair looks here, not in `repairs`.
    std::vector<RepairRecord> reloadedList;
    // Both an answer and a record: applyRepairPaymentToEditor overwrites it, and
    // editorPaymentLabel then returns the new label.
    std::string paymentLabel = "Наличные";
    std::string editorPaymentStatus = "unpaid";
    bool editorSaves = true;
    // Holds the intents of the latest recovery dialog, as each showing replaces the list.
    std::vector<RepairIssueIntentRecord> shownIntents;
    std::vector<RepairDebtPayment> debtPayments;
    std::vector<KassaSubjectRefund> kassaRefunds;
    std::optional<std::string> kassaRefundFailure;
    ScriptedRepairRegister kassa;
    // The register bindings: whether they are loaded, the accessible points
    // by the repairs' point names (none set: `point` for every repair), the
    // external ids of the points with a register, and the point lookups.
    bool registerLoaded = false;
    std::map<std::string, RentalPoint> accessiblePoints;
    std::set<std::string> registerPoints;
    int pointLookups = 0;

    // --- RepairShell ---
    bool nextBackend() override { return next; }
    bool viewMounted() override { return mounted; }
    void setStatusNotice(const std::string& text) override { notices.push_back(text); }
    void appendDebugLog(const std::string& line) override { logLines.push_back(line); }
    // Runs the action at once and keeps no busy state. A std::exception ends here as an error
    // under the given title, so the caller goes on as after a success and a test has to look at
    // `errors`. An exception of another type passes on to the caller.
    QCoro::Task<void> runExclusiveBusyAction(std::function<QCoro::Task<void>()> action, std::string title) override {
        std::exception_ptr failure;
        try {
            co_await action();
        } catch (...) {
            // Kept so that the handler is left before the failure is turned into a record.
            failure = std::current_exception();
        }
        if (failure) {
            try {
                std::rethrow_exception(failure);
            } catch (const std::exception& error) {
                errors.emplace_back(title, error.what());
            }
        }
    }
    void showOperationError(const std::string& title, const std::string& message) override {
        errors.emplace_back(title, message);
    }
    QCoro::Task<void> reloadWorkspaceData() override {
        // Counted before the failure, so a reload that fails is counted too.
        ++reloads;
        if (reloadFails) throw StateError("сервер недоступен");
        co_return;
    }
    void markProtectedActionApplied() override { calls.push_back("applied"); }
    void startBusinessAutoConfirmation(const std::string& operationId) override {
        confirmations.push_back(operationId);
    }
    BusinessOperationStore& operationStore() override { return *store; }
    const LoginRecord* loginRecord() override { return &login; }
    Clock& shellClock() override { return clock; }
    bool canEditRepairs() override { return true; }
    bool canEditRepairsAsAdmin() override { return admin; }
    bool isAdministrator() override { return admin; }
    void selectRepair(const std::optional<RepairRecord>& repair) override { selected = repair; }
    // Takes the first reloaded row with the same local_repair_id, selects it and returns it.
    // Without a match the earlier selection stays.
    std::optional<RepairRecord> selectReloadedRepair(const RepairRecord& repair) override {
        for (const RepairRecord& row : reloadedList) {
            if (row.local_repair_id == repair.local_repair_id) return selected = row;
        }
        return std::nullopt;
    }
    // Unlike resolveRepairPoint, this answers without adding to pointLookups and without regard to
    // accessiblePoints.
    std::optional<RentalPoint> repairPoint(const RepairRecord&) override { return point; }
    std::optional<RentalPoint> resolveRepairPoint(const RepairRecord& repair) override {
        // Counted whatever the outcome, so a test can tell how often an action looks a point up.
        ++pointLookups;
        if (accessiblePoints.empty()) return point;
        const auto found = accessiblePoints.find(repair.point_name);
        // Once a test lists some points, a repair at an unlisted one has no accessible point; the
        // default no longer steps in.
        if (found == accessiblePoints.end()) return std::nullopt;
        return found->second;
    }
    std::optional<EmployeeRecord> repairEmployee(const RepairRecord&) override { return master; }
    // Independent of shiftOpen, which decides the answer of requireOpenShiftForAction alone.
    std::optional<EmployeeShiftRecord> usableShiftAtPoint(const RentalPoint&) override { return std::nullopt; }
    QCoro::Task<bool> requireOpenShiftForAction(std::optional<RentalPoint>, std::string action) override {
        calls.push_back("shift:" + action);
        co_return shiftOpen;
    }
    QCoro::Task<std::optional<EmployeeRecord>> resolveActingEmployee() override {
        co_return std::optional<EmployeeRecord>(master);
    }
    std::string employeeBindingMissingMessage() override { return "Учётная запись не связана с сотрудником."; }
    std::vector<EmployeeRecord> pointEmployees(const RentalPoint&) override { return {master}; }
    // The open claim is found by the real rule, not by a scripted answer.
    bool hasOpenWarrantyClaim(const RepairRecord& source) override { return hasOpenWarrantyRepair(source, repairs); }
    std::optional<EmployeeRecord> employeeOfCurrentUser() override { return master; }
    std::optional<ClientRecord> findRepairClient(const RepairRecord&) override { return client; }
    std::optional<Instant> editorIssueDate() override { return std::nullopt; }
    std::string editorPaymentLabel() override { return paymentLabel; }
    void applyRepairPaymentToEditor(const std::string& label, const std::optional<std::string>& status) override {
        paymentLabel = label;
        // Without a status the label changes and the earlier status stays.
        if (status) editorPaymentStatus = *status;
    }
    QCoro::Task<bool> saveRepairWithPayment(RepairRecord repair, std::string label, std::string status) override {
        // For the label «Наличные» and the status "unpaid" the entry reads
        // "editor-save:Наличные:unpaid".
        calls.push_back("editor-save:" + label + ":" + status);
        // The repair is selected even when editorSaves is false; a refused save shows in the
        // returned value.
        selected = repair;
        co_return editorSaves;
    }
    void resetRepairEditor() override { editorReset = true; }
    void selectRepairSection() override { sectionSelected = true; }
    RentalRegisterPort& registerPort() override { return kassa; }
    QCoro::Task<void> refundThroughKassa(KassaSubjectRefund refund) override {
        calls.push_back("kassa-refund");
        // Recorded before the scripted failure, so a refund that fails still leaves its call and
        // its amount behind.
        kassaRefunds.push_back(refund);
        if (kassaRefundFailure) throw StateError(*kassaRefundFailure);
        co_return;
    }
    bool registerBindingsLoaded() override { return registerLoaded; }
    bool pointHasRegisterDevice(const RentalPoint& shown) override {
        // Goes by external id, whereas accessiblePoints goes by the repair's point name, so a test
        // with several points fills in both.
        return registerPoints.count(shown.external_id.value_or("")) != 0;
    }
    QCoro::Task<void> printRecordReceipt(std::string recordId, std::string subjectKind) override {
        calls.push_back("receipt:" + subjectKind + ":" + recordId);
        co_return;
    }
    QCoro::Task<void> waitForNextFrame() override {
        // Nothing is waited for; the entry shows where among the dialogs the action let a frame
        // pass.
        calls.push_back("frame");
        co_return;
    }
    bool canRecordClientDebtPayment() override { return true; }
    QCoro::Task<void> recordClientDebtPayment(RepairDebtPayment payment) override {
        // Noted before the failure, so an attempted payment can be checked after an error as well.
        debtPayments.push_back(payment);
        if (debtFailure) throw StateError(*debtFailure);
        co_return;
    }
    QCoro::Task<std::optional<std::string>> promptTextInputFromWorkspace(std::string, std::string label) override {
        // The entry carries the label, which tells several prompts apart; the first argument is
        // not recorded.
        calls.push_back("prompt:" + label);
        co_return reasonAnswer;
    }
    QCoro::Task<SavedOperationAnswer> showRepairIssueRecovery(std::vector<RepairIssueIntentRecord> intents) override {
        calls.push_back("recovery");
        shownIntents = intents;
        co_return recoveryAnswer;
    }
    // Notes the showing alone; unlike the recovery dialog it leaves shownIntents untouched.
    QCoro::Task<void> showRepairIssueHistory(std::vector<RepairIssueIntentRecord>) override {
        calls.push_back("history");
        co_return;
    }
    QCoro::Task<bool> confirmDebtRepaymentAtIssue(RepairRecord, ClientRecord, std::string) override {
        calls.push_back("debt");
        co_return debtConfirmed;
    }
    QCoro::Task<std::optional<RepairCancelDecision>> askRepairCancel(RepairCancelDialog) override {
        calls.push_back("cancel");
        co_return cancelAnswer;
    }
    QCoro::Task<std::optional<RepairPrepaymentDecision>> askRepairPrepayment(RepairPrepaymentDialog) override {
        calls.push_back("prepayment");
        co_return prepaymentAnswer;
    }
    // The proposed employees are not recorded, so a test sees that the dialog was asked for and
    // not what it offered.
    QCoro::Task<std::optional<WarrantyReturnRequest>> askWarrantyReturn(RepairRecord, std::optional<EmployeeRecord>,
                                                                        std::vector<EmployeeRecord>) override {
        calls.push_back("warranty");
        co_return warrantyAnswer;
    }
    MainDatabase& mainDatabase() override { return *database; }
    std::string legacyDeviceId() override { return "device-1"; }

protected:
    // Reads the database file directly, so a test checks what was written there and not what the
    // store object reports.
    std::string query(const std::string& sql) { return sqlite3Output(file(), sql); }
    // Needs SetUp to have run: calling an empty std::function throws std::bad_function_call.
    int storedOperations() { return kassa.storedOperations(); }
};

}  // namespace nurv::testing
