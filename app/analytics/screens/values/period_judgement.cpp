#include "analytics/screens/values/period_judgement.h"

#include "core/text/money_format.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace nurv {

namespace {

// Whole kopecks held at the bound of money, as one amount is: a period's sum
// may pass the bound, and the thresholds multiply by ten.
std::int64_t alertKopecks(Money amount) { return std::clamp(amount.kopecks(), -kMaxMoneyKopecks, kMaxMoneyKopecks); }

}  // namespace

std::vector<ComparisonMetric> comparisonMetrics(const ReportSnapshot& c, const ReportSnapshot& p) {
    return {
        {"Доход", alertKopecks(c.income_total), alertKopecks(p.income_total), false, true},
        {"Расход", alertKopecks(c.expense_total), alertKopecks(p.expense_total), false, false},
        {"Итого", alertKopecks(c.income_total - c.expense_total), alertKopecks(p.income_total - p.expense_total), false,
         true},
        {"Прокат", alertKopecks(c.rental_revenue), alertKopecks(p.rental_revenue), false, true},
        {"Ремонт", alertKopecks(c.repair_paid), alertKopecks(p.repair_paid), false, true},
        {"Новые клиенты", c.clients_added, p.clients_added, true, true},
    };
}

ComparisonChange comparisonChange(const ComparisonMetric& metric) {
    // Both figures whole (kopecks or a count), so that equal amounts compare
    // equal.
    const std::int64_t current = metric.current;
    const std::int64_t previous = metric.previous;
    ComparisonChange change;
    if (current == previous) {
        change.text = "Без изменений";
        return change;
    }
    const bool up = current > previous;
    change.trend = up ? AnalyticsTrend::up : AnalyticsTrend::down;
    change.tone = up == metric.higher_is_better ? AnalyticsTone::positive : AnalyticsTone::danger;
    if (previous != 0) {
        const double diff = static_cast<double>(current - previous);
        change.text =
            (up ? "+" : "") + decimalCommaText(diff / std::fabs(static_cast<double>(previous)) * 100, 1) + "%";
    } else {
        change.text = up ? "Раньше было 0" : "Стало ниже нуля";
    }
    return change;
}

std::string comparisonValueText(const ComparisonMetric& metric, std::int64_t value) {
    if (metric.count) return std::to_string(value);
    return formatRublesExact(Money::fromKopecks(value));
}

std::vector<DeviationAlert> deviationAlerts(const ReportSnapshot& c, const ReportSnapshot* previous) {
    std::vector<DeviationAlert> alerts;
    // The thresholds compare whole kopecks scaled by whole tenths: exactly
    // 80 % or 70 % is never across the line.
    const std::int64_t income = alertKopecks(c.income_total);
    const std::int64_t expense = alertKopecks(c.expense_total);
    const std::int64_t before = previous ? alertKopecks(previous->income_total) : 0;
    if (before > 0 && income * 10 < before * 8) {
        const double drop = static_cast<double>(before - income) / static_cast<double>(before) * 100;
        alerts.push_back({AnalyticsTone::danger, AlertIcon::trendDown,
                          "Выручка упала на " + decimalCommaText(drop, 1) + "% к прошлому периоду."});
    }
    if (income > 0 && expense * 10 > income * 7) {
        alerts.push_back({AnalyticsTone::warning, AlertIcon::warningSign, "Расходы превышают 70% выручки."});
    }
    if (c.repair_unpaid.isPositive()) {
        alerts.push_back({AnalyticsTone::warning, AlertIcon::moneyOff,
                          "Есть неоплаченные ремонты на " + formatRublesExact(c.repair_unpaid) + "."});
    }
    if (c.overdue_repair_count > 0) {
        alerts.push_back({AnalyticsTone::warning, AlertIcon::timerOff,
                          "Открытых ремонтов старше 3 дней: " + std::to_string(c.overdue_repair_count) + "."});
    }
    const std::int64_t methods = alertKopecks(c.cash_income_total) + alertKopecks(c.card_income_total) +
                                 alertKopecks(c.transfer_income_total) + alertKopecks(c.bonus_income_total);
    const std::int64_t gap = income > methods ? income - methods : methods - income;
    if (gap > 100) {
        alerts.push_back({AnalyticsTone::danger, AlertIcon::wallet,
                          "Сумма способов оплаты отличается от общей выручки на " +
                              formatRublesExact(Money::fromKopecks(gap)) + "."});
    }
    if (c.failed_operations > 0) {
        alerts.push_back({AnalyticsTone::danger, AlertIcon::syncProblem,
                          "Ошибок синхронизации: " + std::to_string(c.failed_operations) + "."});
    }
    return alerts;
}

int comparisonColumns(int width) {
    if (width >= 1250) return 6;
    if (width >= 820) return 3;
    if (width >= 520) return 2;
    return 1;
}

int efficiencyColumns(int width) {
    if (width >= 1200) return 3;
    if (width >= 700) return 2;
    return 1;
}

int wrappedTileWidth(int width, int columns) { return (width - (columns - 1) * 10) / columns; }

}  // namespace nurv
