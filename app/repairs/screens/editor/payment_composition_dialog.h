#pragma once
// "Состав зафиксированной оплаты": one amount field per payment method,
// "Применить" checks that they add up to the paid amount, "Отмена" leaves
// everything as it was. A click outside does not close it.

#include "repairs/operations/editor/repair_payment_composition_form.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <optional>
#include <vector>

namespace nurv {

QCoro::Task<std::optional<std::vector<PaymentMethodAmount>>> repairPaymentComposition(
    QPointer<QWidget> context, Money paid, std::vector<PaymentMethodAmount> current, bool clientBalanceLocked = false);

}  // namespace nurv
