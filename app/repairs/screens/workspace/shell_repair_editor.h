#pragma once
// The shell's side of the repair editor over the runtime of the shell's
// view: the editor's fields (beside the shell's repair point and selected
// repair), the business operation store, the shift and people the save
// reads, and the dialog with the form and its action bar. Made once per
// runtime; the work desk's «Новый ремонт», its repair rows and the quick
// action open the editor through the runtime's repair editor road.

#include "cache/records/part_stock_record.h"
#include "cache/records/service_record.h"
#include "rentals/operations/scope/require_open_shift_for_action.h"
#include "repairs/operations/editor/repair_editor_entry.h"
#include "repairs/operations/editor/repair_editor_state.h"
#include "repairs/operations/submit/save_repair_from_editor.h"
#include "repairs/screens/actions/repair_shell.h"

#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace nurv {

class AppShellRuntime;
class ActionDialog;
class RepairEditorView;
class RepairEditorActionBar;

class ShellRepairEditor final : public RepairEditorEntryShell, public RepairEditorSaveShell, public RepairShell {
public:
    explicit ShellRepairEditor(AppShellRuntime& runtime);
    ~ShellRepairEditor() override;

    void setDialogContext(QWidget* context) { context_ = context; }
    // The window the editor's and its actions' dialogs open over.
    QPointer<QWidget> dialogWindow() { return QPointer<QWidget>(dialogContext()); }
    // Opens the editor for a new repair (none) or the given one; not awaited.
    void start(std::optional<RepairRecord> repair);
    const RepairEditorState& editorState() const { return state_; }
    int openEditors() const { return openEditors_; }
    // How many error dialogs the editor's steps have shown: a save refused
    // with its own dialog is not told a second time.
    int operationErrorsShown() const { return operationErrorsShown_; }
    // "Изменить состав оплаты" and "Синхронизировать" of a super-administrator.
    void changeRepairPaymentComposition();
    void applyEditedComposition(std::vector<PaymentMethodAmount> composition);
    QCoro::Task<void> confirmRepairPaymentComposition();

    // --- RepairEditorEntryShell ---
    const LoginRecord* loginRecord() override;
    void holdProtectedEditor() override;
    void releaseProtectedEditor() override;
    void showOperationError(const std::string& title, const std::string& message) override;
    std::optional<RentalPoint> currentScopedPoint() override;
    QCoro::Task<bool> requireOpenShiftForAction(std::optional<RentalPoint> point, std::string action) override;
    QCoro::Task<void> openRepairEditorForm(std::optional<RepairRecord> repair) override;

    // --- RepairSaveCompletionShell ---
    void markRepairSaved() override { saved_ = true; }
    void resetRepairEditor() override;
    void selectRepairSection() override;
    QCoro::Task<void> reloadWorkspaceData() override;
    void postStatus(const std::string& text) override;
    void appendDebugLog(const std::string& line) override;
    void writeDebugLogLine(const std::string& line) override;

    // --- RepairEditorSaveShell ---
    bool viewShown() override;
    Clock& clock() override;
    RepairEditorModel editorModel() override;
    BusinessOperationStore& operationStore() override { return *store_; }
    RepairPeople repairPeople() override;
    std::vector<RentalPoint> workspacePoints() override;
    std::optional<RentalPoint> findAccessiblePointMatching(const RentalPoint& point) override;
    bool userHasAllPointsAccess() override;
    std::optional<EmployeeRecord> actingEmployee() override;
    std::string employeeBindingMissingMessage() override;
    std::optional<EmployeeShiftRecord> usableShiftAtPoint(const RentalPoint& point) override;
    std::optional<Money> cashInDrawer(const RentalPoint& point) override;
    bool paidAmountIsHeldPrepayment(const RepairRecord& repair) override;
    QCoro::Task<std::optional<std::string>> promptText(std::string message, std::string title) override;
    QCoro::Task<std::optional<std::string>> askRepairPaymentMethod(std::string message, std::string title) override;
    QCoro::Task<void> runExclusiveBusyAction(std::function<QCoro::Task<void>()> action) override;
    void startAutoConfirmation(const std::string& operationId) override;
    void saveLegacyRepair(const RepairEditorModel& model, const std::optional<EmployeeRecord>& employee,
                          const std::optional<RentalPoint>& point, Money labour, Money parts, Money total,
                          const std::string& problemText) override;

    // --- RepairShell (shell_repair_actions.cpp) ---
    bool nextBackend() override;
    bool viewMounted() override { return viewShown(); }
    void setStatusNotice(const std::string& text) override { postStatus(text); }
    QCoro::Task<void> runExclusiveBusyAction(std::function<QCoro::Task<void>()> action, std::string title) override;
    void markProtectedActionApplied() override;
    void startBusinessAutoConfirmation(const std::string& operationId) override { startAutoConfirmation(operationId); }
    Clock& shellClock() override { return clock(); }
    bool canEditRepairs() override;
    bool canEditRepairsAsAdmin() override;
    bool isAdministrator() override;
    void selectRepair(const std::optional<RepairRecord>& repair) override;
    std::optional<RepairRecord> selectReloadedRepair(const RepairRecord& repair) override;
    std::optional<RentalPoint> repairPoint(const RepairRecord& repair) override;
    std::optional<RentalPoint> resolveRepairPoint(const RepairRecord& repair) override;
    std::optional<EmployeeRecord> repairEmployee(const RepairRecord& repair) override;
    QCoro::Task<std::optional<EmployeeRecord>> resolveActingEmployee() override;
    std::vector<EmployeeRecord> pointEmployees(const RentalPoint& point) override;
    bool hasOpenWarrantyClaim(const RepairRecord& source) override;
    std::optional<EmployeeRecord> employeeOfCurrentUser() override { return actingEmployee(); }
    std::optional<ClientRecord> findRepairClient(const RepairRecord& repair) override;
    bool canRecordClientDebtPayment() override;
    QCoro::Task<void> recordClientDebtPayment(RepairDebtPayment payment) override;
    std::optional<Instant> editorIssueDate() override { return state_.closedAt; }
    std::string editorPaymentLabel() override { return state_.paymentMethodLabel; }
    void applyRepairPaymentToEditor(const std::string& label, const std::optional<std::string>& status) override;
    QCoro::Task<bool> saveRepairWithPayment(RepairRecord repair, std::string label, std::string status) override;
    RentalRegisterPort& registerPort() override;
    QCoro::Task<void> refundThroughKassa(KassaSubjectRefund refund) override;
    bool registerBindingsLoaded() override;
    bool pointHasRegisterDevice(const RentalPoint& point) override;
    QCoro::Task<void> printRecordReceipt(std::string recordId, std::string subjectKind) override;
    QCoro::Task<void> waitForNextFrame() override;
    QCoro::Task<std::optional<std::string>> promptTextInputFromWorkspace(std::string text, std::string label) override;
    QCoro::Task<SavedOperationAnswer> showRepairIssueRecovery(std::vector<RepairIssueIntentRecord> intents) override;
    QCoro::Task<void> showRepairIssueHistory(std::vector<RepairIssueIntentRecord> intents) override;
    QCoro::Task<bool> confirmDebtRepaymentAtIssue(RepairRecord repair, ClientRecord client,
                                                  std::string paymentLabel) override;
    QCoro::Task<std::optional<RepairCancelDecision>> askRepairCancel(RepairCancelDialog inputs) override;
    QCoro::Task<std::optional<RepairPrepaymentDecision>> askRepairPrepayment(RepairPrepaymentDialog inputs) override;
    QCoro::Task<std::optional<WarrantyReturnRequest>> askWarrantyReturn(
        RepairRecord source, std::optional<EmployeeRecord> preferred, std::vector<EmployeeRecord> candidates) override;
    MainDatabase& mainDatabase() override;
    std::string legacyDeviceId() override;

private:
    // The action, raising a repair's own English refusal that a person can
    // act on as its Russian words (repairSaveRefusalWords), the English logged.
    std::function<QCoro::Task<void>()> tellingRefusals(std::function<QCoro::Task<void>()> action);
    QPointer<QWidget> actionContext();
    QWidget* dialogContext();
    std::vector<EmployeeShiftRecord> openShiftsAt(const std::optional<RentalPoint>& point);
    // Fills the editor's fields from the repair, its point found by name;
    // true when the super-administrator's composition is wanted.
    bool selectIntoEditor(const RepairRecord& repair);
    // The clients, services and parts the form offers, read now.
    void loadEditorLists();
    // The form's inputs from the editor's fields now.
    void refreshEditor();
    QWidget* buildEditorView();
    QWidget* buildActionBar(std::function<void()> close);
    void onSave();
    // The composition read for the selected repair, applied unless stale.
    void loadRepairPaymentComposition();
    void pickServices();
    void pickParts();
    void recordLearnedSearchMatch(const std::string& kind, const std::string& query, const std::string& key,
                                  const std::string& label);
    std::vector<PartStockRecord> offeredParts();
    std::vector<EmployeeRecord> masterChoices();

    AppShellRuntime& runtime_;
    QPointer<QWidget> context_;
    QPointer<ActionDialog> dialog_;
    QPointer<RepairEditorView> view_;
    QPointer<RepairEditorActionBar> bar_;
    RepairEditorState state_;
    RepairEditorEntryFlags flags_;
    std::shared_ptr<const std::vector<ClientRecord>> clients_;
    std::vector<ServiceRecord> services_;
    std::vector<PartStockRecord> workspaceParts_;
    std::unique_ptr<BusinessOperationStore> store_;
    std::unique_ptr<RentalRegisterPort> register_;
    OpenShiftRequirementContext shiftRequirement_;
    std::optional<LoginRecord> login_;
    bool saved_ = false;
    bool saving_ = false;
    int openEditors_ = 0;
    int operationErrorsShown_ = 0;
};

}  // namespace nurv
