#pragma once
// The money of a partner's bikes month by month: a grouped bar chart with
// revenue, the partner's accrual and the payouts per month, its legend with
// the top line's amount, and a tooltip per column. Painted here; it scrolls
// horizontally when the columns do not fit.

#include "core/base/json.h"

#include <QWidget>

#include <vector>

class QScrollArea;

namespace nurv {

// The columns themselves (keys: "partner_month_chart_columns").
class PartnerMonthColumns final : public QWidget {
    Q_OBJECT
public:
    PartnerMonthColumns(std::vector<Json> months, bool partnerView, QWidget* parent = nullptr);
    // The columns laid out for the available width.
    void setAvailableWidth(int width);
    double columnWidth() const;
    double barWidth() const;
    // The tooltip of the column under x (empty outside every column).
    QString tooltipAt(int x) const;
    // The three bar heights of a column.
    std::vector<double> barHeights(int column) const;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    std::vector<Json> months_;
    bool partnerView_;
    double scale_ = 1;
    int years_ = 0;
    int available_ = 600;
};

// Legend, then the columns in a horizontal scroll area when they are wider
// than the area (keys: "partner_month_chart", "partner_month_chart_legend",
// "partner_month_chart_scroll").
class PartnerMonthChart final : public QWidget {
    Q_OBJECT
public:
    PartnerMonthChart(std::vector<Json> months, bool partnerView, QWidget* parent = nullptr);
    PartnerMonthColumns* columns() const { return columns_; }
    bool scrolls() const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    PartnerMonthColumns* columns_ = nullptr;
    QScrollArea* scroll_ = nullptr;
};

}  // namespace nurv
