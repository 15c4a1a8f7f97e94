#pragma once
// The shell's side of the rental list's close, partial return and reopen
// flows over the runtime of the shell's view: the signing step, stores and
// register of the new-rental road, the workspace's lists, the change
// dialogs and the confirmation of a staged operation.

#include "rentals/changes/register/rental_register_hooks.h"
#include "rentals/changes/screens/corrections/rental_correction_shell.h"
#include "rentals/changes/screens/extension/rental_extension_dialog.h"
#include "rentals/changes/screens/flows/rental_change_shell.h"
#include "rentals/screens/workspace/rental_section_screen.h"
#include "rentals/screens/workspace/shell_new_rental.h"
#include "rentals/screens/workspace/shell_operational_deletion.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>

namespace nurv {

class AppShellRuntime;

class ShellRentalChanges final : public RentalCorrectionShell {
public:
    // `compositionDialog` (may be empty): the payment composition dialog of
    // the rental edit, over a window.
    explicit ShellRentalChanges(AppShellRuntime& runtime, PaymentCompositionDialog compositionDialog = {});

    // --- RentalSigningShell ---
    std::string currentActorId() override { return road_.currentActorId(); }
    const LoginRecord* loginRecord() override { return road_.loginRecord(); }
    bool viewShown() override { return road_.viewShown(); }
    Clock& clock() override { return road_.clock(); }
    BusinessOperationStore& operationStore() override { return road_.operationStore(); }
    RentalContractIntentStore& contractIntents() override { return road_.contractIntents(); }
    RentalContractClient& contractClient() override { return road_.contractClient(); }
    RentalPromotionsService& promotionService() override { return road_.promotionService(); }
    RentalRegisterPort& registerPort() override { return road_.registerPort(); }
    const ContractRuleLookup* contractRules() override { return road_.contractRules(); }
    std::vector<ClientRecord> loadedClients() override { return road_.loadedClients(); }
    std::vector<RentalPoint> loadedPoints() override { return road_.loadedPoints(); }
    std::vector<EmployeeRecord> loadedEmployees() override { return road_.loadedEmployees(); }
    std::vector<EmployeeShiftRecord> loadedCashShifts() override { return road_.loadedCashShifts(); }
    std::vector<BookingRecord> loadedBookings() override { return road_.loadedBookings(); }
    QCoro::Task<std::optional<RentalContractSigningModel>> showContractSigningDialog(
        RentalContractSigningDialog dialog) override;

    // --- RentalChangeShell ---
    BackendKind backendKind() override { return road_.backendKind(); }
    void postStatus(std::string text) override { road_.postStatus(std::move(text)); }
    void appendDebugLog(const std::string& line) override { road_.appendDebugLog(line); }
    QCoro::Task<void> runExclusiveBusyAction(std::function<QCoro::Task<void>()> action, std::string title) override;
    bool isBusy() override { return road_.isBusy(); }
    QCoro::Task<void> showOperationError(std::string title, std::exception_ptr error) override;
    QCoro::Task<void> reloadWorkspaceData() override;
    void clearSelectedRental() override;
    std::string rememberedPaymentType() override { return paymentType_; }
    void rememberPaymentType(const std::string& paymentType) override { paymentType_ = paymentType; }
    std::optional<RentalPoint> selectedWorkspacePoint() override { return road_.selectedWorkspacePoint(); }
    std::vector<InventoryItemRecord> workspaceBikes() override;
    std::vector<RentalRecord> cachedRentalRecords(const std::string& rentalId) override;
    std::optional<EmployeeShiftRecord> activeShiftAt(const RentalPoint& point) override;
    QCoro::Task<bool> requireOpenShiftForAction(std::optional<RentalPoint> point, std::string action) override;
    const RentalResponsibleContext* responsibleContext() override { return road_.responsibleContext(); }
    const OdometerReadingsContext* odometerContext() override { return road_.odometerContext(); }
    bool canReopenClosedRentals() override;
    QCoro::Task<std::optional<CloseRentalDialogResult>> openCloseRentalDialog(std::vector<RentalCloseGroup> groups,
                                                                              Money refundedBefore, Money clientDebt,
                                                                              std::string paymentType) override;
    QCoro::Task<std::optional<PartialReturnResult>> openPartialReturnDialog(PartialReturnDialogInput input) override;
    QCoro::Task<bool> askRefundReceipt(Money refund, bool paymentsUnknown) override;
    QCoro::Task<std::optional<std::string>> promptTextInputFromWorkspace(std::string message,
                                                                         std::string title) override;
    QCoro::Task<void> confirmBusinessOperation(std::string title, std::string operationId,
                                               std::string successText) override;
    void runOnNextBackend(const std::string& operationId) override { road_.runOnNextBackend(operationId); }
    LegacyRentalInventoryCache& legacyRentalCache() override { return road_.legacyRentalCache(); }
    MainDatabase& mainDatabase() override { return road_.mainDatabase(); }
    std::string legacyDeviceId() override { return road_.legacyDeviceId(); }

    // --- RentalEditShell ---
    const LoginRecord* signedInLogin() const override;
    std::int64_t loginGeneration() const override;
    RentalEditLocks& rentalEditLocks() override;
    QCoro::Task<void> editRentalFromList(std::vector<RentalRecord> records) override;

    // --- RentalCorrectionShell ---
    QCoro::Task<std::optional<RentalEditDialogResult>> openRentalEditDialog(RentalEditDialogOpening view) override;
    QCoro::Task<std::optional<std::string>> choosePaymentMethod(std::string message, std::string title) override;
    PaymentCompositionEditor paymentCompositionEditor() override;
    void registerProtectedEditor() override;
    void releaseProtectedEditor() override;
    void selectRental(const RentalRecord& rental) override;
    bool presentRentalGroupCard(const std::vector<RentalRecord>& records, bool canEdit) override;

    // The extension dialog over the same window; the choice or none.
    QCoro::Task<std::optional<RentalExtensionChoice>> askRentalExtension(RentalExtensionQuoteOperation quote,
                                                                         int maxPeriods, std::string rentalPaymentType);
    // The server's deletion of a rental over the same window.
    ShellOperationalDeletion& deletion() { return deletion_; }
    // After the rental's deletion: clears the shell's selected rental when it
    // belongs to that rental.
    void clearSelectedRentalIfDeleted(const std::string& rentalId);

private:
    QWidget* dialogContext();

    AppShellRuntime& runtime_;
    ShellNewRental road_;
    std::string paymentType_;
    QPointer<QWidget> window_;
    PaymentCompositionDialog compositionDialog_;
    ShellOperationalDeletion deletion_;
};

// The register operations of a runtime, from the register subsystem.
using RentalRegisterHooksOf = std::function<RentalRegisterHooks(AppShellRuntime& runtime)>;

// The flows of the shell's rental changes for the rental section: one
// ShellRentalChanges per runtime, made at the first use; the edit's
// composition dialog is the given one (none: "Состав оплаты" stays off);
// without `registerHooks` the register's receipt and refund entries stay off.
RentalChangeFlowsOf shellRentalChangeFlows(PaymentCompositionDialog compositionDialog = {},
                                           RentalRegisterHooksOf registerHooks = {});

}  // namespace nurv
