#include "reports/screens/reports_screen_figures.h"

#include "cache/lists/report_cache_refresh.h"
#include "core/text/flexible_date.h"
#include "core/text/money_format.h"
#include "reports/evening/evening_report_day.h"
#include "reports/screens/cards/report_control_list.h"
#include "ui/controls/app_icons.h"

#include <QDate>

namespace nurv {
namespace {

QString figureMoney(Money amount) { return QString::fromStdString(formatRublesExact(amount)); }
QString figureCount(std::int64_t count) { return QString::number(count); }

std::optional<Instant> parsedPeriodField(const QString& text, const Clock& clock) {
    const std::string typed = text.trimmed().toStdString();
    const std::optional<Instant> date = parseFlexibleDate(std::string_view(typed), clock);
    if (!date) return std::nullopt;
    return localDayStart(*date);
}

ReportTone signTone(Money value) { return value.isNegative() ? ReportTone::negative : ReportTone::positive; }

}  // namespace

const std::vector<std::pair<QString, QString>>& reportPeriodPresets() {
    static const std::vector<std::pair<QString, QString>> presets = {
        {QStringLiteral("today"), QStringLiteral("Сегодня")},
        {QStringLiteral("week"), QStringLiteral("Неделя")},
        {QStringLiteral("month"), QStringLiteral("Месяц")},
        {QStringLiteral("all"), QStringLiteral("Все время")},
    };
    return presets;
}

ReportPresetPeriod reportPresetPeriod(const QString& key, const Clock& clock) {
    const Instant today = startOfToday(clock);
    if (key == QStringLiteral("today")) return {today, today};
    if (key == QStringLiteral("week")) {
        // Six days back, counted in calendar days (a clock change keeps midnight).
        CalendarFields day = today.toLocal().fields();
        const QDate first = QDate(day.year, day.month, day.day).addDays(-6);
        const std::optional<Instant> from = Instant::fromLocalFields({first.year(), first.month(), first.day()});
        return {from.value_or(today), today};
    }
    if (key == QStringLiteral("month")) {
        CalendarFields day = today.toLocal().fields();
        day.day = 1;
        return {Instant::fromLocalFields(day).value_or(today), today};
    }
    return {};
}

QString reportPeriodKey(const QString& startField, const QString& endField, const Clock& clock) {
    const std::optional<Instant> from = parsedPeriodField(startField, clock);
    const std::optional<Instant> to = parsedPeriodField(endField, clock);
    if (!from && !to && startField.trimmed().isEmpty())
        return endField.trimmed().isEmpty() ? QStringLiteral("all") : QString();
    for (const auto& [key, label] : reportPeriodPresets()) {
        if (key == QStringLiteral("all")) continue;
        const ReportPresetPeriod preset = reportPresetPeriod(key, clock);
        if (preset.from == from && preset.to == to) return key;
    }
    return {};
}

QString reportPeriodFieldText(const std::optional<Instant>& bound) {
    if (!bound) return {};
    return QString::fromStdString(formatDateDayMonthYear(bound->toLocal()));
}

int reportMetricColumns(int contentWidth) {
    if (contentWidth > 1280) return 5;
    if (contentWidth > 900) return 3;
    if (contentWidth > 520) return 2;
    return 1;
}

std::vector<ReportBlockFigures> reportMetricBlocks(const ReportSnapshot& r) {
    const std::int64_t queue = reportQueueCount(r);
    return {
        {QStringLiteral("cash"),
         QStringLiteral("Касса"),
         {{QStringLiteral("Остаток наличных"), figureMoney(r.cash_closing_balance), signTone(r.cash_closing_balance),
           appCardIcon()}}},
        {QStringLiteral("rental"),
         QStringLiteral("Прокат"),
         {{QStringLiteral("Прокат"), figureMoney(r.rental_revenue), ReportTone::accent, appClockIcon()}}},
        {QStringLiteral("service"),
         QStringLiteral("Сервис"),
         {{QStringLiteral("Сервис"), figureMoney(r.repair_paid + r.repair_unpaid), ReportTone::warning,
           appSaveIcon()}}},
        {QStringLiteral("stock"),
         QStringLiteral("Склад"),
         {{QStringLiteral("Склад"), QStringLiteral("%1/%2").arg(r.inventory_free).arg(r.inventory_total),
           ReportTone::neutral, appLockIcon()}}},
        {QStringLiteral("queue"),
         QStringLiteral("Очередь"),
         {{QStringLiteral("Очередь"), figureCount(queue), queue > 0 ? ReportTone::warning : ReportTone::positive,
           appRefreshIcon()}}},
    };
}

std::vector<ReportBlockFigures> reportSectionBlocks(const ReportSnapshot& r) {
    std::vector<ReportFigure> cash = {
        {QStringLiteral("Доходы"), figureMoney(r.income_total), ReportTone::positive, appCardIcon()},
        {QStringLiteral("Расходы"), figureMoney(r.expense_total), ReportTone::negative, appCardIcon()},
    };
    if (r.encashment_total.isPositive())
        cash.push_back(
            {QStringLiteral("Инкассация"), figureMoney(r.encashment_total), ReportTone::warning, appLockIcon()});
    if (r.payroll_advance_total.isPositive())
        cash.push_back(
            {QStringLiteral("Авансы"), figureMoney(r.payroll_advance_total), ReportTone::warning, appCardIcon()});
    const Money net = r.income_total - r.expense_total;
    cash.push_back({QStringLiteral("Итог за период"), figureMoney(net), signTone(net), appEyeIcon()});
    cash.push_back({QStringLiteral("Движение наличных за период"), figureMoney(reportCashMovement(r)),
                    ReportTone::neutral, appRefreshIcon()});
    cash.push_back({QStringLiteral("Текущий остаток наличных"), figureMoney(r.cash_closing_balance),
                    ReportTone::neutral, appSaveIcon()});
    return {
        {QStringLiteral("cash"), QStringLiteral("Касса"), std::move(cash)},
        {QStringLiteral("rental"),
         QStringLiteral("Прокат"),
         {{QStringLiteral("Оплаченные аренды"), figureMoney(r.rental_revenue), ReportTone::accent, appCardIcon()},
          {QStringLiteral("Активные"), figureCount(r.active_rentals), ReportTone::accent, appClockIcon()},
          {QStringLiteral("На ночь"), figureCount(r.night_rental_bikes), ReportTone::neutral, appClockIcon()},
          {QStringLiteral("На сутки"), figureCount(r.daily_rental_bikes), ReportTone::neutral, appClockIcon()},
          {QStringLiteral("Свободно"), QStringLiteral("%1/%2").arg(r.inventory_free).arg(r.inventory_total),
           ReportTone::positive, appEyeIcon()},
          {QStringLiteral("Занято"), figureCount(r.inventory_busy), ReportTone::warning, appLockIcon()}}},
        {QStringLiteral("service"),
         QStringLiteral("Сервис"),
         // The amounts of the period's repairs, paid and not, beside the
         // money taken for work and for parts (prepayments on repairs not
         // paid among it).
         {{QStringLiteral("Оплачено"), figureMoney(r.repair_paid), ReportTone::positive, appCardIcon()},
          {QStringLiteral("Услуги"), figureMoney(r.repair_service_paid), ReportTone::neutral, appSaveIcon()},
          {QStringLiteral("Запчасти"), figureMoney(r.repair_parts_paid), ReportTone::warning, appSaveIcon()},
          {QStringLiteral("Не оплачено"), figureMoney(r.repair_unpaid), ReportTone::warning, appLockIcon()},
          {QStringLiteral("Открыто"), figureCount(r.open_repairs), ReportTone::warning, appClockIcon()},
          {QStringLiteral("Всего сервис"), figureMoney(r.repair_paid + r.repair_unpaid), ReportTone::text,
           appEyeIcon()}}},
        {QStringLiteral("stock"),
         QStringLiteral("Склад"),
         {{QStringLiteral("Запчасти"), figureCount(r.parts_total), ReportTone::accent, appSaveIcon()},
          {QStringLiteral("Мало остатков"), figureCount(r.parts_low),
           r.parts_low > 0 ? ReportTone::warning : ReportTone::positive, appLockIcon()},
          {QStringLiteral("На сумму"), figureMoney(r.parts_retail_value), ReportTone::positive, appCardIcon()},
          {QStringLiteral("Продажи велосипедов"), figureMoney(r.shop_bike_sales), ReportTone::neutral, appCardIcon()},
          {QStringLiteral("Велосипеды"), figureCount(r.inventory_total), ReportTone::neutral, appEyeIcon()}}},
        {QStringLiteral("shifts"),
         QStringLiteral("Смены"),
         {{QStringLiteral("Активные"), figureCount(r.active_shifts), ReportTone::accent, appClockIcon()},
          {QStringLiteral("На начало"), figureMoney(r.shift_cash_start), ReportTone::text, appCardIcon()},
          {QStringLiteral("Ожидается"), figureMoney(r.shift_cash_expected), ReportTone::warning, appCardIcon()},
          {QStringLiteral("Закрыто факт"), figureMoney(r.shift_cash_end), ReportTone::positive, appSaveIcon()},
          {QStringLiteral("Зарплата"), figureMoney(r.shift_salary_accrued), ReportTone::neutral, appCardIcon()}}},
    };
}

std::vector<ReportBlockFigures> shownReportSections(const ReportSnapshot& report, const QString& selectedSection) {
    std::vector<ReportBlockFigures> all = reportSectionBlocks(report);
    if (selectedSection.isEmpty()) return all;
    std::vector<ReportBlockFigures> shown;
    for (ReportBlockFigures& block : all)
        if (block.key == selectedSection) shown.push_back(std::move(block));
    return shown;
}

const std::vector<std::pair<QString, QString>>& reportSectionChoices() {
    static const std::vector<std::pair<QString, QString>> choices = {
        {QString(), QStringLiteral("Все")},
        {QStringLiteral("cash"), QStringLiteral("Касса")},
        {QStringLiteral("rental"), QStringLiteral("Прокат")},
        {QStringLiteral("service"), QStringLiteral("Сервис")},
        {QStringLiteral("stock"), QStringLiteral("Склад")},
        {QStringLiteral("shifts"), QStringLiteral("Смены")},
        {QStringLiteral("issues"), QStringLiteral("Проблемы")},
    };
    return choices;
}

}  // namespace nurv
