/*
 * Decides what an edit of a rental's payment still has to collect by comparing the money already
 * taken with the new total, in kopecks. The variant for a stored payload only reads the paid
 * amount and method from Json and hands them on, so both entries obey the same refusals. Nothing
 * is stored here: the caller gets a plan or a StateError.
 */
#include "rentals/operations/rules/rental_payment_plan.h"

#include "core/base/errors.h"
#include "core/base/text.h"
#include "core/base/value_text_form.h"
#include "rentals/operations/inputs/normalise_sale_payment_method.h"
#include "rentals/operations/rules/rental_money.h"
#include "rentals/operations/rules/rule_words.h"

#include <cstdint>

namespace nurv {

RentalPaymentPlan planRentalPaymentChange(const std::optional<std::string>& storedMethod, const std::string& newMethod,
                                          bool markPaid, Money paidAmount, Money newTotal, bool allowCancelPaid) {
    if (newTotal.isNegative()) throw StateError("Сумма проката некорректна.");
    if (paidAmount.isNegative()) throw StateError("Сохранённая сумма оплаты некорректна.");
    const std::int64_t total = newTotal.kopecks();
    const std::int64_t paid = paidAmount.kopecks();
    // This stands before the unpaid branch, so allowCancelPaid does not lift it: 500 taken against
    // a new total of 400 is refused even when the rental is being marked unpaid.
    if (paid > total) {
        throw StateError("Сумма уже принятой оплаты больше новой суммы. Оформите возврат, а не переписывайте оплату.");
    }
    const std::string stored = trimText(storedMethod.value_or(std::string()));
    if (!markPaid) {
        // The new method is not checked on this path, as nothing will be taken.
        if (paid <= 0 || allowCancelPaid) return RentalPaymentPlan{Money(), std::nullopt, false};
        throw StateError("Уже принятую оплату нельзя отменить редактированием проката.");
    }
    const std::int64_t rest = total - paid;
    // "mixed" is not a code requireRentalPaymentMethodCode accepts, so a settled rental stored
    // with it must leave before the checks below.
    if (rest <= 0 && lowerTrim(stored) == "mixed") return RentalPaymentPlan{Money(), std::nullopt, true};
    const std::string method = requireRentalPaymentMethodCode(newMethod);
    // Only the remainder is taken, by the new method whatever the stored one was: a total of 1500
    // with 1000 paid in cash and "card" chosen gives 500 by card.
    if (rest > 0) return RentalPaymentPlan{Money::fromKopecks(rest), method, true};
    // From here the rental is fully paid. A blank stored method accepts any valid new one;
    // otherwise both are compared as codes.
    const std::string before = stored.empty() ? std::string() : requireRentalPaymentMethodCode(stored);
    if (before.empty() || before == method) return RentalPaymentPlan{Money(), std::nullopt, true};
    throw StateError("Прокат уже оплачен другим способом. Нужна аудируемая корректировка администратором.");
}

RentalPaymentPlan planStoredRentalPaymentChange(const Json& storedRental, const std::string& newMethod, bool markPaid,
                                                Money newTotal, bool allowCancelPaid) {
    // Declared outside the lambda because field returns references to it, which must stay valid
    // while they are used.
    const Json none;
    const auto field = [&](const char* key) -> const Json& {
        if (!storedRental.is_object()) return none;
        const auto found = storedRental.find(key);
        return found == storedRental.end() ? none : *found;
    };
    // The first reader checks that the value is a number, the second that it fits Money; both
    // refuse with the same words.
    const Money paid = requireRentalMoney(requireCachedNonNegativeNumber(field("paid_amount"), "Оплаченная сумма"),
                                          "Оплаченная сумма в кэше некорректна.");
    const Json& method = field("payment_method");
    const std::optional<std::string> stored =
        method.is_null() ? std::nullopt : std::optional<std::string>(valueTextForm(method));
    return planRentalPaymentChange(stored, newMethod, markPaid, paid, newTotal, allowCancelPaid);
}

}  // namespace nurv
