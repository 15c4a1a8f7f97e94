#pragma once
// The rules of the bike sale dialog "Продажа велосипеда" that run at every
// build of its view: the new bikes, used bikes and extras at the chosen
// point, the chosen bikes kept valid, the price, the bonus limit and
// write-off and the total; the handlers of its controls; and its "Продать".

#include "cache/records/inventory_item_record.h"
#include "cache/records/part_stock_record.h"
#include "cache/store/rental_point.h"
#include "core/text/money.h"
#include "shop/goods/sale_line_rules.h"
#include "shop/sale/bike_sale_flow.h"

#include <QCoroTask>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace nurv {

// A new bike (isNewBikeShopItem) with a quantity above 0.
bool hasNewBikeInStock(const PartStockRecord& item);
// A fleet bike that is free (bikeAvailabilityStatus) with a name.
bool isSellableUsedBike(const InventoryItemRecord& bike);
// The item's usable point matches the chosen point, else the point names
// agree; every item without a chosen point.
bool isShopItemAtSelectedPoint(const PartStockRecord& item, const std::optional<RentalPoint>& point,
                               const PointScopeState<RentalPoint, EmployeeRecord>& scope);
// The bike's point name agrees with the chosen point's; every bike without
// a chosen point.
bool isBikeAtSelectedPoint(const InventoryItemRecord& bike, const std::optional<RentalPoint>& point);
// The same trimmed non-blank local ref, else the same non-zero id, else the
// same name, size and point name.
bool isSameInventoryItem(const InventoryItemRecord& a, const InventoryItemRecord& b);

inline constexpr double kNewBikeEmployeeRate = 5;
inline constexpr double kUsedBikeEmployeeRate = 10;

// What one build of the dialog shows.
struct BikeSaleView {
    std::vector<RentalPoint> points;
    std::vector<PartStockRecord> newBikes;
    std::vector<InventoryItemRecord> usedBikes;
    std::vector<PartStockRecord> extras;
    std::vector<QuickSaleLine> lines;
    Money price;
    Money extrasTotal;
    Money bonusEligible;
    // The client's debt, read to the kopeck, and the total that carries it.
    Money debt;
    Money bonusLimit;
    Money bonusWriteOff;
    Money total;
    Money employeeBonus;  // 5 % of a new bike's price, 10 % of a used one's
    bool clubCardClient = false;
    // bikeSalePriceRefusal: shown under the price field; while it stands the
    // dialog shows no total and no share, and «Продать» waits.
    std::optional<std::string> priceRefusal;
    // bonusFieldRefusal of a club card client's typed bonus: shown under the
    // bonus field; while it stands the same.
    std::optional<std::string> bonusRefusal;
};

// The refusal of the used bike's typed price (mode "old"): what the reader
// cannot take in its words, "Укажите цену продажи" for an empty field or a
// price not above 0 (typedPositiveMoneyRefusal). None in mode "new", whose
// price is the stock card's.
std::optional<std::string> bikeSalePriceRefusal(const BikeSaleDialogState& state);

// Keeps the chosen bikes valid (dropped when no longer offered, the first
// offered one chosen when none is), then computes the view.
BikeSaleView buildBikeSaleView(BikeSaleDialogState& state);

// The handlers of the dialog's controls; each redraws it.
void chooseBikeSaleMode(BikeSaleDialogState& state, const std::string& mode);
void chooseBikeSalePoint(BikeSaleDialogState& state, std::int64_t pointId);
void chooseBikeSaleEmployee(BikeSaleDialogState& state, std::int64_t employeeId);
void chooseBikeSaleClient(BikeSaleDialogState& state, std::optional<ClientRecord> client);
void chooseBikeSalePayment(BikeSaleDialogState& state, const std::string& label);
void chooseSaleNewBike(BikeSaleDialogState& state, std::int64_t itemId);
void chooseSaleUsedBike(BikeSaleDialogState& state, std::int64_t bikeId);
// An extra's check box and steps: ticking keeps a quantity or sets 1,
// clearing or stepping below 1 removes the item, adding stops at the stock.
void setBikeSaleExtraTicked(BikeSaleDialogState& state, const PartStockRecord& item, bool ticked);
void stepBikeSaleExtra(BikeSaleDialogState& state, const PartStockRecord& item, int step);

// "Продать": the view's extra lines, bonus-eligible total and price handed
// to the confirmation (submitBikeSaleDialog).
QCoro::Task<void> submitBikeSale(std::shared_ptr<BikeSaleDialogState> state);

}  // namespace nurv
