#pragma once
// What an edit of a rental's payment settles: the amount still to be taken
// and its method, or nothing, and whether the rental counts as paid. A paid
// amount is never silently rewritten: a smaller total, another method for a
// fully paid rental, or an unpaid mark over accepted money are refused.

#include "core/base/json.h"

#include "core/text/money.h"

#include <optional>
#include <string>

namespace nurv {

struct RentalPaymentPlan {
    Money amount;                       // to take now
    std::optional<std::string> method;  // "cash", "card" or "transfer"
    bool paid = false;
};

// StateErrors: "Сумма проката некорректна." (a total below 0),
// "Сохранённая сумма оплаты некорректна." (a paid amount below 0; an amount
// still carried as a double is read by requireRentalMoney with these
// words), "Сумма уже принятой оплаты больше новой
// суммы. Оформите возврат, а не переписывайте оплату.", "Прокат уже оплачен
// другим способом. Нужна аудируемая корректировка администратором.", "Уже
// принятую оплату нельзя отменить редактированием проката."; a method that
// is not cash, card or transfer is refused as requireRentalPaymentMethodCode
// refuses it.
RentalPaymentPlan planRentalPaymentChange(const std::optional<std::string>& storedMethod, const std::string& newMethod,
                                          bool markPaid, Money paidAmount, Money newTotal,
                                          bool allowCancelPaid = false);

// The plan for a stored rental payload: its "paid_amount" (StateError
// "Оплаченная сумма в кэше некорректна." when missing or broken) and its
// "payment_method" as text (none when missing or null).
RentalPaymentPlan planStoredRentalPaymentChange(const Json& storedRental, const std::string& newMethod, bool markPaid,
                                                Money newTotal, bool allowCancelPaid = false);

}  // namespace nurv
