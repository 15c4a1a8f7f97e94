#include "rentals/operations/rules/rental_payment_plan.h"

#include "core/base/errors.h"
#include "core/base/text.h"
#include "core/base/value_text_form.h"
#include "rentals/operations/inputs/normalise_sale_payment_method.h"
#include "rentals/operations/rules/rental_money.h"
#include "rentals/operations/rules/rule_words.h"

#include <cmath>
#include <cstdint>

namespace nurv {

RentalPaymentPlan planRentalPaymentChange(const std::optional<std::string>& storedMethod, const std::string& newMethod,
                                          bool markPaid, double paidAmount, double newTotal, bool allowCancelPaid) {
    if (!std::isfinite(newTotal) || newTotal < 0) throw StateError("Сумма проката некорректна.");
    if (!std::isfinite(paidAmount) || paidAmount < 0) throw StateError("Сохранённая сумма оплаты некорректна.");
    // Both are whole kopecks from here on.
    const std::int64_t total = moneyKopecks(newTotal);
    const std::int64_t paid = moneyKopecks(paidAmount);
    if (paid > total) {
        throw StateError("Сумма уже принятой оплаты больше новой суммы. Оформите возврат, а не переписывайте оплату.");
    }
    const std::string stored = trimText(storedMethod.value_or(std::string()));
    if (!markPaid) {
        if (paid <= 0 || allowCancelPaid) return RentalPaymentPlan{Money(), std::nullopt, false};
        throw StateError("Уже принятую оплату нельзя отменить редактированием проката.");
    }
    const std::int64_t rest = total - paid;
    if (rest <= 0 && lowerTrim(stored) == "mixed") return RentalPaymentPlan{Money(), std::nullopt, true};
    const std::string method = requireRentalPaymentMethodCode(newMethod);
    if (rest > 0) return RentalPaymentPlan{Money::fromKopecks(rest), method, true};
    const std::string before = stored.empty() ? std::string() : requireRentalPaymentMethodCode(stored);
    if (before.empty() || before == method) return RentalPaymentPlan{Money(), std::nullopt, true};
    throw StateError("Прокат уже оплачен другим способом. Нужна аудируемая корректировка администратором.");
}

RentalPaymentPlan planStoredRentalPaymentChange(const Json& storedRental, const std::string& newMethod, bool markPaid,
                                                double newTotal, bool allowCancelPaid) {
    const Json none;
    const auto field = [&](const char* key) -> const Json& {
        if (!storedRental.is_object()) return none;
        const auto found = storedRental.find(key);
        return found == storedRental.end() ? none : *found;
    };
    const double paid = requireCachedNonNegativeNumber(field("paid_amount"), "Оплаченная сумма");
    const Json& method = field("payment_method");
    const std::optional<std::string> stored =
        method.is_null() ? std::nullopt : std::optional<std::string>(valueTextForm(method));
    return planRentalPaymentChange(stored, newMethod, markPaid, paid, newTotal, allowCancelPaid);
}

}  // namespace nurv
