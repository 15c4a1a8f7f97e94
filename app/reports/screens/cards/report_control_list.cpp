#include "reports/screens/cards/report_control_list.h"

#include "core/text/money_format.h"
#include "reports/screens/cards/report_status_chip.h"
#include "reports/screens/cards/report_tiles.h"
#include "ui/controls/app_icons.h"
#include "ui/theme/app_colors.h"

#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace nurv {

std::int64_t reportQueueCount(const ReportSnapshot& report) {
    return report.pending_operations + report.pending_photos;
}

Money reportCashMovement(const ReportSnapshot& r) {
    return r.cash_income_total - r.cash_expense_total + r.cash_movement_outside_revenue;
}

std::vector<ReportControlCheck> reportControlChecks(const ReportSnapshot& r) {
    const bool queueFine = reportQueueCount(r) == 0;
    const bool stockFine = r.parts_low == 0;
    const bool repairsFine = !r.repair_unpaid.isPositive();
    return {
        {QStringLiteral("queue"), queueFine,
         queueFine ? QStringLiteral("Очередь синхронизации пустая")
                   : QStringLiteral("Есть несинхронизированные операции"),
         QStringLiteral("операции: %1, фото: %2").arg(r.pending_operations).arg(r.pending_photos)},
        {QStringLiteral("stock"), stockFine,
         stockFine ? QStringLiteral("Критичных остатков нет") : QStringLiteral("Есть низкие остатки запчастей"),
         QStringLiteral("позиций с остатком 0-1: %1").arg(r.parts_low)},
        {QStringLiteral("repairs"), repairsFine,
         repairsFine ? QStringLiteral("Неоплаченных ремонтов по кэшу нет")
                     : QStringLiteral("Есть неоплаченные ремонты"),
         QStringLiteral("сумма: ") + QString::fromStdString(formatRublesExact(r.repair_unpaid))},
    };
}

ReportControlList::ReportControlList(const ReportSnapshot& report, QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("report-control-list"));
    const AppColors& c = currentAppColors();
    setStyleSheet(QStringLiteral("#report-control-list { background: %1; border: 1px solid %2; border-radius: 12px; }")
                      .arg(c.surface.name(), c.border.name()));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(14, 12, 14, 12);
    column->setSpacing(8);
    column->addWidget(reportText(QStringLiteral("Контроль"), c.text, 15, true, this));
    auto* grid = new QGridLayout();
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(8);
    grid->addWidget(reportText(QStringLiteral("Проверка"), c.textMuted, 12, true, this), 0, 0, 1, 2);
    grid->addWidget(reportText(QStringLiteral("Статус"), c.textMuted, 12, true, this), 0, 2);
    grid->setColumnStretch(1, 1);
    int row = 1;
    for (const ReportControlCheck& check : reportControlChecks(report)) {
        const ReportTone tone = check.fine ? ReportTone::positive : ReportTone::warning;
        auto* icon = new QLabel(this);
        icon->setPixmap(
            tintedIcon(check.fine ? appEyeIcon() : appClockIcon(), reportToneColor(tone), 18).pixmap(18, 18));
        grid->addWidget(icon, row, 0, Qt::AlignTop);
        auto* texts = new QVBoxLayout();
        texts->setSpacing(1);
        QLabel* title = reportText(check.title, c.text, 13, true, this);
        title->setObjectName(QStringLiteral("report-control-") + check.key + QStringLiteral("-title"));
        texts->addWidget(title);
        QLabel* detail = reportText(check.detail, c.textMuted, 12, false, this);
        detail->setObjectName(QStringLiteral("report-control-") + check.key + QStringLiteral("-detail"));
        texts->addWidget(detail);
        grid->addLayout(texts, row, 1);
        QLabel* chip =
            reportStatusChip(check.fine ? QStringLiteral("В порядке") : QStringLiteral("Внимание"), check.fine, this);
        chip->setObjectName(QStringLiteral("report-control-") + check.key + QStringLiteral("-status"));
        grid->addWidget(chip, row, 2, Qt::AlignVCenter);
        ++row;
    }
    column->addLayout(grid);
}

}  // namespace nurv
