#pragma once
// The shell's side of the shop sales: the sale flows' host over the runtime
// of the shell's view (its workspace lists, point scope, busy guard, status
// line, operation store and the dialogs over its window), the home's quick
// action «Продажи» bound to the sale of goods, and the check of saved sales
// not yet acknowledged after a sign-in.

#include "fiscal/sale/shop_sale_payment.h"
#include "shop/sale/new_bike_stock_entry.h"
#include "shop/sale/shop_sale_flow.h"
#include "shop/sale/shop_sale_host.h"

#include <QCoroTask>
#include <QPointer>

#include <functional>
#include <memory>

class QWidget;

namespace nurv {

class AppShellRuntime;

// The card step of a sale at a point: the register's payment before the
// save; none: the save alone.
using ShopSaleCardStep = std::function<QCoro::Task<void>(ShopSalePayment sale, RentalPoint point)>;

class ShellShopSaleHost final : public ShopSaleHost {
public:
    ShellShopSaleHost(AppShellRuntime& runtime, QWidget* context);
    ~ShellShopSaleHost() override;

    ShopSaleCardStep cardStep;
    // The shop card a new bike model gets on the next backend; none: that
    // save is refused.
    SaveShopPartCard saveShopPartCard;
    SignInIntentChecks signInChecks;

    // "Продажи" of the home's quick actions: the sale of goods.
    void startGoodsSale();

    BackendKind backendKind() override;
    bool viewMounted() override;
    Clock& clock() override;
    const LoginRecord* login() override;
    BusinessOperationStore* operations() override;
    MainDatabase& database() override;
    std::string legacyDeviceId() override;
    QCoro::Task<bool> featureAvailable(std::string unavailableText) override;
    bool& saleFlowRunning() override { return saleFlowRunning_; }
    bool& intentRecoveryOpen() override { return intentRecoveryOpen_; }
    bool busy() override;
    std::optional<RentalPoint> defaultSalePoint() override;
    std::optional<RentalPoint> usableRecordPoint(std::optional<std::int64_t> pointId, std::string pointName) override;
    std::optional<EmployeeRecord> findEmployeeForCurrentUser() override;
    std::optional<EmployeeShiftRecord> usableShiftAtPoint(const RentalPoint& point) override;
    QCoro::Task<bool> requireOpenShiftForAction(std::optional<RentalPoint> point, std::string action) override;
    std::string lastPaymentLabel() override;
    std::vector<PartStockRecord> parts() override;
    std::vector<ClientRecord> clients() override;
    std::vector<InventoryItemRecord> bikes() override;
    std::vector<EmployeeRecord> employees() override;
    PointScopeState<RentalPoint, EmployeeRecord> pointScope() override;
    QCoro::Task<void> runExclusiveBusyAction(std::function<QCoro::Task<void>()> action,
                                             std::optional<std::string> errorTitle) override;
    QCoro::Task<void> showOperationError(std::string title, std::string text) override;
    QCoro::Task<void> reloadWorkspaceData() override;
    void setStatus(std::string message) override;
    std::string statusMessage() override;
    void showNotice(std::string text, int seconds) override;
    void appendDebugLog(const std::string& line) override;
    void runOnNextBackend(const std::string& operationId) override;
    QCoro::Task<void> afterNextFrame() override;
    QCoro::Task<void> payShopSaleByCard(ShopSalePayment sale, std::optional<RentalPoint> point) override;
    QCoro::Task<void> showShopSaleDialog(std::shared_ptr<QuickShopSaleState> session) override;
    QCoro::Task<void> showBikeSaleDialog(std::shared_ptr<BikeSaleDialogState> session) override;
    QCoro::Task<std::optional<std::string>> showSavedSaleRecovery(std::vector<UnacknowledgedShopSale> intents) override;
    QCoro::Task<void> showSavedShopSaleHistory(std::vector<UnacknowledgedShopSale> intents) override;

private:
    std::vector<EmployeeShiftRecord> openShiftsAt(const RentalPoint& point);

    AppShellRuntime& runtime_;
    QPointer<QWidget> context_;
    std::unique_ptr<BusinessOperationStore> store_;
    bool saleFlowRunning_ = false;
    bool intentRecoveryOpen_ = false;
};

// Makes the runtime's shop sale host over the view: binds «Продажи» and the
// after-sign-in check of saved sales. The host lives as long as the runtime
// keeps its bindings.
std::shared_ptr<ShellShopSaleHost> installShopSaleRoads(AppShellRuntime& runtime, QWidget* view,
                                                        ShopSaleCardStep cardStep = {});
// The host installed over the runtime while it lives; none before.
std::shared_ptr<ShellShopSaleHost> shellShopSaleHostOf(const AppShellRuntime* runtime);

}  // namespace nurv
