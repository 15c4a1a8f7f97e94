/*
 * Fills a table with one row per PointComparisonRow and opens the details behind a clicked cell.
 * The rows are computed once, in the constructor, and rows_ keeps them in table order, so a table
 * row number indexes it directly. A click or activation goes to openCell, which turns the column
 * into a detail kind and title and starts the drill-down. The column order is therefore shared by
 * the cells, the headers, pointComparisonCellKind and the title suffixes.
 */
#include "analytics/screens/panels/point_comparison_panel.h"

#include "analytics/screens/cards/analytics_cards.h"
#include "analytics/screens/cards/analytics_table.h"
#include "core/base/text.h"
#include "core/text/money_format.h"
#include "ui/theme/app_colors.h"

#include <QLabel>
#include <QPointer>
#include <QTableWidget>
#include <QVBoxLayout>

namespace nurv {

AnalyticsDrilldownKind pointComparisonCellKind(int column) {
    switch (column) {
        case 1:
            return AnalyticsDrilldownKind::revenue;
        case 2:
            return AnalyticsDrilldownKind::expenses;
        case 4:
            return AnalyticsDrilldownKind::rentals;
        case 6:
            return AnalyticsDrilldownKind::repairs;
        default:
            // The name, profit and average check columns (0, 3 and 5) land here, as does an
            // unknown column.
            return AnalyticsDrilldownKind::summary;
    }
}

QString pointComparisonCellTitle(const QString& rowName, int column) {
    static const char* const suffixes[] = {"",           " · выручка",     " · расходы", " · прибыль",
                                           " · прокаты", " · средний чек", " · ремонты"};
    // The bound matches the seven suffixes. Column 0 has an empty suffix, so its title is the row
    // name alone, while column 4 adds the rentals suffix.
    if (column < 0 || column > 6) return rowName;
    return rowName + QString::fromUtf8(suffixes[column]);
}

// rows_ is computed from inputs_, since the inputs parameter has already been moved from. This
// relies on inputs_ being declared before rows_ in the class.
PointComparisonPanel::PointComparisonPanel(PointComparisonInputs inputs, QWidget* parent)
    : QFrame(parent), inputs_(std::move(inputs)), rows_(pointComparisonRows(inputs_.current, inputs_.points)) {
    setObjectName(QStringLiteral("analytics_point_comparison"));
    const AppColors& c = currentAppColors();
    styleAnalyticsPanel(this);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 14, 16, 14);
    column->setSpacing(8);
    column->addWidget(analyticsLabel(QStringLiteral("Сравнение точек"), c.text, 16, 800));
    column->addWidget(analyticsLabel(QStringLiteral("Точки отсортированы по прибыли. Нажмите на показатель, чтобы "
                                                    "увидеть состав."),
                                     c.textMuted, 12));
    std::vector<QStringList> cells;
    for (const PointComparisonRow& row : rows_) {
        const ReportSnapshot& s = row.snapshot;
        cells.push_back({toQString(row.name), analyticsMoney(s.income_total), analyticsMoney(s.expense_total),
                         analyticsMoney(s.income_total - s.expense_total), QString::number(s.rental_count),
                         analyticsMoney(averageRentalRepairCheck(s)), QString::number(s.repair_count)});
    }
    std::vector<AnalyticsTableColumn> columns = {{"Точка", false}, {"Выручка"},     {"Расходы"}, {"Прибыль"},
                                                 {"Прокаты"},      {"Средний чек"}, {"Ремонты"}};
    table_ = analyticsTable(QStringLiteral("point_comparison_table"), columns, cells);
    table_->setCursor(Qt::PointingHandCursor);
    // Row 0 alone is made to stand out; an empty table has no items there to style.
    if (!rows_.empty()) {
        QFont bold = table_->font();
        bold.setWeight(QFont::Black);
        for (int col = 0; col < table_->columnCount(); ++col) {
            QTableWidgetItem* item = table_->item(0, col);
            item->setFont(bold);
            item->setBackground(c.primaryTint);
        }
    }
    connect(table_, &QTableWidget::cellClicked, this, [this](int row, int col) { openCell(row, col); });
    connect(table_, &QTableWidget::cellActivated, this, [this](int row, int col) { openCell(row, col); });
    column->addWidget(table_);
}

void PointComparisonPanel::openCell(int row, int column) {
    // A row outside rows_ or a missing source opens nothing.
    if (row < 0 || row >= static_cast<int>(rows_.size()) || !inputs_.source) return;
    const PointComparisonRow& target = rows_[static_cast<std::size_t>(row)];
    // The QPointer turns null if the panel is destroyed while the drill-down still runs.
    QCoro::Task<void> opened =
        openAnalyticsDrilldown(*inputs_.source, QPointer<QWidget>(this), pointComparisonCellKind(column), target.point,
                               target.snapshot, pointComparisonCellTitle(toQString(target.name), column));
    // Dropping the task does not stop the coroutine; its end is simply not awaited.
    static_cast<void>(opened);
}

}  // namespace nurv
