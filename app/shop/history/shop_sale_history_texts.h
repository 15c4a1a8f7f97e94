#pragma once
// The texts of one row of the shop's sales history (goods, payments, point,
// seller, client), the search over them and what a row is given: its texts,
// whether its actions are offered and its handlers.

#include "cache/records/client_record.h"
#include "cache/records/employee_record.h"
#include "cache/records/inventory_item_record.h"
#include "cache/records/part_stock_record.h"
#include "cache/store/rental_point.h"
#include "shop/goods/shop_list.h"
#include "shop/history/shop_sale_history.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace nurv {

// The names of the workspace records by their server ids (trimmed, lower
// case), the first record of an id winning.
struct ShopHistoryNames {
    std::unordered_map<std::string, std::string> points;
    std::unordered_map<std::string, std::string> employees;
    std::unordered_map<std::string, std::string> clients;
    std::unordered_map<std::string, std::string> bikes;
    std::unordered_map<std::string, std::string> parts;
};

// The workspace records the shop reads: the catalogue its parts and bikes,
// the row texts the names of all five.
struct ShopHistoryWorkspace {
    ShopList<RentalPoint> points;
    ShopList<EmployeeRecord> employees;
    ShopList<ClientRecord> clients;
    ShopList<InventoryItemRecord> bikes;
    ShopList<PartStockRecord> parts;
    // Built on the first lookup; the lists are not changed afterwards.
    mutable std::shared_ptr<const ShopHistoryNames> names;
};
const ShopHistoryNames& shopHistoryNames(const ShopHistoryWorkspace& workspace);

// The sold bike's name, then each line "<name> × <quantity>"; without goods
// the payments' comments (else labels); else "Продажа магазина".
std::string shopSaleGoodsText(const ShopSaleJournalEntry& sale, const ShopHistoryWorkspace& workspace);
// "<label> <sum>" per payment label in first-seen order, bonuses last,
// joined by " + ".
std::string shopSalePaymentsText(const ShopSaleJournalEntry& sale);
// "Наличные", "Карта", "Перевод", "Онлайн", "Бонусы", "Баланс клиента", the
// stored method for another class, "Не указано" for none.
std::string shopPaymentLabel(const std::string& method);
std::string shopSalePointName(const ShopSaleJournalEntry& sale, const ShopHistoryWorkspace& workspace);
std::string shopSaleSellerName(const ShopSaleJournalEntry& sale, const ShopHistoryWorkspace& workspace);
std::string shopSaleClientName(const ShopSaleJournalEntry& sale, const ShopHistoryWorkspace& workspace);

// The sales the trimmed query matches by their texts, total or id, in
// history order; they point into the history.
std::vector<const ShopSaleHistoryEntry*> filterSalesHistory(const std::vector<ShopSaleHistoryEntry>& history,
                                                            const std::string& query,
                                                            const ShopHistoryWorkspace& workspace);

// The rows the history list builds at a time, more than a tall view shows;
// the next page is built as the list is scrolled to its end.
inline constexpr std::size_t kShopHistoryPageRows = 40;

struct ShopSaleRowView {
    const ShopSaleHistoryEntry* sale = nullptr;  // the entry the view was built of
    std::string goodsText;
    std::string paymentsText;
    std::string pointName;
    std::string sellerName;
    std::string clientName;
    bool actionsEnabled = false;
    std::function<void()> onCorrect;
    std::function<void()> onCancel;
    std::function<void()> onReprint;  // absent: no reprint offered
    std::string key;                  // "shop-history:" + sale id
};

struct ShopSaleRowHandlers {
    bool administrator = false;
    std::function<void(const ShopSaleJournalEntry&, bool cancel)> openCorrection;
    std::function<void(const ShopSaleJournalEntry&)> reprint;
    std::function<bool(const ShopSaleJournalEntry&)> reprintApplies;
};

// The handlers keep their own copy of the sale; the view points at the entry.
ShopSaleRowView buildShopSaleRowView(const ShopSaleHistoryEntry& sale, const ShopHistoryWorkspace& workspace,
                                     const ShopSaleRowHandlers& handlers);

}  // namespace nurv
