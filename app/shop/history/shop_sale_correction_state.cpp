/*
 * Keeps the editable state of a shop sale's correction or cancellation and turns it into a checked
 * result. shopSaleCorrectionStateOf fills the state once; the quantity steps then change it, and
 * each applied step rewrites the amount field through recomputeShopSaleCorrectionTotal.
 * correctionMethodChoices reads that field, so it has to run again after the amount changes, and
 * it may replace the chosen method. confirmShopSaleCorrection reads the finished state without
 * changing it and answers with either a result or a message. Quantities and part records are
 * joined by the part id as a text key.
 */
#include "shop/history/shop_sale_correction_state.h"

#include "cache/goods/goods_search.h"
#include "core/base/text.h"
#include "core/text/money.h"
#include "core/text/money_format.h"
#include "core/text/typed_decimal.h"
#include "core/words/payment_type.h"

#include <algorithm>
#include <set>

namespace nurv {

namespace {

// The form of id under which parts are stored in partsById: trimmed and lower-case, with a missing
// id read as empty. Lookups by this key are exact, so an id passed in has to be in the same form
// already.
std::string serverKey(const std::optional<std::string>& id) { return toLowerText(trimText(id.value_or(""))); }

std::optional<Money> typedAmount(const std::string& text) { return readTypedAmount(text); }

// Keeps currentQuantities free of zero and negative entries: such a quantity erases the id, or
// does nothing when it is absent. A known id is changed in place and a new one goes to the end, so
// the display order holds while quantities change. An id that drops to 0 and is added again
// therefore returns as the last line.
void setQuantity(ShopSaleCorrectionState& state, const std::string& id, std::int64_t quantity) {
    auto found = std::find_if(state.currentQuantities.begin(), state.currentQuantities.end(),
                              [&id](const auto& entry) { return entry.first == id; });
    if (quantity <= 0) {
        if (found != state.currentQuantities.end()) state.currentQuantities.erase(found);
        return;
    }
    if (found == state.currentQuantities.end()) {
        state.currentQuantities.emplace_back(id, quantity);
    } else {
        found->second = quantity;
    }
}

// Uses find because the state is const and operator[] would insert. A part added during the
// correction was not sold, so it counts as 0.
std::int64_t soldQuantity(const ShopSaleCorrectionState& state, const std::string& id) {
    const auto found = state.soldQuantities.find(id);
    return found == state.soldQuantities.end() ? 0 : found->second;
}

}  // namespace

std::optional<EmployeeRecord> findWorkspaceEmployeeById(const std::vector<EmployeeRecord>& employees,
                                                        const std::string& id) {
    const std::string wanted = toLowerText(trimText(id));
    for (const EmployeeRecord& employee : employees)
        if (serverKey(employee.local_ref) == wanted) return employee;
    return std::nullopt;
}

// Looks at the first ledger line alone; a sale without ledger lines starts with cash. The
// cancellation rule comes after the class is settled, so a transfer stays a transfer for a
// correction and turns into cash for a cancellation.
std::string initialShopSaleCorrectionMethod(const ShopSaleJournalEntry& sale, bool isCancel) {
    std::string method =
        sale.ledgerLines.empty() ? std::string("cash") : classifyPaymentType(sale.ledgerLines.front().paymentMethod);
    if (method != "cash" && method != "card" && method != "transfer") method = "cash";
    if (isCancel && method == "transfer") method = "cash";
    return method;
}

// Prefills the dialog so that nothing differs from the sale yet: the amount is the stored total
// and the current quantities equal the sold ones. The reason stays empty for the user to fill in.
ShopSaleCorrectionState shopSaleCorrectionStateOf(const ShopSaleJournalEntry& sale, bool isCancel,
                                                  const std::vector<PartStockRecord>& parts,
                                                  const std::vector<EmployeeRecord>& employees) {
    ShopSaleCorrectionState state;
    state.sale = sale;
    state.isCancel = isCancel;
    state.amountField = formatMoneyTwoDecimals(sale.totalAmount);
    for (const ShopSaleLine& line : sale.stockLines) state.soldQuantities[line.partId] = line.quantity;
    // Reads the quantity back from soldQuantities rather than from the line, so both collections
    // start with the same number for an id and the first recomputation finds no difference.
    for (const ShopSaleLine& line : sale.stockLines) setQuantity(state, line.partId, state.soldQuantities[line.partId]);
    for (const PartStockRecord& part : parts) {
        const std::string id = serverKey(part.local_ref);
        // A part without an id could not be looked up and is left out. emplace keeps the first
        // record when two parts share an id.
        if (!id.empty()) state.partsById.emplace(id, part);
    }
    state.seller = findWorkspaceEmployeeById(employees, sale.sellerId);
    // A seller who is no longer in the list is replaced by the first employee. With an empty list
    // the seller stays unset, and the confirmation is refused.
    if (!state.seller && !employees.empty()) state.seller = employees.front();
    state.paymentMethod = initialShopSaleCorrectionMethod(sale, isCancel);
    state.employees = employees;
    return state;
}

// A linear search, since the quantities sit in a vector to keep their display order. An absent id
// means 0, which is also how a removed line reads.
std::int64_t currentCorrectionQuantity(const ShopSaleCorrectionState& state, const std::string& id) {
    for (const auto& [known, quantity] : state.currentQuantities)
        if (known == id) return quantity;
    return 0;
}

std::string correctionLineTitle(const ShopSaleCorrectionState& state, const std::string& id) {
    const auto found = state.partsById.find(id);
    return found == state.partsById.end() ? "Товар недоступен" : found->second.name;
}

std::string correctionLineSubtitle(const ShopSaleCorrectionState& state, const std::string& id) {
    const auto found = state.partsById.find(id);
    if (found == state.partsById.end()) return id;
    return formatRublesExact(found->second.selling_price) + " · на остатке " + std::to_string(found->second.quantity);
}

// Compares the units added beyond the sale with the stock, not the whole quantity. With 2 sold and
// 3 in stock, a current 4 gives 4 - 2 = 2 < 3 and may rise, while 5 gives 3 < 3 and may not.
bool correctionPlusEnabled(const ShopSaleCorrectionState& state, const std::string& id) {
    const auto found = state.partsById.find(id);
    if (found == state.partsById.end()) return false;
    return currentCorrectionQuantity(state, id) - soldQuantity(state, id) < found->second.quantity;
}

// Lowering an absent id asks for -1, which setQuantity ignores. The recomputation replaces
// whatever amount was typed by hand.
void lowerCorrectionQuantity(ShopSaleCorrectionState& state, const std::string& id) {
    setQuantity(state, id, currentCorrectionQuantity(state, id) - 1);
    recomputeShopSaleCorrectionTotal(state);
}

// Checks the limit itself, so a call at the limit leaves both the quantity and a typed amount as
// they were.
void raiseCorrectionQuantity(ShopSaleCorrectionState& state, const std::string& id) {
    if (!correctionPlusEnabled(state, id)) return;
    setQuantity(state, id, currentCorrectionQuantity(state, id) + 1);
    recomputeShopSaleCorrectionTotal(state);
}

void addCorrectionPart(ShopSaleCorrectionState& state, const PartStockRecord& part) {
    const std::string id = serverKey(part.local_ref);
    if (id.empty()) return;
    // Stores the picked record over an older one before the total is recomputed, because the
    // recomputation takes the price from partsById.
    state.partsById[id] = part;
    setQuantity(state, id, currentCorrectionQuantity(state, id) + 1);
    recomputeShopSaleCorrectionTotal(state);
}

// Starts from the sale's stored total each time, so repeated steps do not pile up. With a total of
// 1000 and a part at 300 going from 2 to 1, the delta is -300 and the field shows 700; with
// bonuses of 900 it shows 900.
void recomputeShopSaleCorrectionTotal(ShopSaleCorrectionState& state) {
    std::set<std::string> ids;
    for (const auto& [id, quantity] : state.soldQuantities) ids.insert(id);
    // Both id sets are needed: a removed line is left only in soldQuantities, and a newly added
    // part is only in currentQuantities.
    for (const auto& [id, quantity] : state.currentQuantities) ids.insert(id);
    Money delta;
    for (const std::string& id : ids) {
        const auto found = state.partsById.find(id);
        // Without a record there is no price, so a change in this line's quantity leaves the total
        // alone.
        if (found == state.partsById.end()) continue;
        delta += found->second.selling_price.times(currentCorrectionQuantity(state, id) - soldQuantity(state, id));
    }
    state.amountField = formatMoneyTwoDecimals(std::max(state.sale.bonusAmount, state.sale.totalAmount + delta));
}

ShopSaleCorrectionMethods correctionMethodChoices(ShopSaleCorrectionState& state) {
    const Money total = state.sale.totalAmount;
    // An amount that cannot be read counts as unchanged, which gives the plain payment wording.
    // For a total of 1000, typing 800 offers refund methods and 1200 offers surcharge methods.
    const Money value = typedAmount(state.amountField).value_or(total);
    ShopSaleCorrectionMethods methods;
    if (value < total) {
        methods.label = "Способ возврата";
        methods.choices = {{"cash", paymentMethodName("cash")}, {"card", paymentMethodName("card")}};
        if (!state.sale.clientId.empty()) methods.choices.push_back({"balance", "На баланс клиента"});
    } else {
        methods.label = value > total ? "Способ доплаты" : "Способ оплаты";
        methods.choices = {{"cash", paymentMethodName("cash")},
                           {"card", paymentMethodName("card")},
                           {"transfer", paymentMethodName("transfer")}};
    }
    const bool offered = std::any_of(methods.choices.begin(), methods.choices.end(),
                                     [&state](const PaymentMethodChoice& c) { return c.code == state.paymentMethod; });
    // Moving from a surcharge to a refund drops the transfer, so a chosen transfer becomes cash
    // here. This write is why the state is taken by non-const reference.
    if (!offered) state.paymentMethod = methods.choices.front().code;
    return methods;
}

std::vector<PaymentMethodChoice> cancellationRefundChoices(const PaymentMethodCatalog& catalog,
                                                           const ShopSaleJournalEntry& sale) {
    std::vector<PaymentMethodChoice> choices = paymentMethodChoices(catalog, {{"cash", "Наличные"}, {"card", "Карта"}});
    if (!sale.clientId.empty()) choices.push_back({"balance", "На баланс клиента"});
    return choices;
}

std::optional<std::string> shopSaleCorrectionAmountRefusal(bool isCancel, const std::string& typed) {
    if (isCancel) return std::nullopt;
    return typedPositiveMoneyRefusal(typed, kShopSaleCorrectionAmountMissingText);
}

ShopSaleCorrectionConfirmation confirmShopSaleCorrection(const ShopSaleCorrectionState& state) {
    ShopSaleCorrectionConfirmation answer;
    const std::string reason = trimText(state.reasonField);
    // A cancellation gets a zero amount here, so an empty or unreadable field does not hold it up.
    const std::optional<Money> amount = state.isCancel ? std::optional<Money>(Money()) : typedAmount(state.amountField);
    std::vector<SaleCorrectionLine> lines;
    if (!state.isCancel) {
        for (const auto& [id, quantity] : state.currentQuantities) {
            if (quantity <= 0) continue;
            const auto found = state.partsById.find(id);
            if (found == state.partsById.end()) {
                // Checked before the reason and the amount, so an unavailable part is reported
                // first. A line without its record could not be handed on.
                answer.message = kShopSaleCorrectionMissingPartMessage;
                return answer;
            }
            lines.push_back({found->second, quantity});
        }
    }
    // Counts characters, not bytes: a two-letter Cyrillic reason takes 4 bytes in UTF-8 but is
    // still too short.
    if (codePointCount(reason) >= 3 && state.seller) {
        if (!state.isCancel && !(amount && amount->isPositive())) {
            answer.message = kShopSaleCorrectionCheckMessage;
            return answer;
        }
        // A correction that leaves no goods passes only when the sale has an inventoryId. By this
        // point the amount of a correction is known to be present and above 0, which the
        // dereference below relies on.
        if (state.isCancel || !lines.empty() || !state.sale.inventoryId.empty()) {
            answer.result = ShopSaleCorrectionResult{state.isCancel ? Money() : *amount,
                                                     *state.seller,
                                                     std::move(lines),
                                                     state.paymentMethod,
                                                     reason,
                                                     state.isCancel};
            return answer;
        }
    }
    answer.message = kShopSaleCorrectionCheckMessage;
    return answer;
}

std::vector<PartStockRecord> saleCorrectionPickerParts(const GoodsSearchIndex& index, const std::string& query,
                                                       const std::string& salePointName) {
    const std::string point = toLowerText(trimText(salePointName));
    std::vector<PartStockRecord> parts;
    // The limit applies to the search before the point filter, so fewer rows may come back even
    // when more parts of this point match.
    for (const PartStockRecord* part : searchGoods(index, query, 80)) {
        const std::string own = toLowerText(trimText(part->point_name));
        if (own.empty() || own == point) parts.push_back(*part);
    }
    return parts;
}

std::string saleCorrectionPickerLine(const PartStockRecord& part) {
    const std::string article = trimText(part.sku).empty() ? std::string("Без артикула") : trimText(part.sku);
    return article + " · остаток " + std::to_string(part.quantity) + " · " + formatRublesExact(part.selling_price);
}

}  // namespace nurv
