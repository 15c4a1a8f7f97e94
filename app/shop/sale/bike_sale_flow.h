#pragma once
// Sales of bikes with accessories: a new bike (a shop part of "Новые
// велосипеды") or a used bike of the fleet. On the next backend the bike,
// its accessories and a bonus payment are one shop_sale operation with the
// card step, the debt payment and the sale intent of a shop sale; on the
// legacy backend the bike's rows and the accessories' rows are queued in one
// transaction.

#include "cache/records/client_record.h"
#include "cache/records/employee_record.h"
#include "cache/records/inventory_item_record.h"
#include "cache/records/part_stock_record.h"
#include "cache/store/rental_point.h"
#include "fiscal/sale/accessory_sale.h"
#include "session/scope/point_scope.h"
#include "shop/sale/shop_sale_commit.h"
#include "shop/sale/shop_sale_flow.h"
#include "shop/sale/shop_sale_host.h"

#include <QCoroTask>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace nurv {

class BikeSaleDialogState : public SaleDialogState {
public:
    std::string kind;  // "new" or "old"
    std::optional<PartStockRecord> newBike;
    std::optional<InventoryItemRecord> usedBike;
    std::optional<RentalPoint> point;
    std::optional<EmployeeRecord> employee;
    std::string paymentLabel;
    std::string priceText;
    // The price's refusal is told under it once the price was typed or the
    // sale pressed, never on open over the prefilled «0».
    bool priceRefusalTold = false;
    std::vector<ClientRecord> clients;
    std::optional<ClientRecord> client;
    std::string bonusText = "0";
    // The chosen extras by shop item id; an item with none is absent.
    AccessoryCart quantities;
    // The workspace at opening: shop items, fleet bikes and the user's
    // point scope.
    std::vector<PartStockRecord> parts;
    std::vector<InventoryItemRecord> bikes;
    PointScopeState<RentalPoint, EmployeeRecord> scope;
};

struct BikeSaleFlowArgs {
    std::optional<std::string> kind;
    std::optional<PartStockRecord> newBike;
    std::optional<InventoryItemRecord> usedBike;
};

QCoro::Task<void> startBikeSaleFlow(ShopSaleHost* host, BikeSaleFlowArgs args);
QCoro::Task<void> openBikeSaleDialog(ShopSaleHost* host, BikeSaleFlowArgs args);

// The confirmation: the accessory lines, their bonus-eligible sum and the
// sale price.
QCoro::Task<void> submitBikeSaleDialog(std::shared_ptr<BikeSaleDialogState> session,
                                       std::vector<QuickSaleLine> accessories, Money bonusEligible, Money salePrice);

struct BikeSale {
    std::vector<QuickSaleLine> accessories;
    std::optional<ClientRecord> client;
    std::optional<EmployeeRecord> employee;
    ShopSaleIntent identity;
    Money bonus;
    std::string paymentLabel;
    std::optional<RentalPoint> point;
};

// What the commits of a confirmed bike sale read: the extras with their
// total, the client, the employee, the bike's price, the bonus written off
// (already capped), the payment, the point and the shift usable there.
struct BikeSaleCommitInputs {
    const LoginRecord* actor = nullptr;
    std::vector<QuickSaleLine> extras;
    std::optional<ClientRecord> client;
    std::optional<EmployeeRecord> employee;
    Money bikePrice;
    Money extrasTotal;
    Money bonus;
    std::string paymentLabel;
    RentalPoint point;
    std::optional<EmployeeShiftRecord> shift;
    std::optional<ClientDebtPaymentInputs> debtPayment;  // recorded with the sale
};

// One shop_sale of the bike and its extras: a new bike is the first stock
// line (not bonus eligible) with the income "Магазин: новый велосипед"; a
// used bike is the operation's inventory sale with the income "Магазин:
// старый велосипед"; the paid part of the extras is "Магазин: аксессуары".
QCoro::Task<ShopSaleSaveResult> commitNewBikeSale(BusinessOperationStore* store, BikeSaleCommitInputs sale,
                                                  PartStockRecord bike, std::string operationId);
QCoro::Task<ShopSaleSaveResult> commitUsedBikeSale(BusinessOperationStore* store, BikeSaleCommitInputs sale,
                                                   InventoryItemRecord bike, std::string operationId);
// The card step's save: the commit under the sale's operation id, its id
// checked and the workspace reloaded; the outcome kept in `outcome`.
QCoro::Task<void> saveNewBikeSale(ShopSaleHost* host, ShopSaleIntent identity, BikeSaleCommitInputs sale,
                                  PartStockRecord bike, std::shared_ptr<ShopSaleOutcome> outcome);
QCoro::Task<void> saveUsedBikeSale(ShopSaleHost* host, ShopSaleIntent identity, BikeSaleCommitInputs sale,
                                   InventoryItemRecord bike, std::shared_ptr<ShopSaleOutcome> outcome);

// The outcome on the next backend, none on the legacy backend.
QCoro::Task<std::optional<ShopSaleOutcome>> sellUsedBike(ShopSaleHost* host, BikeSale sale,
                                                         InventoryItemRecord usedBike, Money salePrice);
QCoro::Task<std::optional<ShopSaleOutcome>> sellNewShopBike(ShopSaleHost* host, BikeSale sale, PartStockRecord newBike);

}  // namespace nurv
