#pragma once
// The period comparison block (six figures beside the previous period) and
// the deviation alerts block of the analytics screen.

#include "analytics/screens/values/period_judgement.h"

#include <QFrame>

namespace nurv {

QColor analyticsToneColor(AnalyticsTone tone);

class ComparisonTile : public QFrame {
    Q_OBJECT
public:
    explicit ComparisonTile(const ComparisonMetric& metric, QWidget* parent = nullptr);
};

class PeriodComparisonPanel : public QFrame {
    Q_OBJECT
public:
    PeriodComparisonPanel(const ReportSnapshot& current, const ReportSnapshot& previous, QWidget* parent = nullptr);
};

class DeviationAlertsPanel : public QFrame {
    Q_OBJECT
public:
    DeviationAlertsPanel(const ReportSnapshot& current, const ReportSnapshot* previous, QWidget* parent = nullptr);
};

}  // namespace nurv
