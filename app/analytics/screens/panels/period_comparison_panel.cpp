/*
 * Shows how the current period differs from the previous one, as tiles in one panel and as a list
 * of alerts in the other. The judgement comes from comparisonMetrics, comparisonChange and
 * deviationAlerts, whose results carry a tone, trend or icon kind; the code here maps those to
 * colours and marks. Tiles and alerts both go through analyticsToneColor and markLabel, so a tone
 * looks the same in each. The widgets are made in the constructors and are not updated later.
 */
#include "analytics/screens/panels/period_comparison_panel.h"

#include "analytics/screens/cards/analytics_cards.h"
#include "analytics/screens/panels/wrapped_tiles.h"
#include "core/base/text.h"
#include "ui/controls/app_icons.h"
#include "ui/controls/drawn_icon_label.h"
#include "ui/theme/app_colors.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QVBoxLayout>

namespace nurv {

namespace {

void cardLook(QFrame* frame, const QString& name) {
    frame->setObjectName(name);
    styleAnalyticsPanel(frame);
}

// The drawn mark of a trend or an alert, in the tone's colour; a mark the
// icons do not draw («—», «₽̸») stays its sign of the text.
QLabel* markLabel(const QIcon& icon, const QString& sign, const QColor& tone, int size) {
    // A null icon is the signal to fall back to the sign, so a caller that surely has an icon may
    // pass an empty sign.
    if (icon.isNull()) return analyticsLabel(sign, tone, size, 800);
    return drawnIconLabel(icon, tone, size, nullptr, QStringLiteral("analytics_mark_icon"));
}

QLabel* trendMark(AnalyticsTrend trend, const QColor& tone) {
    switch (trend) {
        case AnalyticsTrend::up:
            return markLabel(appArrowUpRightIcon(), {}, tone, 14);
        case AnalyticsTrend::down:
            return markLabel(appArrowDownIcon(), {}, tone, 14);
        case AnalyticsTrend::none:
            // No trend has no icon, so the dash below is shown as text.
            break;
    }
    return markLabel(QIcon(), QStringLiteral("—"), tone, 14);
}

QIcon alertIcon(AlertIcon icon) {
    // There is no default branch, so a compiler that checks enum switches can point out a kind
    // added later.
    switch (icon) {
        case AlertIcon::trendDown:
            return appArrowDownIcon();
        case AlertIcon::warningSign:
            return appWarningIcon();
        case AlertIcon::moneyOff:
            // This kind has no drawn icon: the null icon returned below makes markLabel show the
            // struck rouble sign that DeviationAlertsPanel passes.
            break;
        case AlertIcon::timerOff:
            return appTimerOffIcon();
        case AlertIcon::wallet:
            return appCardIcon();
        case AlertIcon::syncProblem:
            return appRefreshIcon();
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
            // Muted shares the return after the switch, which also gives a colour for a value
            // outside the enum.
            break;
    }
    return c.textMuted;
}

ComparisonTile::ComparisonTile(const ComparisonMetric& metric, QWidget* parent) : QFrame(parent) {
    const AppColors& c = currentAppColors();
    setObjectName(QStringLiteral("analytics_comparison_tile"));
    // The rule is tied to the object name so that the labels inside, QFrames by inheritance, do
    // not get the border.
    setStyleSheet(QStringLiteral("QFrame#analytics_comparison_tile { background: %1; border: 1px solid %2; "
                                 "border-radius: 12px; }")
                      .arg(c.surfaceSubtle.name(), c.border.name()));
    // One result supplies the mark, the text and the tone, so arrow and words share one colour.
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
    line->addWidget(trendMark(change.trend, tone), 0, Qt::AlignVCenter);
    QLabel* changeText = analyticsLabel(analyticsText(change.text), tone, 13, 700);
    changeText->setObjectName(QStringLiteral("analytics_comparison_change"));
    // The tone is kept as a number on the label, so it can be read back without comparing colours.
    changeText->setProperty("tone", static_cast<int>(change.tone));
    line->addWidget(changeText, 1);
    column->addLayout(line);
    // comparisonValueText gets the same metric for both values, so the previous one is formatted
    // by the same rule as the current one.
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
    // The tiles start without a parent; WrappedTiles adopts them and asks comparisonColumns how
    // many go in a row.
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
    // previous is a pointer and is passed on unread, so handling a null one is left to
    // deviationAlerts.
    const std::vector<DeviationAlert> alerts = deviationAlerts(current, previous);
    // With no alerts a single success line is shown and the constructor ends here, so that line
    // and alerts never appear together.
    if (alerts.empty()) {
        auto* line = new QHBoxLayout;
        line->addWidget(markLabel(appCheckCircleIcon(), {}, c.success, 20));
        QLabel* text = analyticsLabel(QStringLiteral("Критичных отклонений не обнаружено."), c.success, 13, 700);
        text->setObjectName(QStringLiteral("analytics_alert_none"));
        line->addWidget(text, 1);
        column->addLayout(line);
        return;
    }
    for (const DeviationAlert& alert : alerts) {
        const QColor tone = analyticsToneColor(alert.tone);
        auto* line = new QHBoxLayout;
        QLabel* icon = markLabel(alertIcon(alert.icon), QStringLiteral("₽̸"), tone, 20);
        // A fixed width lines up the texts from row to row, whether the mark is an icon or the
        // sign.
        icon->setFixedWidth(26);
        line->addWidget(icon);
        QLabel* text = analyticsLabel(analyticsText(alert.text), tone, 13, 700);
        text->setObjectName(QStringLiteral("analytics_alert"));
        line->addWidget(text, 1);
        column->addLayout(line);
    }
}

}  // namespace nurv
