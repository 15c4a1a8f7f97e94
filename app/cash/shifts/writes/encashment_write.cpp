#include "cash/shifts/writes/encashment_write.h"

#include "cash/shifts/rows/local_pending_id.h"
#include "core/base/errors.h"
#include "core/base/text.h"
#include "core/text/money_format.h"

namespace nurv {

std::string encashmentComment(const std::string& takerName, const std::string& comment, const std::string& handerName) {
    std::string text = "Проводит: " + handerName + " · " + "Забирает: " + takerName;
    if (!trimText(comment).empty()) text += " · Комментарий: " + comment;
    return text;
}

std::string writeEncashment(const EncashmentTarget& target, const Clock& clock, const EncashmentInput& input) {
    if (target.next && trimText(input.point.external_id.value_or("")).empty()) {
        throw StateError(kEncashmentPointWithoutIdMessage);
    }
    const std::string handerName = input.hander ? input.hander->name : std::string();
    const std::string comment = encashmentComment(input.taker.name, input.comment, handerName);
    const std::string today = todayIsoDate(clock);
    if (target.next) {
        CashOperationInput expense;
        expense.login = input.login;
        expense.category = "Инкассация";
        expense.comment = comment;
        expense.date = today;
        expense.employee = input.hander;
        expense.amount = input.amount;
        expense.paymentType = "Наличные";
        expense.point = input.point;
        recordCashExpense(*target.next, expense);
    } else if (target.legacy) {
        LegacyExpenseInput expense;
        expense.login = input.login;
        expense.amount = input.amount;
        expense.category = "Инкассация";
        expense.comment = comment;
        expense.date = today;
        expense.deviceId = target.deviceId;
        expense.employee = input.hander;
        expense.paymentType = "Наличные";
        expense.point = input.point;
        queueExpenseRecord(*target.legacy, clock, expense);
    } else {
        throw ArgumentError("writeEncashment: no cash store");
    }
    return "Инкассация проведена: " + formatRublesExact(input.amount) + " · забирает " + input.taker.name;
}

}  // namespace nurv
