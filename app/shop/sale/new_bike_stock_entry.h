#pragma once
// A new bike model entered into the shop with its first stock: the dialog's
// state, its confirmation and the save on either backend (a shop part card
// of "Новые велосипеды" and a stock receipt on the next backend, a new
// legacy part row on the legacy backend).

#include "cache/store/rental_point.h"
#include "core/text/money.h"
#include "session/scope/point_scope.h"
#include "shop/sale/shop_sale_host.h"

#include <QCoroTask>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace nurv {

inline constexpr const char* kNewBikesStockCategory = "Новые велосипеды";

// The shop part card a new bike model gets on the next backend (stock 0);
// answers the part's entity id. The card editor's save fills it.
struct ShopPartCard {
    std::string category;
    std::string name;
    std::optional<RentalPoint> point;
    Money purchasePrice;
    Money sellingPrice;
    std::string sku;
};
using SaveShopPartCard = std::function<QCoro::Task<std::string>(ShopPartCard)>;

class NewShopBikeDialogState {
public:
    ShopSaleHost* host = nullptr;
    SaveShopPartCard saveShopPartCard;
    std::string nameText;
    std::string articleText;
    std::string quantityText = "1";
    std::string purchasePriceText = "0";
    std::string sellingPriceText = "0";
    std::optional<RentalPoint> point;
    // The user's point scope at opening: the points the dialog offers.
    PointScopeState<RentalPoint, EmployeeRecord> scope;
    // The name's or the point's refusal, under the numbers.
    std::string error;
    // Each number's refusal, right under its field.
    std::optional<std::string> quantityRefusal;
    std::optional<std::string> purchasePriceRefusal;
    std::optional<std::string> sellingPriceRefusal;
    bool mounted = false;
    std::function<void()> close;
    std::function<void()> redraw;
};

// The refusals of the numbers, in the readers' words: the quantity by
// typedQuantityRefusal; the purchase price none when empty (none paid), else
// typedNonNegativeMoneyRefusal; the selling price typedPositiveMoneyRefusal
// with "Укажите цену продажи".
std::optional<std::string> newShopBikePurchasePriceRefusal(const std::string& text);
std::optional<std::string> newShopBikeSellingPriceRefusal(const std::string& text);

// The point of the scope with that id, else the first point in scope,
// else a placeholder with id 0; redraws the dialog.
void chooseNewShopBikePoint(NewShopBikeDialogState& state, std::int64_t pointId);

// Opens the dialog (through `show`) while the view is mounted.
QCoro::Task<void> openNewShopBikeDialog(ShopSaleHost* host, SaveShopPartCard saveShopPartCard,
                                        std::function<QCoro::Task<void>(std::shared_ptr<NewShopBikeDialogState>)> show);

// The dialog's confirm: first failure in the error line, else the save under
// the busy guard; the dialog closes afterwards whether it succeeded or not.
QCoro::Task<void> submitNewShopBike(std::shared_ptr<NewShopBikeDialogState> session);

QCoro::Task<void> saveNewShopBike(ShopSaleHost* host, SaveShopPartCard saveShopPartCard, std::string name,
                                  std::optional<RentalPoint> point, std::int64_t quantity, std::string article,
                                  Money purchasePrice, Money sellingPrice);

}  // namespace nurv
