#include "analytics/screens/panels/period_comparison_panel.h"

#include "analytics/screens/cards/analytics_cards.h"
#include "analytics/screens/panels/wrapped_tiles.h"
#include "core/base/text.h"
#include "ui/theme/app_colors.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace nurv {

namespace {

void cardLook(QFrame* frame, const QString& name) {
    frame->setObjectName(name);
    styleAnalyticsPanel(frame);
}

QString trendGlyph(AnalyticsTrend trend) {
    switch (trend) {
        case AnalyticsTrend::up:
            return QStringLiteral("↗");
        case AnalyticsTrend::down:
            return QStringLiteral("↘");
        case AnalyticsTrend::none:
            break;
    }
    return QStringLiteral("—");
}

QString alertGlyph(AlertIcon icon) {
    switch (icon) {
        case AlertIcon::trendDown:
            return QStringLiteral("↘");
        case AlertIcon::warningSign:
            return QStringLiteral("⚠");
        case AlertIcon::moneyOff:
            return QStringLiteral("₽̸");
        case AlertIcon::timerOff:
            return QStringLiteral("◷");
        case AlertIcon::wallet:
            return QStringLiteral("▣");
        case AlertIcon::syncProblem:
            return QStringLiteral("⟳");
    }
    return {};
}

}  // namespace

QColor analyticsToneColor(AnalyticsTone tone) {
    const AppColors& c = currentAppColors();
    switch (tone) {
        case AnalyticsTone::positive:
            return c.success;
        case AnalyticsTone::warning:
            return c.warning;
        case AnalyticsTone::danger:
            return c.danger;
        case AnalyticsTone::muted:
            break;
    }
    return c.textMuted;
}

ComparisonTile::ComparisonTile(const ComparisonMetric& metric, QWidget* parent) : QFrame(parent) {
    const AppColors& c = currentAppColors();
    setObjectName(QStringLiteral("analytics_comparison_tile"));
    setStyleSheet(QStringLiteral("QFrame#analytics_comparison_tile { background: %1; border: 1px solid %2; "
                                 "border-radius: 12px; }")
                      .arg(c.surfaceSubtle.name(), c.border.name()));
    const ComparisonChange change = comparisonChange(metric);
    const QColor tone = analyticsToneColor(change.tone);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 10, 12, 10);
    column->setSpacing(4);
    column->addWidget(elidedLinesLabel(analyticsText(metric.label), 2, c.text, 13, 700));
    QLabel* value = analyticsLabel(analyticsText(comparisonValueText(metric, metric.current)), c.text, 18, 900);
    value->setObjectName(QStringLiteral("analytics_comparison_value"));
    column->addWidget(value);
    auto* line = new QHBoxLayout;
    line->addWidget(analyticsLabel(trendGlyph(change.trend), tone, 14, 800));
    QLabel* changeText = analyticsLabel(analyticsText(change.text), tone, 13, 700);
    changeText->setObjectName(QStringLiteral("analytics_comparison_change"));
    changeText->setProperty("tone", static_cast<int>(change.tone));
    line->addWidget(changeText, 1);
    column->addLayout(line);
    QLabel* before = analyticsLabel(
        QStringLiteral("Было: ") + analyticsText(comparisonValueText(metric, metric.previous)), c.textMuted, 12);
    before->setObjectName(QStringLiteral("analytics_comparison_previous"));
    column->addWidget(before);
}

PeriodComparisonPanel::PeriodComparisonPanel(const ReportSnapshot& current, const ReportSnapshot& previous,
                                             QWidget* parent)
    : QFrame(parent) {
    cardLook(this, QStringLiteral("analytics_period_comparison"));
    const AppColors& c = currentAppColors();
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 14, 16, 14);
    column->setSpacing(8);
    column->addWidget(analyticsLabel(QStringLiteral("Сравнение с предыдущим периодом"), c.text, 16, 800));
    column->addWidget(analyticsLabel(QStringLiteral("Текущий: ") + analyticsText(reportPeriodText(current)) +
                                         QStringLiteral(" · предыдущий: ") + analyticsText(reportPeriodText(previous)),
                                     c.textMuted, 12));
    std::vector<QWidget*> tiles;
    for (const ComparisonMetric& metric : comparisonMetrics(current, previous))
        tiles.push_back(new ComparisonTile(metric));
    column->addWidget(new WrappedTiles(std::move(tiles), comparisonColumns));
}

DeviationAlertsPanel::DeviationAlertsPanel(const ReportSnapshot& current, const ReportSnapshot* previous,
                                           QWidget* parent)
    : QFrame(parent) {
    cardLook(this, QStringLiteral("analytics_alerts"));
    const AppColors& c = currentAppColors();
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 14, 16, 14);
    column->setSpacing(8);
    column->addWidget(analyticsLabel(QStringLiteral("Контроль отклонений"), c.text, 16, 800));
    const std::vector<DeviationAlert> alerts = deviationAlerts(current, previous);
    if (alerts.empty()) {
        auto* line = new QHBoxLayout;
        line->addWidget(analyticsLabel(QStringLiteral("✓"), c.success, 20, 800));
        QLabel* text = analyticsLabel(QStringLiteral("Критичных отклонений не обнаружено."), c.success, 13, 700);
        text->setObjectName(QStringLiteral("analytics_alert_none"));
        line->addWidget(text, 1);
        column->addLayout(line);
        return;
    }
    for (const DeviationAlert& alert : alerts) {
        const QColor tone = analyticsToneColor(alert.tone);
        auto* line = new QHBoxLayout;
        QLabel* icon = analyticsLabel(alertGlyph(alert.icon), tone, 20, 800);
        icon->setFixedWidth(26);
        line->addWidget(icon);
        QLabel* text = analyticsLabel(analyticsText(alert.text), tone, 13, 700);
        text->setObjectName(QStringLiteral("analytics_alert"));
        line->addWidget(text, 1);
        column->addLayout(line);
    }
}

}  // namespace nurv
