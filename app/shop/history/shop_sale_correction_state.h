#pragma once
// What the correction and cancellation dialog of a shop sale edits and
// hands back: the prefilled state of a sale, its composition with the
// stock limits, the recomputed total, the refund or payment method choices,
// the checks of the confirmation and the part picker's rows.

#include "cache/goods/goods_search_index.h"
#include "cache/records/employee_record.h"
#include "cache/records/part_stock_record.h"
#include "cash/shifts/corrections/shop_sale_correction.h"
#include "core/text/money.h"
#include "rentals/operations/rules/payment_method_choices.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace nurv {

inline constexpr const char* kShopSaleCorrectionCheckMessage = "Проверь сумму и укажи причину.";
inline constexpr const char* kShopSaleCorrectionMissingPartMessage =
    "Один из товаров больше недоступен. Обновите данные.";

// A goods line of the corrected sale.
using SaleCorrectionLine = ShopSaleCorrectionLine;

struct ShopSaleCorrectionResult {
    Money amount;  // the new total; 0 for a cancellation
    EmployeeRecord seller;
    std::vector<SaleCorrectionLine> lines;  // empty for a cancellation
    std::string paymentMethod;
    std::string reason;
    bool isCancel = false;
};

struct ShopSaleCorrectionState {
    ShopSaleJournalEntry sale;
    bool isCancel = false;
    std::string amountField;
    std::string reasonField;
    std::map<std::string, std::int64_t> soldQuantities;
    // In display order.
    std::vector<std::pair<std::string, std::int64_t>> currentQuantities;
    std::map<std::string, PartStockRecord> partsById;
    std::optional<EmployeeRecord> seller;
    std::string paymentMethod;
    std::vector<EmployeeRecord> employees;
};

// The employee whose server id equals the id, both trimmed and lower-cased.
std::optional<EmployeeRecord> findWorkspaceEmployeeById(const std::vector<EmployeeRecord>& employees,
                                                        const std::string& id);
// The first payment's class when cash, card or transfer, else cash; a
// cancellation refunds a transfer in cash.
std::string initialShopSaleCorrectionMethod(const ShopSaleJournalEntry& sale, bool isCancel);
ShopSaleCorrectionState shopSaleCorrectionStateOf(const ShopSaleJournalEntry& sale, bool isCancel,
                                                  const std::vector<PartStockRecord>& parts,
                                                  const std::vector<EmployeeRecord>& employees);

std::int64_t currentCorrectionQuantity(const ShopSaleCorrectionState& state, const std::string& id);
// The part's name, else "Товар недоступен".
std::string correctionLineTitle(const ShopSaleCorrectionState& state, const std::string& id);
// "<price> · на остатке <stock>", else the bare id.
std::string correctionLineSubtitle(const ShopSaleCorrectionState& state, const std::string& id);
// Known part, and the added units stay below its stock.
bool correctionPlusEnabled(const ShopSaleCorrectionState& state, const std::string& id);
// One unit less (the id leaves at 0) or more; the total follows.
void lowerCorrectionQuantity(ShopSaleCorrectionState& state, const std::string& id);
void raiseCorrectionQuantity(ShopSaleCorrectionState& state, const std::string& id);
// A picked part: one unit more of it; a part without server id is ignored.
void addCorrectionPart(ShopSaleCorrectionState& state, const PartStockRecord& part);
// The sale's total plus the priced difference of the quantities, never
// below the bonuses, with two decimals into the amount field.
void recomputeShopSaleCorrectionTotal(ShopSaleCorrectionState& state);

struct ShopSaleCorrectionMethods {
    std::string label;  // "Способ возврата", "Способ доплаты" or "Способ оплаты"
    std::vector<PaymentMethodChoice> choices;
};
// The choices that follow the typed amount; a method not among them becomes
// the first.
ShopSaleCorrectionMethods correctionMethodChoices(ShopSaleCorrectionState& state);
// The cancellation's refund: cash and card with the organisation's labels,
// "На баланс клиента" for a sale with a client.
std::vector<PaymentMethodChoice> cancellationRefundChoices(const PaymentMethodCatalog& catalog,
                                                           const ShopSaleJournalEntry& sale);

// The refusal under the new total of a correction, in the amount reader's
// words (kShopSaleCorrectionAmountMissingText for an empty field or no
// amount above 0); nothing for a cancellation, which has no total.
inline constexpr const char* kShopSaleCorrectionAmountMissingText = "Укажите новую итоговую цену больше нуля.";
std::optional<std::string> shopSaleCorrectionAmountRefusal(bool isCancel, const std::string& typed);

struct ShopSaleCorrectionConfirmation {
    std::optional<ShopSaleCorrectionResult> result;
    std::string message;  // the transient message when refused
};
ShopSaleCorrectionConfirmation confirmShopSaleCorrection(const ShopSaleCorrectionState& state);

// The picker's parts: the goods search (80 at most) kept to the sale's
// point or parts without one.
std::vector<PartStockRecord> saleCorrectionPickerParts(const GoodsSearchIndex& index, const std::string& query,
                                                       const std::string& salePointName);
// "<article or Без артикула> · остаток <stock> · <price>".
std::string saleCorrectionPickerLine(const PartStockRecord& part);

}  // namespace nurv
