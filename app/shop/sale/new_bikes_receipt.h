#pragma once
// A receipt of new bikes already carded in the shop, by product and
// quantity: the form's state, its send (one stock receipt per product on the
// next backend, the legacy part row's stock raised on the legacy backend)
// and the quantities the form reads.

#include "cache/records/part_stock_record.h"
#include "shop/sale/shop_sale_host.h"

#include <QCoroTask>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace nurv {

inline constexpr const char* kNewBikesReceiptRetryNotice =
    "Проверьте результат оформления и очередь синхронизации перед повтором.";
inline constexpr const char* kNewBikesReceivedStatus = "Поступление новых велосипедов оформлено";
inline constexpr const char* kNewBikesReceiptReason = "Поступление новых велосипедов";

// The id a product is entered under: its server UUID when it has one, else
// its number.
std::string newBikeProductId(const PartStockRecord& part);

// The new bikes of the shop the receipt offers (any stock), by name.
std::vector<PartStockRecord> newBikesForReceipt(const std::vector<PartStockRecord>& parts);

// The typed quantities read as whole numbers above 0 (others left out).
std::map<std::string, std::int64_t> enteredNewBikeQuantities(const std::map<std::string, std::string>& typed);

// True when the receipt was saved: one stock receipt per product with its
// quantity, then the workspace reloaded and the status set.
QCoro::Task<bool> receiveNewBikesIntoStock(ShopSaleHost* host, std::map<std::string, std::int64_t> quantities);

struct NewBikesReceiptState {
    std::map<std::string, std::string> quantities;  // product id -> typed quantity
    bool sending = false;
    bool allowed = true;  // the screen allows the receipt
    bool shown = false;
    std::function<QCoro::Task<bool>(std::map<std::string, std::int64_t>)> save;
    std::function<void(const std::string&, int seconds)> notice;
    std::function<void()> redraw;
    std::function<void()> close;
};

// Only while nothing is being sent, at least one quantity was entered and
// the screen allows it: the quantities are sent; saved, the form's
// quantities are cleared and it closes; failed, they stay and a 4-second
// notice asks to check before trying again.
QCoro::Task<void> receiveNewBikesStock(std::shared_ptr<NewBikesReceiptState> state);

}  // namespace nurv
