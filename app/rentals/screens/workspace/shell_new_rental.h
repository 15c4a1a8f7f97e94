#pragma once
// The shell's side of the new-rental road over the runtime of the shell's
// view: the business operation store, the contract and promotion services,
// the register port of a workplace without a register, the workspace lists
// the road reads, the dialogs it asks, and the new-rental form itself.
// Made once per runtime beside the rental section's screens; the rentals
// list's "Новый прокат" and the work desk's quick action start the road
// through it.

#include "core/base/json.h"
#include "rentals/operations/contracts/partner_route_request.h"
#include "rentals/operations/pricing/rental_price_for_client.h"
#include "rentals/operations/scope/require_open_shift_for_action.h"
#include "rentals/screens/submission/new_rental_shell.h"
#include "rentals/screens/workspace/shell_club_card_access.h"

#include <QImage>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace nurv {

class AppShellRuntime;
class NewRentalForm;
class RentalPromotionsClient;

class ShellNewRental final : public NewRentalShell {
public:
    explicit ShellNewRental(AppShellRuntime& runtime);
    ~ShellNewRental() override;

    // The widget the road's dialogs open over (its window).
    void setDialogContext(QWidget* context) { context_ = context; }
    // The protected editors this road holds open now.
    int openEditors() const { return openEditors_; }
    // The rentals section and the form; refused with the quick action's
    // notice for a profile that may not start it.
    void startFromQuickAction(QuickActionId action);
    // The rentals list's "Новый прокат": the form prefilled with the chosen
    // bike for an hour from now, or empty without one.
    void prefillRentalFormFromBikeAction(const std::optional<InventoryItemRecord>& bike);
    // A free period of the schedule board: its bike, start and length.
    void startFromScheduleSlot(const RentalSlotPrefill& slot);

    // The client editor's club card switch: the price text of the workspace's
    // selected bike for the client and the flag; the reason when the price
    // cannot be computed.
    std::optional<std::string> recomputeRentalPriceForClubCard(std::optional<ClientRecord> client, bool clubCard);
    const QuickRentalFields& quickRentalFields() const { return quick_; }

    // The contract service's request (partner and contract routes only).
    QCoro::Task<Json> sendRentalContractRequest(std::string method, std::string path, std::optional<Json> body);
    // The form's photo for "Сверка клиента": the file when it exists, else the
    // client's first queued photo read through the backend's photo store, else
    // its photo address.
    QCoro::Task<std::optional<QImage>> clientPhotoImage(ClientRecord client, std::optional<std::string> photoFile);

    // --- RentalSigningShell ---
    std::string currentActorId() override;
    const LoginRecord* loginRecord() override;
    bool viewShown() override;
    Clock& clock() override;
    BusinessOperationStore& operationStore() override;
    RentalContractIntentStore& contractIntents() override;
    RentalContractClient& contractClient() override;
    RentalPromotionsService& promotionService() override;
    RentalPromotionsClient& promotionsClient() { return *promotionsClient_; }
    RentalRegisterPort& registerPort() override;
    const ContractRuleLookup* contractRules() override;
    std::vector<ClientRecord> loadedClients() override;
    std::vector<RentalPoint> loadedPoints() override;
    std::vector<EmployeeRecord> loadedEmployees() override;
    std::vector<EmployeeShiftRecord> loadedCashShifts() override;
    std::vector<BookingRecord> loadedBookings() override;
    QCoro::Task<std::optional<RentalContractSigningModel>> showContractSigningDialog(
        RentalContractSigningDialog dialog) override;

    // --- NewRentalShell ---
    BackendKind backendKind() override;
    void postStatus(std::string text) override;
    void appendDebugLog(const std::string& line) override;
    QCoro::Task<void> runExclusiveBusyAction(std::function<QCoro::Task<void>()> action, std::string title) override;
    QCoro::Task<void> showOperationError(std::string title, std::exception_ptr error) override;
    QCoro::Task<void> reloadWorkspaceData() override;
    void runOnNextBackend(const std::string& operationId) override;
    void markProtectedActionApplied() override;
    QCoro::Task<void> pushBusinessOutbox(BusinessOutboxPushLimits limits) override;
    std::optional<EmployeeRecord> findEmployeeForCurrentUser() override;
    std::optional<EmployeeRecord> findEmployeeById(std::int64_t id) override;
    QCoro::Task<bool> requireOpenShiftForAction(std::optional<RentalPoint> point, std::string action) override;
    std::vector<RentalRecord> rentalsOfSelectedPoint() override;
    const RentalResponsibleContext* responsibleContext() override;
    const OdometerReadingsContext* odometerContext() override;
    QCoro::Task<std::optional<EmployeeRecord>> showResponsibleEmployeePicker(
        std::string title, RentalPoint point, std::vector<EmployeeRecord> candidates) override;
    QCoro::Task<std::optional<bool>> showSignedContractOffer(SignedContractOfferContent content) override;
    QCoro::Task<std::optional<bool>> showPromoConfirmation(PromoConfirmationContent content) override;
    void applyNewRentalFormTail(NewRentalFormTail tail) override;
    bool isPointInUserScope(const RentalPoint& point) override;
    bool rememberSelectedPoint(const RentalPoint& point, const std::string& externalId) override;
    void raisePointChangeCounter() override;
    bool isSectionTemporarilyUnavailable(const std::string& title) override;
    void openProtectedEditor() override;
    void releaseProtectedEditor() override;
    std::optional<RentalPoint> selectedWorkspacePoint() override;
    std::vector<RentalPoint> pointsInUserScope() override;
    std::optional<RentalPoint> findAccessiblePointMatching(const RentalPoint& point) override;
    std::string durationFieldText() override;
    bool isBusy() override;
    QCoro::Task<std::optional<NewRentalSubmission>> openNewRentalForm(NewRentalFormOpening opening) override;
    void applyNewRentalPrefill(NewRentalFormPrefill prefill) override;
    QCoro::Task<bool> switchSection(AppSection section) override;
    QCoro::Task<void> openRepairEditor() override;
    QCoro::Task<void> openQuickActionScreen(QuickActionId action) override;
    LegacyRentalInventoryCache& legacyRentalCache() override;
    MainDatabase& mainDatabase() override;
    std::string legacyDeviceId() override;

private:
    QCoro::Task<std::optional<EmployeeRecord>> actingEmployee();
    QCoro::Task<Json> partnerRoute(std::string method, std::string path, std::optional<Json> body);
    // The open cash shifts of the cache at the point (every point for none).
    std::vector<EmployeeShiftRecord> openShiftsAt(const std::optional<RentalPoint>& point);
    QWidget* dialogContext();
    AppShellRuntime& runtime_;
    QPointer<QWidget> context_;
    QPointer<NewRentalForm> openForm_;
    int openEditors_ = 0;
    // The duration and price texts a rental or a prefill leaves behind.
    QuickRentalFields quick_;
    std::unique_ptr<BusinessOperationStore> store_;
    std::unique_ptr<RentalContractIntentStore> intents_;
    std::unique_ptr<RentalContractClient> contracts_;
    std::unique_ptr<RentalPromotionsClient> promotionsClient_;
    std::unique_ptr<RentalPromotionsService> promotions_;
    std::unique_ptr<RentalRegisterPort> register_;
    ShellClubCardAccess clubCards_;
    PartnerRouteContext route_;
    RentalResponsibleContext responsible_;
    OdometerReadingsContext odometer_;
    OpenShiftRequirementContext shiftRequirement_;
    std::optional<LoginRecord> login_;
};

}  // namespace nurv
