/*
 * Turns one payroll row into the texts and widgets that show it: the breakdown lines, the pay
 * button's text and the card built from both. Plain functions work out lines and texts, so the
 * card only lays them out. The card makes its labels first, collects each distinct look once, and
 * sets a single sheet at the end that styles them. Clicks leave through callbacks that carry
 * copies of the row's data.
 */
#include "staff/screens/payroll/payroll_month_view.h"

#include "core/base/text.h"
#include "core/text/money_format.h"
#include "staff/employees/staff_shared.h"
#include "ui/controls/app_buttons.h"
#include "ui/theme/app_colors.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <utility>

namespace nurv {

namespace {

// The card's texts take their looks from the card's one sheet, a rule a
// look: a sheet on each label was parsed and polished label by label.
class CardLooks {
public:
    // Uses the declarations' place in looks_ as the look's number, so equal looks share one
    // number. On the empty card the bold title gets look 0 and the plain hint look 1. Weight 400
    // and size 0 stand for the default and add no declaration. The label is made without a parent:
    // the caller must put it into a layout, which takes it over.
    QLabel* label(const QString& text, const QColor& color, int weight = 400, int pixelSize = 0) {
        QString style = QStringLiteral("color: %1;").arg(color.name());
        if (weight != 400) style += QStringLiteral(" font-weight: %1;").arg(weight);
        if (pixelSize > 0) style += QStringLiteral(" font-size: %1px;").arg(pixelSize);
        qsizetype look = looks_.indexOf(style);
        if (look < 0) {
            look = looks_.size();
            looks_.push_back(style);
        }
        auto* label = new QLabel(text);
        label->setProperty("payrollLook", QString::number(look));
        return label;
    }
    // Must be read after the last label() call: a look added later would have a number on its
    // label but no rule in the sheet.
    QString rules() const {
        QString rules;
        for (qsizetype look = 0; look < looks_.size(); ++look)
            rules += QStringLiteral("QLabel[payrollLook=\"%1\"] { %2 }").arg(look).arg(looks_[look]);
        return rules;
    }

private:
    // Append only. Labels already carry these indexes, so removing or reordering entries would
    // give them another look's rule.
    QStringList looks_;
};

}  // namespace

QString payrollRubles(Money amount) { return toQString(formatRublesExact(amount)); }

// A server count wins whenever it is there, even when it is 0. Only without one are the row's own
// shifts counted.
long long payrollShiftDays(const PayrollEmployeeRow& row) {
    return row.serverShiftDays ? *row.serverShiftDays : static_cast<long long>(row.shifts.size());
}

std::vector<PayrollCardLine> payrollCardLines(const PayrollEmployeeRow& row) {
    std::vector<PayrollCardLine> lines;
    const Money debts = earlierDebtsSum(row);
    // Amounts keep the sign the row holds: advances, penalties and the sum already paid are not
    // negated here, so only the label tells a deduction from an earning.
    const std::pair<const char*, Money> figures[] = {{"За смены", row.shiftsAmount},  {"За ремонты", row.repairBonus},
                                                     {"За запчасти", row.partsBonus}, {"За велосипеды", row.bikeBonus},
                                                     {"Авансы", row.advances},        {"Штрафы", row.penalties},
                                                     {"Уже выплачено", row.paidOut}};
    for (const auto& [label, amount] : figures) lines.push_back({QString::fromUtf8(label), payrollRubles(amount)});
    const std::string month = payrollMonthLabel(payrollMonthKey(row.window.monthStart.toLocal()));
    // One line of the breakdown is emphasised. Without earlier debts it is this remainder; with
    // them this line turns plain and the closing total takes over.
    lines.push_back(
        {toQString("Осталось за " + month), payrollRubles(payrollRowPayable(row)), row.earlierDebts.empty()});
    // A blocked debt keeps its line and amount and only gains the note in its label.
    for (const EarlierMonthDebt& debt : row.earlierDebts) {
        std::string label = "Долг за " + payrollMonthLabel(debt.period);
        if (debt.blocked) label += " (расчёт заблокирован)";
        lines.push_back({toQString(label), payrollRubles(debt.amount), false, true});
    }
    // With 1000 rubles left for the month and debts summing to 500, this line shows 1500.
    if (!row.earlierDebts.empty())
        lines.push_back({QStringLiteral("Итого к выплате"), payrollRubles(payrollRowPayable(row) + debts), true});
    return lines;
}

// The sum comes from payrollRowTotalToPay, which also supplies the amount for the card's pay
// callback, so the button names the sum it hands over.
QString payrollPayButtonText(const PayrollEmployeeRow& row) {
    const Money total = payrollRowTotalToPay(row);
    if (total.isPositive()) return QStringLiteral("Выплатить зарплату (") + payrollRubles(total) + QStringLiteral(")");
    return QStringLiteral("Проверить серверный расчёт");
}

// Rows are picked by their payrollRow property. Qt does not restyle a widget when such a property
// changes, so a row that switches between plain and selected has to be polished again. The colours
// are fixed at the call, so a theme change needs a new sheet.
QString payrollViewStyleSheet() {
    const AppColors& c = currentAppColors();
    // The list, the rows' scroll area and the tiles' strip stay see-through:
    // the rows and tiles stand on the page.
    return QStringLiteral(
               "QFrame#payroll-row-list { background: transparent; }"
               "QScrollArea#payroll_rows_area, QWidget#payroll_rows_viewport { background: transparent; }"
               "QScrollArea#payroll_metrics_strip, QWidget#payroll_metrics_viewport { background: transparent; }"
               "QFrame[payrollRow=\"plain\"] { border-top: 1px solid %1; background: transparent; }"
               "QFrame[payrollRow=\"selected\"] { border-top: 1px solid %1; background: %2; }")
        .arg(c.border.name(), c.primaryTint.name());
}

PayrollEmployeeCard::PayrollEmployeeCard(PayrollEmployeeCardInputs inputs, QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("payroll-card"));
    const AppColors& colors = currentAppColors();
    CardLooks looks;
    // The sheet is set once every text is made, before any is polished.
    const auto setSheet = [this, &looks, &colors] {
        // The frame's rule goes by object name because QLabel is a QFrame too: a rule for the bare
        // type would draw the border round every label.
        setStyleSheet(
            QStringLiteral("QFrame#payroll-card { background: %1; border: 1px solid %2; border-radius: 12px; }")
                .arg(colors.surface.name(), colors.border.name()) +
            looks.rules());
    };
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(6);
    if (!inputs.row) {
        QLabel* empty = looks.label(QStringLiteral("Сотрудник не выбран"), colors.text, 700);
        empty->setObjectName(QStringLiteral("payroll-card-empty"));
        layout->addWidget(empty);
        layout->addWidget(looks.label(QStringLiteral("Выберите строку расчета."), colors.textSecondary));
        layout->addStretch(1);
        // The early return needs its own call, or the two labels would carry look numbers without
        // any rules.
        setSheet();
        return;
    }
    const PayrollEmployeeRow& row = *inputs.row;
    QLabel* name = looks.label(toQString(employeeDisplayName(row.employee)), colors.text, 700, 16);
    name->setObjectName(QStringLiteral("payroll-card-name"));
    name->setWordWrap(true);
    layout->addWidget(name);
    // A warning line takes the warning colour even if it is also emphasised, while weight and size
    // follow emphasised alone. The value's key extends the line's, as in
    // "payroll-card-line-0-value".
    const auto addLine = [layout, &colors, &looks](const PayrollCardLine& line, const QString& key) {
        auto* box = new QWidget;
        box->setObjectName(key);
        auto* rowLayout = new QHBoxLayout(box);
        rowLayout->setContentsMargins(0, 0, 0, 0);
        const QColor color = line.warning ? colors.warning : (line.emphasised ? colors.text : colors.textSecondary);
        QLabel* label = looks.label(line.label, color, line.emphasised ? 700 : 400);
        label->setWordWrap(true);
        QLabel* value = looks.label(line.value, line.warning ? colors.warning : colors.text,
                                    line.emphasised ? 800 : 600, line.emphasised ? 16 : 0);
        value->setObjectName(key + QStringLiteral("-value"));
        value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        rowLayout->addWidget(label, 1);
        rowLayout->addWidget(value, 0);
        layout->addWidget(box);
    };
    addLine({QStringLiteral("Точка"), toQString(row.pointsText)}, QStringLiteral("payroll-card-point"));
    // The month is read in local time: east of UTC, the midnight that opens a month still belongs
    // to the previous month in UTC.
    const CalendarFields month = row.window.monthStart.toLocal().fields();
    addLine({QStringLiteral("Месяц"), toQString(monthNameAndYear(QDate(month.year, month.month, 1)))},
            QStringLiteral("payroll-card-month"));
    QLabel* heading = looks.label(QStringLiteral("Расчет сотрудника"), colors.text, 700);
    layout->addSpacing(6);
    layout->addWidget(heading);
    const std::vector<PayrollCardLine> lines = payrollCardLines(row);
    for (std::size_t i = 0; i < lines.size(); ++i) addLine(lines[i], QStringLiteral("payroll-card-line-%1").arg(i));
    layout->addSpacing(8);
    const Money total = payrollRowTotalToPay(row);
    if (inputs.mayChargePenalties) {
        QPushButton* penalty = makeAppButton(QStringLiteral("Начислить штраф"), QStringLiteral("payroll-card-penalty"),
                                             AppButtonLook::outlined);
        penalty->setEnabled(!inputs.busy);
        const auto charge = inputs.chargePenalty;
        // row refers into inputs, which ends with the constructor, so the capture by value copies
        // the whole row for later clicks. An empty std::function throws when called, hence the
        // check.
        QObject::connect(penalty, &QPushButton::clicked, penalty, [charge, row] {
            if (charge) charge(row);
        });
        layout->addWidget(penalty);
    }
    // Without the right to pay, the button below stays visible but disabled under this note,
    // whereas the penalty button is left out altogether when it is not allowed.
    if (!inputs.mayPay) {
        QLabel* note = looks.label(QStringLiteral("Для выплаты нужны права «Зарплата: просмотр и создание»."),
                                   colors.textSecondary, 400, 12);
        note->setObjectName(QStringLiteral("payroll-card-pay-note"));
        note->setWordWrap(true);
        layout->addWidget(note);
    }
    QPushButton* pay =
        makeAppButton(payrollPayButtonText(row), QStringLiteral("payroll-card-pay"), AppButtonLook::filled);
    pay->setEnabled(!inputs.busy && inputs.mayPay);
    const auto payout = inputs.pay;
    const Instant firstDay = row.window.monthStart;
    const EmployeeRecord employee = row.employee;
    // A total of zero or less does not disable the button, so the callback must expect such a
    // total as well.
    QObject::connect(pay, &QPushButton::clicked, pay, [payout, employee, total, firstDay] {
        if (payout) payout(employee, total, firstDay);
    });
    layout->addWidget(pay);
    layout->addStretch(1);
    setSheet();
}

}  // namespace nurv
