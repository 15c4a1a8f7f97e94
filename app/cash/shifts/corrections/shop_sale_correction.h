#pragma once
// The correction or cancellation of a shop sale: one "shop_sale_correction.v2"
// business operation, validated against the sale as the journal shows it and
// applied at once to the entity cache (stock of the parts, cash rows, client
// balances, the sold bike) in one transaction with its staging.

#include "cache/records/employee_record.h"
#include "cache/records/part_stock_record.h"
#include "cash/shifts/corrections/shop_sales_journal.h"
#include "rentals/operations/store/business_operation_store.h"
#include "session/records/login_record.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace nurv {

inline constexpr const char* kShopSaleAlreadyCancelledMessage = "Продажа уже отменена.";
inline constexpr const char* kShopSaleStaleMessage =
    "Продажа изменилась после открытия окна. Обновите историю и повторите.";

struct ShopSaleCorrectionLine {
    PartStockRecord part;
    std::int64_t quantity = 0;
};

struct ShopSaleCorrectionInput {
    const LoginRecord* login = nullptr;
    std::string reason;
    bool cancel = false;
    std::string operationId;
    // The server id of the sale's point.
    std::string pointId;
    Money total;
    ShopSaleJournalEntry sale;
    EmployeeRecord seller;
    std::string paymentMethod;
    std::vector<ShopSaleCorrectionLine> lines;
};

// The checks, the payload and the transaction; the same operation id with
// the same payload again writes nothing, any refusal writes nothing.
void applyShopSaleCorrection(BusinessOperationStore& store, const ShopSaleCorrectionInput& input);

// The cancellation dialog's answer.
struct ShopSaleCancellationChoice {
    std::string method;  // cash or card
    std::string reason;
};
// What the journal's cancellation dialog hands back.
using ShopSaleCancelRequest = ShopSaleCancellationChoice;
// "card" when the first ledger line was paid by card, else "cash".
std::string preselectedShopSaleRefundMethod(const ShopSaleJournalEntry& sale);
// "Продажа на <total>: деньги вернутся расходом из кассы, товар — на остаток."
std::string shopSaleCancellationText(Money total);

}  // namespace nurv
