#pragma once
// The month of the payroll screen as a row list, one row per employee, and
// the selected employee's card with the breakdown, the debts of earlier
// months, the penalty button and the pay button. Both views only show what
// they are handed and call back.

#include "core/text/money.h"
#include "staff/payroll/payroll_rows.h"

#include <QFrame>
#include <QString>

#include <functional>
#include <optional>

class QVBoxLayout;

namespace nurv {

// One label and value line of the card; emphasised is bold and larger,
// warning in the warning colour.
struct PayrollCardLine {
    QString label;
    QString value;
    bool emphasised = false;
    bool warning = false;
};

// A sum in whole rubles, as the rows and the card show it.
QString payrollRubles(Money amount);

// The lines of the card's breakdown, debts and total, top to bottom.
std::vector<PayrollCardLine> payrollCardLines(const PayrollEmployeeRow& row);
// "Выплатить зарплату (…)" or "Проверить серверный расчёт".
QString payrollPayButtonText(const PayrollEmployeeRow& row);
// The days of the "Смены" column: the server's when it gave them.
long long payrollShiftDays(const PayrollEmployeeRow& row);

// The payroll view's sheet in the current theme: the rows' lines (the
// selected one tinted) and the see-through areas of the page, set on the
// view before its page is made, so that every row is polished once.
QString payrollViewStyleSheet();

struct PayrollEmployeeCardInputs {
    std::optional<PayrollEmployeeRow> row;
    bool busy = false;
    bool mayPay = false;
    bool mayChargePenalties = false;
    // Employee, total to pay, first day of the row's month.
    std::function<void(const EmployeeRecord&, Money, Instant)> pay;
    std::function<void(const PayrollEmployeeRow&)> chargePenalty;
};

// Keys: "payroll-card", "payroll-card-empty", "payroll-card-line-<n>",
// "payroll-card-penalty", "payroll-card-pay-note", "payroll-card-pay".
class PayrollEmployeeCard : public QFrame {
    Q_OBJECT
public:
    explicit PayrollEmployeeCard(PayrollEmployeeCardInputs inputs, QWidget* parent = nullptr);
};

}  // namespace nurv
