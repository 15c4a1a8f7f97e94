#include "staff/screens/payroll/payroll_month_view.h"

#include "core/base/text.h"
#include "core/text/money_format.h"
#include "staff/employees/staff_shared.h"
#include "ui/controls/app_buttons.h"
#include "ui/theme/app_colors.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

#include <utility>

namespace nurv {

namespace {

QString rubles(double amount) { return toQString(formatRublesWhole(amount)); }

QLabel* monthViewLabel(const QString& text, const QColor& color, int weight = 400, int pixelSize = 0) {
    auto* label = new QLabel(text);
    QString style = QStringLiteral("color: %1;").arg(color.name());
    if (weight != 400) style += QStringLiteral(" font-weight: %1;").arg(weight);
    if (pixelSize > 0) style += QStringLiteral(" font-size: %1px;").arg(pixelSize);
    label->setStyleSheet(style);
    return label;
}

// A text of the row list; its look is the list's style sheet's for the kind.
QLabel* rowListLabel(const QString& text, const char* kind) {
    auto* label = new QLabel(text);
    label->setProperty("payrollText", QString::fromLatin1(kind));
    return label;
}

// A cell of one or two lines; a cell of one line is its label alone (a row
// list holds hundreds of cells).
QWidget* monthViewCell(QLabel* first, QLabel* second, Qt::Alignment alignment) {
    first->setAlignment(alignment);
    if (second == nullptr) return first;
    auto* cell = new QWidget;
    auto* column = new QVBoxLayout(cell);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(1);
    column->addWidget(first);
    second->setAlignment(alignment);
    column->addWidget(second);
    return cell;
}

constexpr std::pair<const char*, int> kPayrollColumns[] = {
    {"Сотрудник", 4},  {"Точка", 3},  {"Смены", 2},  {"Ремонты", 2},       {"Запчасти", 2},
    {"Велосипеды", 2}, {"Авансы", 2}, {"Штрафы", 2}, {"Уже выплачено", 2}, {"Долг прошлых мес.", 2},
    {"К выплате", 2},
};

class PayrollRowFrame : public QFrame {
public:
    explicit PayrollRowFrame(std::function<void()> tap) : tap_(std::move(tap)) { setCursor(Qt::PointingHandCursor); }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton && rect().contains(event->pos()) && tap_) tap_();
        QFrame::mouseReleaseEvent(event);
    }

private:
    std::function<void()> tap_;
};

}  // namespace

long long payrollShiftDays(const PayrollEmployeeRow& row) {
    return row.serverShiftDays ? *row.serverShiftDays : static_cast<long long>(row.shifts.size());
}

std::vector<PayrollCardLine> payrollCardLines(const PayrollEmployeeRow& row) {
    std::vector<PayrollCardLine> lines;
    const double debts = earlierDebtsSum(row);
    const std::pair<const char*, double> figures[] = {{"За смены", row.shiftsAmount},  {"За ремонты", row.repairBonus},
                                                      {"За запчасти", row.partsBonus}, {"За велосипеды", row.bikeBonus},
                                                      {"Авансы", row.advances},        {"Штрафы", row.penalties},
                                                      {"Уже выплачено", row.paidOut}};
    for (const auto& [label, amount] : figures) lines.push_back({QString::fromUtf8(label), rubles(amount)});
    const std::string month = payrollMonthLabel(payrollMonthKey(row.window.monthStart.toLocal()));
    lines.push_back({toQString("Осталось за " + month), rubles(payrollRowPayable(row)), row.earlierDebts.empty()});
    for (const EarlierMonthDebt& debt : row.earlierDebts) {
        std::string label = "Долг за " + payrollMonthLabel(debt.period);
        if (debt.blocked) label += " (расчёт заблокирован)";
        lines.push_back({toQString(label), rubles(debt.amount), false, true});
    }
    if (!row.earlierDebts.empty())
        lines.push_back({QStringLiteral("Итого к выплате"), rubles(payrollRowPayable(row) + debts), true});
    return lines;
}

QString payrollPayButtonText(const PayrollEmployeeRow& row) {
    const double total = payrollRowTotalToPay(row);
    if (total > 0) return QStringLiteral("Выплатить зарплату (") + rubles(total) + QStringLiteral(")");
    return QStringLiteral("Проверить серверный расчёт");
}

QString payrollViewStyleSheet() {
    const AppColors& c = currentAppColors();
    // The list, the rows' scroll area and the tiles' strip stay see-through:
    // the rows and tiles stand on the page.
    return QStringLiteral(
               "QFrame#payroll-row-list { background: transparent; }"
               "QScrollArea#payroll_rows_area, QWidget#payroll_rows_viewport { background: transparent; }"
               "QScrollArea#payroll_metrics_strip, QWidget#payroll_metrics_viewport { background: transparent; }"
               "QFrame[payrollRow=\"plain\"] { border-top: 1px solid %1; background: transparent; }"
               "QFrame[payrollRow=\"selected\"] { border-top: 1px solid %1; background: %2; }"
               "QLabel[payrollText=\"caption\"] { color: %3; font-weight: 700; font-size: 12px; }"
               "QLabel[payrollText=\"name\"] { color: %4; font-weight: 600; }"
               "QLabel[payrollText=\"note\"] { color: %3; font-size: 12px; }"
               "QLabel[payrollText=\"plain\"] { color: %4; }"
               "QLabel[payrollText=\"quiet\"] { color: %3; }"
               "QLabel[payrollText=\"danger\"] { color: %5; }"
               "QLabel[payrollText=\"debt\"] { color: %6; font-weight: 600; }"
               "QLabel[payrollText=\"total\"] { color: %4; font-weight: 700; }")
        .arg(c.border.name(), c.primaryTint.name(), c.textSecondary.name(), c.text.name(), c.danger.name(),
             c.warning.name());
}

PayrollRowList::PayrollRowList(const std::vector<PayrollEmployeeRow>& rows,
                               std::optional<std::int64_t> selectedEmployeeId,
                               std::function<void(const PayrollEmployeeRow&)> select, QWidget* parent)
    : QFrame(parent) {
    setObjectName(QStringLiteral("payroll-row-list"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* header = new QWidget;
    header->setObjectName(QStringLiteral("payroll-row-header"));
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(12, 6, 12, 6);
    int column = 0;
    for (const auto& [text, flex] : kPayrollColumns) {
        QLabel* caption = rowListLabel(QString::fromUtf8(text), "caption");
        caption->setWordWrap(true);
        caption->setAlignment(column < 2 ? Qt::AlignLeft | Qt::AlignVCenter : Qt::AlignRight | Qt::AlignVCenter);
        headerRow->addWidget(caption, flex);
        ++column;
    }
    layout->addWidget(header);
    for (const PayrollEmployeeRow& row : rows) {
        const PayrollEmployeeRow shown = row;
        auto* frame = new PayrollRowFrame([select, shown] {
            if (select) select(shown);
        });
        const QString key = QStringLiteral("payroll-row-%1").arg(row.employee.id);
        frame->setObjectName(key);
        const bool selected = selectedEmployeeId && *selectedEmployeeId == row.employee.id;
        frame->setProperty("payrollRow", selected ? QStringLiteral("selected") : QStringLiteral("plain"));
        auto* cells = new QHBoxLayout(frame);
        cells->setContentsMargins(12, 8, 12, 8);
        const Qt::Alignment left = Qt::AlignLeft | Qt::AlignVCenter;
        const Qt::Alignment right = Qt::AlignRight | Qt::AlignVCenter;
        cells->addWidget(monthViewCell(rowListLabel(toQString(employeeDisplayName(row.employee)), "name"),
                                       rowListLabel(toQString(trimText(row.employee.phone)), "note"), left),
                         4);
        QLabel* points = rowListLabel(toQString(row.pointsText), "plain");
        points->setWordWrap(true);
        cells->addWidget(monthViewCell(points, nullptr, left), 3);
        cells->addWidget(
            monthViewCell(rowListLabel(rubles(row.shiftsAmount), "plain"),
                          rowListLabel(QString::number(payrollShiftDays(row)) + QStringLiteral(" смен"), "note"),
                          right),
            2);
        const std::pair<double, const char*> plain[] = {{row.repairBonus, "plain"}, {row.partsBonus, "plain"},
                                                        {row.bikeBonus, "plain"},   {row.advances, "plain"},
                                                        {row.penalties, "danger"},  {row.paidOut, "plain"}};
        for (const auto& [amount, kind] : plain)
            cells->addWidget(monthViewCell(rowListLabel(rubles(amount), kind), nullptr, right), 2);
        const double debts = earlierDebtsSum(row);
        QLabel* debtLabel =
            debts > 0 ? rowListLabel(rubles(debts), "debt") : rowListLabel(QStringLiteral("—"), "quiet");
        debtLabel->setObjectName(key + QStringLiteral("-debts"));
        cells->addWidget(monthViewCell(debtLabel, nullptr, right), 2);
        QLabel* toPay = nullptr;
        QLabel* monthLine = nullptr;
        if (debts > 0) {
            toPay = rowListLabel(rubles(payrollRowTotalToPay(row)), "total");
            monthLine = rowListLabel(QStringLiteral("за месяц ") + rubles(payrollRowPayable(row)), "note");
        } else {
            toPay = rowListLabel(rubles(payrollRowPayable(row)), "total");
        }
        toPay->setObjectName(key + QStringLiteral("-to-pay"));
        cells->addWidget(monthViewCell(toPay, monthLine, right), 2);
        layout->addWidget(frame);
    }
    layout->addStretch(1);
}

PayrollEmployeeCard::PayrollEmployeeCard(PayrollEmployeeCardInputs inputs, QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("payroll-card"));
    const AppColors& colors = currentAppColors();
    setStyleSheet(QStringLiteral("QFrame#payroll-card { background: %1; border: 1px solid %2; border-radius: 12px; }")
                      .arg(colors.surface.name(), colors.border.name()));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(6);
    if (!inputs.row) {
        QLabel* empty = monthViewLabel(QStringLiteral("Сотрудник не выбран"), colors.text, 700);
        empty->setObjectName(QStringLiteral("payroll-card-empty"));
        layout->addWidget(empty);
        layout->addWidget(monthViewLabel(QStringLiteral("Выберите строку расчета."), colors.textSecondary));
        layout->addStretch(1);
        return;
    }
    const PayrollEmployeeRow& row = *inputs.row;
    QLabel* name = monthViewLabel(toQString(employeeDisplayName(row.employee)), colors.text, 700, 16);
    name->setObjectName(QStringLiteral("payroll-card-name"));
    name->setWordWrap(true);
    layout->addWidget(name);
    const auto addLine = [layout, &colors](const PayrollCardLine& line, const QString& key) {
        auto* box = new QWidget;
        box->setObjectName(key);
        auto* rowLayout = new QHBoxLayout(box);
        rowLayout->setContentsMargins(0, 0, 0, 0);
        const QColor color = line.warning ? colors.warning : (line.emphasised ? colors.text : colors.textSecondary);
        QLabel* label = monthViewLabel(line.label, color, line.emphasised ? 700 : 400);
        label->setWordWrap(true);
        QLabel* value = monthViewLabel(line.value, line.warning ? colors.warning : colors.text,
                                       line.emphasised ? 800 : 600, line.emphasised ? 16 : 0);
        value->setObjectName(key + QStringLiteral("-value"));
        value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        rowLayout->addWidget(label, 1);
        rowLayout->addWidget(value, 0);
        layout->addWidget(box);
    };
    addLine({QStringLiteral("Точка"), toQString(row.pointsText)}, QStringLiteral("payroll-card-point"));
    const CalendarFields month = row.window.monthStart.toLocal().fields();
    addLine({QStringLiteral("Месяц"), toQString(monthNameAndYear(QDate(month.year, month.month, 1)))},
            QStringLiteral("payroll-card-month"));
    QLabel* heading = monthViewLabel(QStringLiteral("Расчет сотрудника"), colors.text, 700);
    layout->addSpacing(6);
    layout->addWidget(heading);
    const std::vector<PayrollCardLine> lines = payrollCardLines(row);
    for (std::size_t i = 0; i < lines.size(); ++i) addLine(lines[i], QStringLiteral("payroll-card-line-%1").arg(i));
    layout->addSpacing(8);
    const double total = payrollRowTotalToPay(row);
    if (inputs.mayChargePenalties) {
        QPushButton* penalty = makeAppButton(QStringLiteral("Начислить штраф"), QStringLiteral("payroll-card-penalty"),
                                             AppButtonLook::outlined);
        penalty->setEnabled(!inputs.busy);
        const auto charge = inputs.chargePenalty;
        QObject::connect(penalty, &QPushButton::clicked, penalty, [charge, row] {
            if (charge) charge(row);
        });
        layout->addWidget(penalty);
    }
    if (!inputs.mayPay) {
        QLabel* note = monthViewLabel(QStringLiteral("Для выплаты нужны права «Зарплата: просмотр и создание»."),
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
    QObject::connect(pay, &QPushButton::clicked, pay, [payout, employee, total, firstDay] {
        if (payout) payout(employee, total, firstDay);
    });
    layout->addWidget(pay);
    layout->addStretch(1);
}

}  // namespace nurv
