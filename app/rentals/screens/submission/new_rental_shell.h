#pragma once
// What the new-rental submission needs of the application shell beyond the
// signing step: the backend generation, the status line and debug log, the
// busy action and error report, the dialogs it asks (responsible employee,
// signed contract offer, promotion confirmation), the outbox push, the
// workspace changes after a rental, and the legacy stores.

#include "cache/legacy/legacy_rental_inventory_cache.h"
#include "cache/records/rental_record.h"
#include "core/base/json.h"
#include "core/database/main_database.h"
#include "core/enums/enums_core.h"
#include "core/enums/enums_navigation.h"
#include "rentals/operations/inputs/collect_odometer_readings.h"
#include "rentals/operations/promotions/rental_promotion_service.h"
#include "rentals/operations/scope/rental_command_scope.h"
#include "rentals/screens/signing/rental_signing_shell.h"
#include "rentals/screens/submission/rental_submission.h"

#include <QCoroTask>

#include <chrono>
#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace nurv {

// The bounded push before a promotion of a client the server does not know.
struct BusinessOutboxPushLimits {
    int rounds = 2;
    int eventsPerRound = 100;
    std::chrono::seconds requestBudget{6};
    int attempts = 1;
};

// The signed contract offer dialog's texts.
struct SignedContractOfferContent {
    std::string title;
    std::string text;
    std::string newContractLabel;
    std::string useSignedLabel;
};

// The shell's fields after a rental (T1 to T5).
// The duration and price fields and the remembered payment method are left
// alone when their values are none (a rental stored from a signed contract).
struct NewRentalFormTail {
    ClientRecord client;
    std::optional<std::string> durationText;
    std::optional<std::string> priceText;
    bool clearPaymentMethod = false;
};

// A slot picked on the rental schedule board.
struct RentalSlotPrefill {
    InventoryItemRecord bike;
    Instant start;
    std::int64_t minutes = 0;
};

// What the new-rental form receives when it opens; the shell adds its
// workflow settings, clients, photos and the club card callbacks.
struct NewRentalFormOpening {
    std::optional<RentalPoint> point;
    std::optional<std::int64_t> preselectedPointId;
    std::optional<InventoryItemRecord> preselectedItem;
    std::int64_t hours = 1;
    std::optional<Instant> slotStart;
    std::optional<std::int64_t> slotMinutes;
    // Administrators: every loaded employee; others: their own record.
    std::vector<EmployeeRecord> responsibleChoices;
    std::optional<EmployeeRecord> preselectedResponsible;
    bool administrator = false;
    bool busy = false;
    // The form's submit: runs the submission, answers the created flag.
    std::function<QCoro::Task<bool>(NewRentalSubmission)> submit;
};

// The rental fields set before the form opens from the schedule board or
// the home screen; the selected rental is cleared with them.
struct NewRentalFormPrefill {
    std::optional<InventoryItemRecord> bike;
    std::string durationText;
    std::string priceText;
};

class NewRentalShell : public RentalSigningShell {
public:
    virtual BackendKind backendKind() = 0;
    virtual void postStatus(std::string text) = 0;
    virtual void appendDebugLog(const std::string& line) = 0;
    // The shell's exclusive busy action: nothing runs while busy; a failure
    // is reported under the title and not raised.
    virtual QCoro::Task<void> runExclusiveBusyAction(std::function<QCoro::Task<void>()> action, std::string title) = 0;
    virtual QCoro::Task<void> showOperationError(std::string title, std::exception_ptr error) = 0;
    virtual QCoro::Task<void> reloadWorkspaceData() = 0;
    // Starts, without waiting, an immediate push of queued operations in the
    // next generation.
    virtual void runOnNextBackend(const std::string& operationId) = 0;
    virtual void markProtectedActionApplied() = 0;
    virtual QCoro::Task<void> pushBusinessOutbox(BusinessOutboxPushLimits limits) = 0;

    // The signed-in user's employee record; none when not bound.
    virtual std::optional<EmployeeRecord> findEmployeeForCurrentUser() = 0;
    virtual std::optional<EmployeeRecord> findEmployeeById(std::int64_t id) = 0;
    // Shows the shift check's own message when it answers false.
    virtual QCoro::Task<bool> requireOpenShiftForAction(std::optional<RentalPoint> point, std::string action) = 0;
    // The rentals the workspace has loaded for its selected point.
    virtual std::vector<RentalRecord> rentalsOfSelectedPoint() = 0;
    virtual const RentalResponsibleContext* responsibleContext() = 0;
    virtual const OdometerReadingsContext* odometerContext() = 0;

    // Dialogs: none when closed otherwise.
    virtual QCoro::Task<std::optional<EmployeeRecord>> showResponsibleEmployeePicker(
        std::string title, RentalPoint point, std::vector<EmployeeRecord> candidates) = 0;
    virtual QCoro::Task<std::optional<bool>> showSignedContractOffer(SignedContractOfferContent content) = 0;
    virtual QCoro::Task<std::optional<bool>> showPromoConfirmation(PromoConfirmationContent content) = 0;

    // After a rental: the selected client, the cleared bike and rental, the
    // duration and price fields, the cleared payment method, the rental
    // section.
    virtual void applyNewRentalFormTail(NewRentalFormTail tail) = 0;
    virtual bool isPointInUserScope(const RentalPoint& point) = 0;
    // saveSelectedPoint, the workspace's selected point and the
    // "workspace.point.external_id" view preference; true when the point
    // differs from the one selected before.
    virtual bool rememberSelectedPoint(const RentalPoint& point, const std::string& externalId) = 0;
    virtual void raisePointChangeCounter() = 0;

    // Opening the form: the section check (shows its own message), the
    // protected editor mark that holds a deferred update prompt back, the
    // points, the duration field, and the form as a dialog a tap outside
    // does not close (none when it closes without a submission value).
    virtual bool isSectionTemporarilyUnavailable(const std::string& title) = 0;
    virtual void openProtectedEditor() = 0;
    virtual void releaseProtectedEditor() = 0;
    virtual std::optional<RentalPoint> selectedWorkspacePoint() = 0;
    virtual std::vector<RentalPoint> pointsInUserScope() = 0;
    virtual std::optional<RentalPoint> findAccessiblePointMatching(const RentalPoint& point) = 0;
    virtual std::string durationFieldText() = 0;
    virtual bool isBusy() = 0;
    virtual QCoro::Task<std::optional<NewRentalSubmission>> openNewRentalForm(NewRentalFormOpening opening) = 0;

    // The entry points: the prefill, the section switch, the repair editor
    // and the screens of the other home quick actions. The switch completes
    // once the open screens were asked to be left; true when the section is
    // then shown (a screen kept for its unsaved input answers false).
    virtual void applyNewRentalPrefill(NewRentalFormPrefill prefill) = 0;
    virtual QCoro::Task<bool> switchSection(AppSection section) = 0;
    virtual QCoro::Task<void> openRepairEditor() = 0;
    virtual QCoro::Task<void> openQuickActionScreen(QuickActionId action) = 0;

    // The legacy generation's stores.
    virtual LegacyRentalInventoryCache& legacyRentalCache() = 0;
    virtual MainDatabase& mainDatabase() = 0;
    virtual std::string legacyDeviceId() = 0;
};

}  // namespace nurv
