#pragma once
// The current period judged against the previous one and against fixed
// rules: six compared figures with their change texts and tones, and the
// deviation alerts.

#include "cache/lists/report_snapshot.h"

#include <cstdint>
#include <string>
#include <vector>

namespace nurv {

enum class AnalyticsTone { muted, positive, warning, danger };
enum class AnalyticsTrend { none, up, down };

// The figures are whole kopecks of money, or a whole count.
struct ComparisonMetric {
    std::string label;
    std::int64_t current = 0;
    std::int64_t previous = 0;
    bool count = false;  // a whole count, else money
    bool higher_is_better = true;
};

struct ComparisonChange {
    std::string text;
    AnalyticsTrend trend = AnalyticsTrend::none;
    AnalyticsTone tone = AnalyticsTone::muted;
};

// Доход, Расход, Итого, Прокат, Ремонт, Новые клиенты.
std::vector<ComparisonMetric> comparisonMetrics(const ReportSnapshot& current, const ReportSnapshot& previous);
ComparisonChange comparisonChange(const ComparisonMetric& metric);
// A count as it is, kopecks of money through formatRublesExact.
std::string comparisonValueText(const ComparisonMetric& metric, std::int64_t value);

enum class AlertIcon { trendDown, warningSign, moneyOff, timerOff, wallet, syncProblem };

struct DeviationAlert {
    AnalyticsTone tone = AnalyticsTone::warning;
    AlertIcon icon = AlertIcon::warningSign;
    std::string text;
};

std::vector<DeviationAlert> deviationAlerts(const ReportSnapshot& current, const ReportSnapshot* previous);

// Columns of a wrapping tile row for the width (comparison: 6, 3, 2, 1 from
// 1250, 820, 520; efficiency: 3, 2, 1 from 1200, 700).
int comparisonColumns(int width);
int efficiencyColumns(int width);
// (width − (columns − 1) × 10) / columns.
int wrappedTileWidth(int width, int columns);

}  // namespace nurv
