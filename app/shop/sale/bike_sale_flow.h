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
#include "shop/sale/shop_sale_commit.h"
#include "shop/sale/shop_sale_flow.h"
#include "shop/sale/shop_sale_host.h"

#include <QCoroTask>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace nurv {

class BikeSaleDialogSession : public SaleDialogState {
public:
    std::string kind;  // "new" or "old"
    std::optional<PartStockRecord> newBike;
    std::optional<InventoryItemRecord> usedBike;
    std::optional<RentalPoint> point;
    std::optional<EmployeeRecord> employee;
    std::string paymentLabel;
    std::string priceText;
    std::vector<ClientRecord> clients;
    std::optional<ClientRecord> client;
    std::string bonusText = "0";
    AccessoryCart cart;
};

struct BikeSaleFlowArgs {
    std::optional<std::string> kind;
    std::optional<PartStockRecord> newBike;
    std::optional<InventoryItemRecord> usedBike;
};

QCoro::Task<void> startBikeSaleFlow(ShopSaleHost* host, BikeSaleFlowArgs args);
QCoro::Task<void> runBikeSaleFlow(ShopSaleHost* host, BikeSaleFlowArgs args);

// The confirmation: the accessory lines, their bonus-eligible sum and the
// sale price.
QCoro::Task<void> submitBikeSaleDialog(std::shared_ptr<BikeSaleDialogSession> session,
                                       std::vector<ShopSaleCartLine> accessories, double bonusEligible,
                                       double salePrice);

struct BikeSale {
    std::vector<ShopSaleCartLine> accessories;
    std::optional<ClientRecord> client;
    std::optional<EmployeeRecord> employee;
    ShopSaleIdentity identity;
    double bonus = 0;
    std::string paymentLabel;
    std::optional<RentalPoint> point;
};

// The outcome on the next backend, none on the legacy backend.
QCoro::Task<std::optional<ShopSaleOutcome>> sellUsedBike(ShopSaleHost* host, BikeSale sale,
                                                         InventoryItemRecord usedBike, double salePrice);
QCoro::Task<std::optional<ShopSaleOutcome>> sellNewBike(ShopSaleHost* host, BikeSale sale, PartStockRecord newBike);

}  // namespace nurv
