#pragma once
// A shop sale's payment step at a point with a register: a card payment on
// the terminal before the sale is saved (given back when the save fails), or
// the cash payment whose receipt the register prints after it.

#include "core/text/money.h"
#include "fiscal/card/card_payment_flow.h"
#include "fiscal/receipts/receipt_follow.h"

#include <QCoroTask>

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace nurv {

struct ShopSalePayment {
    std::string saleId;
    std::vector<std::pair<std::string, Money>> parts;  // (purpose, amount)
    std::string methodText;
    std::optional<KassaRegisterBinding> binding;  // the point's register
    std::function<QCoro::Task<void>()> save;
};

// Refuses with "Оплата картой не прошла — продажа не оформлена." before
// saving when the card was not paid; a failed save reverses the card payment
// and is rethrown.
QCoro::Task<void> payShopSaleByCard(KassaCardShell* card, KassaReceiptShell* receipts, ShopSalePayment sale);

}  // namespace nurv
