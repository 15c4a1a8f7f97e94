#pragma once
// The point comparison block of the analytics screen: all points above the
// points by profit; a tap (or Enter) on a figure opens its drill-down.

#include "analytics/screens/drilldown/analytics_drilldown_dialog.h"

#include <QFrame>

#include <functional>
#include <memory>

class QTableWidget;

namespace nurv {

struct PointComparisonInputs {
    ReportSnapshot current;
    std::vector<std::pair<RentalPoint, ReportSnapshot>> points;
    std::shared_ptr<const AnalyticsDrilldownSource> source;
};

// The detail kind and title of a cell.
AnalyticsDrilldownKind pointComparisonCellKind(int column);
QString pointComparisonCellTitle(const QString& rowName, int column);

class PointComparisonPanel : public QFrame {
    Q_OBJECT
public:
    explicit PointComparisonPanel(PointComparisonInputs inputs, QWidget* parent = nullptr);
    QTableWidget* table() const { return table_; }
    // Opens the drill-down of the cell (what a tap does).
    void openCell(int row, int column);

private:
    PointComparisonInputs inputs_;
    std::vector<PointComparisonRow> rows_;
    QTableWidget* table_;
};

}  // namespace nurv
