#include "reports/screens/cards/evening_report_card.h"

#include "core/text/flexible_date.h"
#include "core/text/money.h"
#include "reports/screens/cards/report_control_list.h"
#include "reports/screens/cards/report_status_chip.h"
#include "reports/screens/cards/report_tiles.h"
#include "ui/controls/app_icons.h"
#include "ui/controls/labeled_value.h"
#include "ui/kit/inline_notice.h"
#include "ui/theme/app_colors.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace nurv {
namespace {

QString eveningMoney(Money amount) { return QString::fromStdString(formatRublesExact(amount)); }

}  // namespace

bool reportNeedsAttention(const ReportSnapshot& r) {
    return r.active_shifts > 0 || reportQueueCount(r) > 0 || r.repair_unpaid.isPositive() || r.parts_low > 0;
}

std::vector<std::pair<QString, QString>> eveningReportCardRows(const ReportSnapshot& r) {
    std::vector<std::pair<QString, QString>> rows;
    const auto add = [&rows](const char* label, QString value) { rows.emplace_back(QString::fromUtf8(label), value); };
    add("Период", QString::fromStdString(r.period_title));
    // The day's income as the report's text and its «Доходы» give it.
    add("Выручка", eveningMoney(r.income_total));
    add("Итог за период", eveningMoney(r.income_total - r.expense_total));
    add("Движение наличных за период", eveningMoney(reportCashMovement(r)));
    add("Текущий остаток наличных", eveningMoney(r.cash_closing_balance));
    if (r.deposit_received.isPositive() || r.deposit_returned.isPositive() || r.deposit_forfeited.isPositive() ||
        r.deposit_held.isPositive()) {
        add("Залоги получено", eveningMoney(r.deposit_received));
        add("Залоги возвращено", eveningMoney(r.deposit_returned));
        add("Залоги удержано", eveningMoney(r.deposit_forfeited));
        add("Залоги сейчас на руках", eveningMoney(r.deposit_held));
    }
    if (r.payroll_advance_total.isPositive()) add("Авансы", eveningMoney(r.payroll_advance_total));
    add("Прокат", eveningMoney(r.rental_revenue));
    add("Сервис", eveningMoney(r.repair_paid + r.repair_unpaid));
    add("Услуги", eveningMoney(r.repair_service_paid));
    add("Запчасти", eveningMoney(r.repair_parts_paid));
    if (r.shop_bike_sales.isPositive()) add("Велосипеды магазина", eveningMoney(r.shop_bike_sales));
    add("Работа", QStringLiteral("прокат %1 · ремонт %2").arg(r.active_rentals).arg(r.open_repairs));
    add("Очередь", QStringLiteral("операции %1").arg(reportQueueCount(r)));
    add("Зарплата", eveningMoney(r.shift_salary_accrued));
    return rows;
}

std::vector<QString> eveningReportCardNotices(const ReportSnapshot& r) {
    std::vector<QString> notices;
    if (!reportNeedsAttention(r))
        notices.push_back(QStringLiteral("Критичных стоп-факторов для вечернего отчёта нет."));
    if (r.active_shifts > 0)
        notices.push_back(
            QStringLiteral("Активные смены: %1. Перед закрытием дня проверьте кассу.").arg(r.active_shifts));
    if (reportQueueCount(r) > 0)
        notices.push_back(QStringLiteral("В очереди синхронизации: %1. Отчёт можно смотреть, но день лучше закрывать "
                                         "после синха.")
                              .arg(reportQueueCount(r)));
    if (r.repair_unpaid.isPositive())
        notices.push_back(QStringLiteral("Неоплаченные ремонты: %1.").arg(eveningMoney(r.repair_unpaid)));
    if (r.parts_low > 0) notices.push_back(QStringLiteral("Низкие остатки запчастей: %1.").arg(r.parts_low));
    return notices;
}

QString eveningReportCacheText(const ReportSnapshot& r) {
    if (r.last_cache_at.empty()) return QStringLiteral("по локальному кэшу");
    return QStringLiteral("кэш ") + QString::fromStdString(formatShortLocalDateTime(std::string_view(r.last_cache_at)));
}

const std::vector<std::pair<QString, QString>>& eveningReportQuickSections() {
    static const std::vector<std::pair<QString, QString>> sections = {
        {QString(), QStringLiteral("Все")},
        {QStringLiteral("cash"), QStringLiteral("Касса")},
        {QStringLiteral("rental"), QStringLiteral("Прокат")},
        {QStringLiteral("service"), QStringLiteral("Сервис")},
        {QStringLiteral("stock"), QStringLiteral("Склад")},
        {QStringLiteral("issues"), QStringLiteral("Проблемы")},
    };
    return sections;
}

EveningReportCard::EveningReportCard(EveningReportCardInputs in, QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("evening-report-card"));
    setAccessibleName(QStringLiteral("Карточка отчёта"));
    const AppColors& c = currentAppColors();
    setStyleSheet(QStringLiteral("#evening-report-card { background: %1; border: 1px solid %2; border-radius: 12px; }")
                      .arg(c.surface.name(), c.border.name()));
    const bool attention = reportNeedsAttention(in.report);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 14, 16, 14);
    column->setSpacing(8);

    auto* header = new QHBoxLayout();
    header->setSpacing(10);
    auto* icon = new QLabel(this);
    const QColor iconColor = reportToneColor(attention ? ReportTone::warning : ReportTone::positive);
    icon->setPixmap(tintedIcon(attention ? appClockIcon() : appEyeIcon(), iconColor, 24).pixmap(24, 24));
    header->addWidget(icon, 0, Qt::AlignTop);
    auto* titles = new QVBoxLayout();
    titles->setSpacing(2);
    titles->addWidget(reportText(QStringLiteral("Вечерний отчёт"), c.text, 16, true, this));
    QLabel* cache = reportText(eveningReportCacheText(in.report), c.textMuted, 12, false, this);
    cache->setObjectName(QStringLiteral("evening-report-cache"));
    titles->addWidget(cache);
    header->addLayout(titles, 1);
    QLabel* chip =
        reportStatusChip(attention ? QStringLiteral("проверить") : QStringLiteral("готов"), !attention, this);
    chip->setObjectName(QStringLiteral("evening-report-state"));
    header->addWidget(chip, 0, Qt::AlignTop);
    column->addLayout(header);

    for (const auto& [label, value] : eveningReportCardRows(in.report)) {
        auto* row = new LabelValueRow(label, value, this);
        row->setObjectName(QStringLiteral("evening-report-row-") + label);
        column->addWidget(row);
    }
    int index = 0;
    for (const QString& text : eveningReportCardNotices(in.report)) {
        auto* notice = new InlineNotice(attention ? InlineNoticeTone::neutral : InlineNoticeTone::positive,
                                        attention ? appClockIcon() : appEyeIcon(), text, this);
        notice->setObjectName(QStringLiteral("evening-report-notice-%1").arg(index++));
        column->addWidget(notice);
    }

    column->addWidget(reportText(QStringLiteral("Быстрые действия"), c.text, 13, true, this));
    auto* buttons = new QWidget(this);
    // Two 172-wide buttons a row: the card stands 390 wide beside the report.
    auto* wrap = new QGridLayout(buttons);
    wrap->setContentsMargins(0, 0, 0, 0);
    wrap->setSpacing(8);
    int placed = 0;
    const auto place = [wrap, &placed](QWidget* button) {
        wrap->addWidget(button, placed / 2, placed % 2, Qt::AlignLeft);
        ++placed;
    };
    const auto enabledUnlessBusy = [busy = in.busy](std::function<void()> action) {
        return busy ? std::function<void()>() : std::move(action);
    };
    for (const auto& [key, label] : eveningReportQuickSections()) {
        std::function<void()> choose = [choose = in.chooseSection, key] {
            if (choose) choose(key);
        };
        auto* button = new ReportQuickActionButton(label, QIcon(), key == in.selectedSection,
                                                   enabledUnlessBusy(std::move(choose)), buttons);
        button->setObjectName(QStringLiteral("evening-report-section-") +
                              (key.isEmpty() ? QStringLiteral("all") : key));
        place(button);
    }
    auto* copy =
        new ReportQuickActionButton(QStringLiteral("Скопировать"), QIcon(), false, enabledUnlessBusy(in.copy), buttons);
    copy->setObjectName(QStringLiteral("evening-report-copy"));
    place(copy);
    auto* refresh = new ReportQuickActionButton(QStringLiteral("Обновить"), appRefreshIcon(), false,
                                                enabledUnlessBusy(in.refresh), buttons);
    refresh->setObjectName(QStringLiteral("evening-report-refresh"));
    place(refresh);
    column->addWidget(buttons);
}

}  // namespace nurv
