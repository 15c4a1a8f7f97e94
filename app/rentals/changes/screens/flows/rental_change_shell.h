#pragma once
// What the close, partial return and reopen flows of the rentals list need
// of the application shell beyond the signing step: the backend generation,
// the workspace's lists, the status line and error report, the busy action,
// the dialogs they ask, the shift and responsible checks, the confirmation
// of a staged operation and the legacy stores. The shell implements it over
// its runtime; tests put a recording fake in its place.

#include "cache/legacy/legacy_rental_inventory_cache.h"
#include "cache/records/client_record.h"
#include "cache/records/employee_record.h"
#include "cache/records/inventory_item_record.h"
#include "cache/records/rental_record.h"
#include "cache/records/shift_record.h"
#include "cache/store/rental_point.h"
#include "core/database/main_database.h"
#include "core/enums/enums_core.h"
#include "rentals/changes/close/close_rental_dialog_model.h"
#include "rentals/changes/partial/partial_return_model.h"
#include "rentals/operations/inputs/collect_odometer_readings.h"
#include "rentals/operations/scope/rental_command_scope.h"
#include "rentals/screens/signing/rental_signing_shell.h"

#include <QCoroTask>

#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace nurv {

class RentalChangeShell : public RentalSigningShell {
public:
    virtual BackendKind backendKind() = 0;
    virtual void postStatus(std::string text) = 0;
    virtual void appendDebugLog(const std::string& line) = 0;
    // Nothing runs while busy; a failure is reported under the title and not
    // raised.
    virtual QCoro::Task<void> runExclusiveBusyAction(std::function<QCoro::Task<void>()> action, std::string title) = 0;
    virtual bool isBusy() = 0;
    virtual QCoro::Task<void> showOperationError(std::string title, std::exception_ptr error) = 0;
    virtual QCoro::Task<void> reloadWorkspaceData() = 0;
    virtual void clearSelectedRental() = 0;
    // The payment type the new-rental form and the legacy reopen start with.
    virtual std::string rememberedPaymentType() = 0;
    virtual void rememberPaymentType(const std::string& paymentType) = 0;

    virtual std::optional<RentalPoint> selectedWorkspacePoint() = 0;
    virtual std::vector<InventoryItemRecord> workspaceBikes() = 0;
    // The records of one rental, one per item, projected from the cache.
    virtual std::vector<RentalRecord> cachedRentalRecords(const std::string& rentalId) = 0;
    // The point's open cash shift in the workspace's cash data.
    virtual std::optional<EmployeeShiftRecord> activeShiftAt(const RentalPoint& point) = 0;
    // Shows the shift check's own message when it answers false.
    virtual QCoro::Task<bool> requireOpenShiftForAction(std::optional<RentalPoint> point, std::string action) = 0;
    virtual const RentalResponsibleContext* responsibleContext() = 0;
    virtual const OdometerReadingsContext* odometerContext() = 0;
    // A super-administrator, or the rental section's access and edit rights.
    virtual bool canReopenClosedRentals() = 0;

    // Dialogs: none when dismissed.
    virtual QCoro::Task<std::optional<CloseRentalDialogResult>> openCloseRentalDialog(
        std::vector<RentalCloseGroup> groups, Money refundedBefore, Money clientDebt, std::string paymentType) = 0;
    virtual QCoro::Task<std::optional<PartialReturnResult>> openPartialReturnDialog(PartialReturnDialogInput input) = 0;
    // Whether to print a receipt of the refund: the person's answer; the
    // question says so when the rental's payments could not be read
    // (`decideRefundReceipt` asks only where no payment covers the refund).
    virtual QCoro::Task<bool> askRefundReceipt(Money refund, bool paymentsUnknown) = 0;
    // A reason of more than 2 characters, or none.
    virtual QCoro::Task<std::optional<std::string>> promptTextInputFromWorkspace(std::string message,
                                                                                 std::string title) = 0;

    // The staged operation's delivery: the confirmation shown to the user,
    // and the background run that is not awaited.
    virtual QCoro::Task<void> confirmBusinessOperation(std::string title, std::string operationId,
                                                       std::string successText) = 0;
    virtual void runOnNextBackend(const std::string& operationId) = 0;

    virtual LegacyRentalInventoryCache& legacyRentalCache() = 0;
    virtual MainDatabase& mainDatabase() = 0;
    virtual std::string legacyDeviceId() = 0;
};

}  // namespace nurv
