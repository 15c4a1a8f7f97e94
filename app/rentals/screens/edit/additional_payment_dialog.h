#pragma once
// "Осталась доплата": asked by the rental edit's "Сохранить" when the total
// grew over an untouched paid amount. One button per enabled method takes
// the missing amount by it, "Сохранить без доплаты" leaves it owed and
// "Вернуться к редактированию" goes back. A tap outside does not close it.

#include "core/text/money.h"
#include "rentals/operations/rules/payment_method_choices.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <optional>
#include <string>
#include <vector>

namespace nurv {

// An amount of the dialog's lines and buttons, as formatRublesExact writes it:
// "1 500 ₽", "200,50 ₽".
std::string additionalPaymentAmountText(Money amount);

// A method code, "later", or none. Empty `methods`: cash, card and transfer
// with their default labels.
QCoro::Task<std::optional<std::string>> showAdditionalPaymentDialog(QPointer<QWidget> context, Money paid, Money total,
                                                                    std::vector<PaymentMethodChoice> methods);

// The modal chooser of how money moves: one button per method ("Наличные",
// "Карта", "Перевод", "Баланс клиента") and "Отмена"; the method code or
// none.
QCoro::Task<std::optional<std::string>> choosePaymentMethod(QPointer<QWidget> context, std::string message,
                                                            std::string title);

}  // namespace nurv
