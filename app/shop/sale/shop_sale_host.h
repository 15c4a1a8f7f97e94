#pragma once
// What the shop and bike sale flows need of the shell: the workspace (point,
// scope, employee, lists), the guards and messages, the card payment step,
// the legacy writers' database, and the dialogs. The dialogs are views: the
// flow hands them their state and they answer with the confirmation, so
// tests script them through this interface.

#include "cache/records/client_record.h"
#include "cache/records/employee_record.h"
#include "cache/records/inventory_item_record.h"
#include "cache/records/part_stock_record.h"
#include "cache/records/shift_record.h"
#include "cache/store/rental_point.h"
#include "core/base/clock.h"
#include "core/enums/enums_core.h"
#include "fiscal/sale/shop_sale_payment.h"
#include "rentals/operations/store/business_operation_store.h"
#include "session/records/login_record.h"
#include "session/scope/point_scope.h"
#include "shop/sale/shop_sale_intents.h"

#include <QCoroTask>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace nurv {

class MainDatabase;
class QuickShopSaleState;
class BikeSaleDialogState;

class ShopSaleHost {
public:
    virtual ~ShopSaleHost() = default;

    virtual BackendKind backendKind() = 0;
    virtual bool viewMounted() = 0;
    virtual Clock& clock() = 0;
    virtual const LoginRecord* login() = 0;
    virtual BusinessOperationStore* operations() = 0;
    virtual MainDatabase& database() = 0;
    virtual std::string legacyDeviceId() = 0;

    // The feature gate: false stops the flow (the gate shows its message).
    virtual QCoro::Task<bool> featureAvailable(std::string unavailableText) = 0;
    // Shell flags: one sale flow at a time, one recovery dialog at a time.
    virtual bool& saleFlowRunning() = 0;
    virtual bool& intentRecoveryOpen() = 0;
    virtual bool busy() = 0;

    // The workspace's current point, else the first point in the user's
    // scope; none without any.
    virtual std::optional<RentalPoint> defaultSalePoint() = 0;
    // The record's own point (by id, else name) when the user may work there.
    virtual std::optional<RentalPoint> usableRecordPoint(std::optional<std::int64_t> pointId,
                                                         std::string pointName) = 0;
    virtual std::optional<EmployeeRecord> findEmployeeForCurrentUser() = 0;
    // The shell's current cash shift when it is usable at the point.
    virtual std::optional<EmployeeShiftRecord> usableShiftAtPoint(const RentalPoint& point) = 0;
    virtual QCoro::Task<bool> requireOpenShiftForAction(std::optional<RentalPoint> point, std::string action) = 0;
    virtual std::string lastPaymentLabel() = 0;
    virtual std::vector<PartStockRecord> parts() = 0;
    virtual std::vector<ClientRecord> clients() = 0;
    // The workspace's fleet bikes and employees, and the user's point scope
    // (the points a dialog offers and the record points it matches).
    virtual std::vector<InventoryItemRecord> bikes() = 0;
    virtual std::vector<EmployeeRecord> employees() = 0;
    virtual PointScopeState<RentalPoint, EmployeeRecord> pointScope() = 0;

    // The guarded action with its failure title; a failure goes to the
    // status line and the error dialog and never reaches the caller.
    virtual QCoro::Task<void> runExclusiveBusyAction(std::function<QCoro::Task<void>()> action,
                                                     std::optional<std::string> errorTitle) = 0;
    virtual QCoro::Task<void> showOperationError(std::string title, std::string text) = 0;
    virtual QCoro::Task<void> reloadWorkspaceData() = 0;
    // The status line: the message and its change counter.
    virtual void setStatus(std::string message) = 0;
    virtual std::string statusMessage() = 0;
    virtual void showNotice(std::string text, int seconds) = 0;
    virtual void appendDebugLog(const std::string& line) = 0;
    // The business auto-confirmation sync run for the operation, not awaited.
    virtual void runOnNextBackend(const std::string& operationId) = 0;
    virtual QCoro::Task<void> afterNextFrame() = 0;

    // The card step of a sale: the card part is paid before save() runs and
    // reversed when it fails.
    virtual QCoro::Task<void> payShopSaleByCard(ShopSalePayment sale, std::optional<RentalPoint> point) = 0;

    // Dialogs: each returns once it is closed.
    virtual QCoro::Task<void> showShopSaleDialog(std::shared_ptr<QuickShopSaleState> session) = 0;
    virtual QCoro::Task<void> showBikeSaleDialog(std::shared_ptr<BikeSaleDialogState> session) = 0;
    // "history", "acknowledge" or none.
    virtual QCoro::Task<std::optional<std::string>> showSavedSaleRecovery(
        std::vector<UnacknowledgedShopSale> intents) = 0;
    virtual QCoro::Task<void> showSavedShopSaleHistory(std::vector<UnacknowledgedShopSale> intents) = 0;
};

}  // namespace nurv
