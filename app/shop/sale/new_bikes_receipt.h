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
// The refusal under each field typed with no whole number above 0 or one
// above kMaxStockQuantity ("2 шт", "0", "1,5"); a blank field is no line.
std::map<std::string, std::string> newBikeQuantityErrors(const std::map<std::string, std::string>& typed);
// True when some field holds more than blanks.
bool anyNewBikeQuantityTyped(const std::map<std::string, std::string>& typed);

// True when the receipt was saved: one stock receipt per product with its
// quantity (the legacy part row's stock raised), all in one transaction,
// then the workspace reloaded and the status set. A product not found, a
// quantity or a new stock above its bound, or (next backend) a card at no
// point the desk may use refuses the whole receipt before anything is
// written.
QCoro::Task<bool> receiveNewBikesIntoStock(ShopSaleHost* host, std::map<std::string, std::int64_t> quantities);

struct NewBikesReceiptState {
    std::map<std::string, std::string> quantities;  // product id -> typed quantity
    std::map<std::string, std::string> errors;      // product id -> refusal under its field
    bool sending = false;
    bool allowed = true;  // the screen allows the receipt
    bool shown = false;
    std::function<QCoro::Task<bool>(std::map<std::string, std::int64_t>)> save;
    std::function<void(const std::string&, int seconds)> notice;
    std::function<void()> redraw;
    std::function<void()> close;
};

// Only while nothing is being sent, at least one quantity was entered and
// the screen allows it: a field that does not read as a quantity is refused
// under it and nothing is sent; else the quantities are sent; saved, the
// form's quantities are cleared and it closes; failed, they stay and a
// 4-second notice asks to check before trying again.
QCoro::Task<void> receiveNewBikesStock(std::shared_ptr<NewBikesReceiptState> state);

}  // namespace nurv
