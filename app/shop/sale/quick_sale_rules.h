#pragma once
// The rules of the quick sale dialog "Продажа из магазина" that run at every
// build of its view: the goods on stock at the chosen point, the goods the
// search shows, the preselected product kept in the sale, the lines and the
// amounts; the product tiles with their quantity steps; the handlers of its
// pickers; and its "Продать". The view only draws what these give.

#include "cache/goods/goods_search_index.h"
#include "cache/records/client_record.h"
#include "cache/records/employee_record.h"
#include "cache/records/part_stock_record.h"
#include "cache/store/rental_point.h"
#include "fiscal/sale/accessory_sale.h"
#include "session/scope/point_scope.h"
#include "shop/goods/sale_line_rules.h"
#include "shop/sale/shop_sale_flow.h"

#include <QCoroTask>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace nurv {

// The goods index of a sale dialog: each part's name and article with its
// display category, category, description and point name as extra words.
GoodsSearchIndex groupPartsByCategory(const std::vector<PartStockRecord>& parts);

// One line per available good with a quantity: the quantity clamped to
// 0..stock, in the order of the goods; goods at 0 give no line.
std::vector<QuickSaleLine> buildQuickSaleLines(const AccessoryCart& quantities,
                                               const std::vector<PartStockRecord>& available);

// The point with that id among the points in the user's scope, else the
// first of them, else a placeholder with id 0 and an empty name.
RentalPoint salePointById(const PointScopeState<RentalPoint, EmployeeRecord>& scope, std::int64_t pointId);
// The trimmed name, or "Сотрудник #" and the id when it is blank.
std::string saleEmployeeLabel(const EmployeeRecord& employee);

// What one build of the dialog shows.
struct QuickSaleView {
    std::vector<RentalPoint> points;
    // Not new bikes, in stock, priced, at the chosen point; by name (the
    // state's list, valid while the state lives and its point stays).
    const std::vector<PartStockRecord>* available = nullptr;
    // The available goods the search finds, those with a quantity first
    // (into `available`).
    std::vector<const PartStockRecord*> shown;
    std::vector<QuickSaleLine> lines;
    Money goodsTotal;
    Money accessoriesTotal;
    // The client's bonuses that may pay the accessories.
    Money bonusLimit;
    Money bonusApplied;
    Money debt;
    Money toPay;
    bool clubCardClient = false;
    // bonusFieldRefusal of a club card client's typed bonus: shown under the
    // bonus field; while it stands no sum to pay is shown and «Продать» waits.
    std::optional<std::string> bonusRefusal;
};

// Brings the preselected product back into the quantities while it is on
// stock at the chosen point (opened for one product without a cart), then
// computes the view.
QuickSaleView buildQuickSaleView(QuickShopSaleState& state);

// One tile of the grid: the product shown at an index with its quantity
// and its steps, which change the quantities and redraw the dialog.
struct QuickSaleProductTile {
    std::string key;  // "quick-shop-sale-product:" + the product's id
    PartStockRecord product;
    std::int64_t quantity = 0;
    bool busy = false;
    bool canAdd = false;  // the quantity is below the stock
    std::function<void()> decrease;
    std::function<void()> increase;
};
QuickSaleProductTile buildQuickSaleProductTile(const std::shared_ptr<QuickShopSaleState>& state,
                                               const std::vector<const PartStockRecord*>& shown, std::size_t index);

// The handlers of the dialog's controls; each redraws it.
void chooseQuickSalePoint(QuickShopSaleState& state, std::int64_t pointId);
// The employee of that id among the scope's employees; none when not found.
void chooseQuickSaleEmployee(QuickShopSaleState& state, std::int64_t employeeId);
void chooseQuickSalePayment(QuickShopSaleState& state, const std::string& label);
void chooseQuickSaleClient(QuickShopSaleState& state, std::optional<ClientRecord> client);

// "Продать": the view's lines, goods total and accessories total handed to
// the confirmation (submitShopSaleDialog).
QCoro::Task<void> sellFromQuickSaleDialog(std::shared_ptr<QuickShopSaleState> state);

}  // namespace nurv
