#include "cash/shifts/checks/cash_drawer_effect.h"

#include "cache/lists/cash_totals.h"
#include "cash/shifts/checks/cash_money_format.h"
#include "core/base/text.h"
#include "core/json/lenient_values.h"
#include "core/words/payment_type.h"

#include <cmath>

namespace nurv {

namespace {

const Json& cashEffectMember(const Json& object, const char* key) {
    static const Json kNull;
    if (!object.is_object()) return kNull;
    const auto found = object.find(key);
    return found == object.end() ? kNull : *found;
}

std::string cashEffectWord(const Json& object, const char* key) {
    const Json& value = cashEffectMember(object, key);
    return value.is_null() ? std::string() : toLowerText(trimText(jsonTextForm(value)));
}

// payment_method, else payment_type_display.
bool paidInCash(const Json& object) {
    Json method = cashEffectMember(object, "payment_method");
    if (method.is_null() || trimText(jsonTextForm(method)).empty()) {
        method = cashEffectMember(object, "payment_type_display");
    }
    return normalizeSalePaymentMethod(method) == "cash";
}

// The lenient decimal of a member as money (0 when it does not read).
Money lenientMoney(const Json& value) { return parseLenientMoney(value).value_or(Money()); }

Money signedAmount(const Json& object) {
    const Money amount = lenientMoney(cashEffectMember(object, "amount"));
    const std::string type = cashEffectWord(object, "type");
    if (type == "income" || type == "in") return amount;
    if (type == "expense" || type == "out") return -amount;
    return Money();
}

}  // namespace

std::string normalizeSalePaymentMethod(const Json& value) {
    const std::string text = value.is_null() ? std::string() : trimText(jsonTextForm(value));
    const std::string word = classifyPaymentType(text);
    if (word == "cash" || word == "card" || word == "transfer" || word == "online" || word == "bonus") return word;
    return text;
}

CashDrawerEffect cashDrawerEffectOfRow(std::string_view entityType, const Json& payload) {
    CashDrawerEffect effect;
    if (entityType == "cash_operations" || entityType == "cash/operations") {
        if (!paidInCash(payload)) return effect;
        effect.cashDelta = signedAmount(payload);
        effect.affectsDrawer = !effect.cashDelta.isZero();
        effect.needsServerReread = toIntLenient(cashEffectMember(payload, "revision"), 0) > 1;
        return effect;
    }
    if (entityType != "business_operations") return effect;
    const std::string kind = cashEffectWord(payload, "kind");
    if (kind == "cash_drawer_adjustment" || kind == "cash_shift_reconciliation") {
        effect.affectsDrawer = true;
        effect.needsServerReread = true;
        return effect;
    }
    if (kind == "cash_shift_open" || kind == "cash_shift_close") {
        effect.affectsDrawer = true;
        return effect;
    }
    // A rental's correction restates its payments from the rows it finds (a
    // closed shift's kept, the difference booked in the open one) and lists
    // no cash entries: the drawer it leaves is the server's to read.
    if (kind == "rental_admin_correction" && (!cashEffectMember(payload, "payment_splits").is_null() ||
                                              !cashEffectMember(payload, "adjustment_cash_operation_id").is_null())) {
        effect.affectsDrawer = true;
        effect.needsServerReread = true;
        return effect;
    }
    if (kind == "payroll_advance") {
        if (normalizeSalePaymentMethod(cashEffectMember(payload, "payment_method")) != "cash") return effect;
        effect.affectsDrawer = true;
        effect.cashDelta = -lenientMoney(cashEffectMember(payload, "amount"));
        return effect;
    }
    // Whole kopecks of each entry, added exactly.
    Money sum;
    const Json& entries = cashEffectMember(payload, "cash_entries");
    for (const Json& entry : entries.is_array() ? entries : Json::array()) {
        if (!entry.is_object() || !paidInCash(entry)) continue;
        sum += signedAmount(entry);
    }
    // The money a partial return pays back travels beside the cash entries:
    // the server's row of it moves the drawer as well (a deposit's rows are
    // the chain's own reading).
    if (kind == "partial_rental_return" &&
        normalizeSalePaymentMethod(cashEffectMember(payload, "refund_method")) == "cash") {
        sum -= lenientMoney(cashEffectMember(payload, "refund_amount"));
    }
    effect.affectsDrawer = !sum.isZero();
    effect.cashDelta = sum;
    return effect;
}

}  // namespace nurv
