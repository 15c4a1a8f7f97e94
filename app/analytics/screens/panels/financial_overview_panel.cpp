/*
 * Lays out a period's financial results from FinancialWorkbookData: metric tiles, then three
 * folding sections with the months, the points and the operations to check. The constructor builds
 * everything at once, closed sections included, and each helper returns a widget that the panel
 * takes into its layout. Amounts stay in minor units until kopecksAsRubles turns them into text
 * for a cell or tile. One set of control counts serves both the subtitle and the content of the
 * last section.
 */
#include "analytics/screens/panels/financial_overview_panel.h"

#include "analytics/screens/cards/analytics_cards.h"
#include "analytics/screens/cards/analytics_table.h"
#include "analytics/screens/values/financial_overview_values.h"
#include "analytics/workbook/financial_classification.h"
#include "core/base/russian_count.h"
#include "core/base/text.h"
#include "core/text/money_format.h"
#include "navigation/frame/editable_block_group.h"
#include "ui/theme/app_colors.h"

#include <QLabel>
#include <QTableWidget>
#include <QVBoxLayout>

namespace nurv {

namespace {

// An invalid or null date becomes a dash; 5 March 2024 becomes "05.03.2024".
QString dayText(const QDate& date) { return date.isValid() ? date.toString(QStringLiteral("dd.MM.yyyy")) : "—"; }

// Used both to work out the tile widths and to space the group, so the two cannot drift apart.
constexpr int kMetricTileSpacing = 10;

QWidget* metricTiles(const FinancialOverviewTotals& t) {
    const AppColors& c = currentAppColors();
    // Zero counts as non-negative: a profit or cash flow of exactly 0 keeps the normal colour, and
    // only a value below 0 turns to danger.
    const QColor profit = t.totalOperatingProfit >= 0 ? c.primary : c.danger;
    const QColor flow = t.totalNetCashFlow >= 0 ? c.success : c.danger;
    // title is printed on the card, sometimes shortened, while blockTitle is the full name passed
    // to the editable block.
    struct Tile {
        const char* key;
        const char* blockTitle;
        const char* title;
        QString value;
        QColor color;
    };
    // periodMargin is a fraction, so it is multiplied by 100 before formatting: 0.25 becomes 25
    // and then gets the percent sign.
    const std::vector<Tile> tiles = {
        {"revenue", "Выручка", "Выручка", analyticsText(kopecksAsRubles(t.totalRevenue)), c.success},
        {"operating_expense", "Операционные расходы", "Опер. расходы",
         analyticsText(kopecksAsRubles(t.totalOperatingExpense)), c.danger},
        {"payroll", "Персонал", "Персонал", analyticsText(kopecksAsRubles(t.totalPayroll)), c.warning},
        {"operating_profit", "Операционная прибыль", "Опер. прибыль",
         analyticsText(kopecksAsRubles(t.totalOperatingProfit)), profit},
        {"margin", "Маржа", "Маржа", analyticsText(decimalCommaText(t.periodMargin * 100, 1) + "%"), c.text},
        {"capex", "CAPEX", "CAPEX", analyticsText(kopecksAsRubles(t.totalCapex)), c.text},
        {"net_cash_flow", "Чистый Cash Flow", "Чистый Cash Flow", analyticsText(kopecksAsRubles(t.totalNetCashFlow)),
         flow},
    };
    std::vector<EditableBlock> blocks;
    for (const Tile& tile : tiles) {
        QFrame* card = new KpiCard(QString::fromUtf8(tile.title), tile.value, tile.color);
        card->setMaximumWidth(QWIDGETSIZE_MAX);
        card->setObjectName(QStringLiteral("analytics_kpi_card"));
        // The cards share one object name; the property holds the tile's key, which is also the id
        // of its block.
        card->setProperty("block", QString::fromUtf8(tile.key));
        blocks.push_back({tile.key, tile.blockTitle, card, 1400, kpiTileWidthFor(card, 1400, kMetricTileSpacing)});
    }
    return new EditableBlockGroup("analytics_financial_metrics", std::move(blocks), kMetricTileSpacing, 10);
}

// Cells are matched to columns by position alone: eleven values per month for eleven headings.
// Adding or moving one means changing the row and the column list together. The margin is worked
// out from the month's operating profit and revenue instead of being read from a field.
QWidget* monthTable(const FinancialWorkbookData& data) {
    std::vector<QStringList> rows;
    for (const FinancialMonthRow& m : data.months) {
        rows.push_back(
            {analyticsText(monthLabel(m.month)), analyticsText(kopecksAsRubles(m.revenue_minor)),
             analyticsText(kopecksAsRubles(m.operating_expense_minor)), analyticsText(kopecksAsRubles(m.payroll_minor)),
             analyticsText(kopecksAsRubles(m.operating_profit_minor)),
             analyticsText(marginText(m.operating_profit_minor, m.revenue_minor, 2)),
             analyticsText(kopecksAsRubles(m.capex_minor)), analyticsText(kopecksAsRubles(m.cash_inflow_minor)),
             analyticsText(kopecksAsRubles(m.cash_outflow_minor)),
             analyticsText(kopecksAsRubles(m.net_cash_flow_minor)), QString::number(m.review_count)});
    }
    // The two-word headings on two lines: at 1280 px every column shows.
    std::vector<AnalyticsTableColumn> columns = {
        {"Месяц", false}, {"Выручка"},     {"Опер.\nрасходы"}, {"Персонал"},      {"Опер.\nприбыль"}, {"Маржа"},
        {"CAPEX"},        {"Поступления"}, {"Списания"},       {"Чистый\nпоток"}, {"Проверить"}};
    return analyticsTable(QStringLiteral("analytics_month_table"), columns, rows);
}

// Eight values per point match the eight headings by position, as in the month table, but without
// the margin, inflow and outflow columns.
QWidget* pointTable(const FinancialWorkbookData& data) {
    std::vector<QStringList> rows;
    for (const FinancialPointRow& p : data.points) {
        rows.push_back(
            {analyticsText(p.point), analyticsText(kopecksAsRubles(p.revenue_minor)),
             analyticsText(kopecksAsRubles(p.operating_expense_minor)), analyticsText(kopecksAsRubles(p.payroll_minor)),
             analyticsText(kopecksAsRubles(p.operating_profit_minor)), analyticsText(kopecksAsRubles(p.capex_minor)),
             analyticsText(kopecksAsRubles(p.net_cash_flow_minor)), QString::number(p.review_count)});
    }
    std::vector<AnalyticsTableColumn> columns = {{"Точка", false},   {"Выручка"}, {"Опер.\nрасходы"}, {"Персонал"},
                                                 {"Опер.\nприбыль"}, {"CAPEX"},   {"Cash Flow"},      {"Проверить"}};
    QTableWidget* table = analyticsTable(QStringLiteral("analytics_point_table"), columns, rows);
    const AppColors& c = currentAppColors();
    // The row index is used for both the table and data.points, which holds because the rows were
    // added in that order. It also relies on analyticsTable keeping the order and placing an item
    // in column 0 of each row.
    for (int r = 0; r < static_cast<int>(data.points.size()); ++r) {
        QTableWidgetItem* item = table->item(r, 0);
        QFont font = table->font();
        // The row of shared business costs is recognised by the exact text of row_type and set
        // bold in the warning colour. Any other text, even a slightly different spelling, gets the
        // medium weight.
        if (data.points[static_cast<std::size_t>(r)].row_type == "Общие расходы бизнеса") {
            font.setWeight(QFont::Bold);
            item->setForeground(c.warning);
        } else {
            font.setWeight(QFont::Medium);
        }
        item->setFont(font);
    }
    return table;
}

QWidget* historyContent(const FinancialWorkbookData& data, const FinancialControlCounts& counts) {
    const AppColors& c = currentAppColors();
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    // At most kReviewRowsShown operations are meant for the screen. The pointers are used only
    // within this call, to turn the rows into text, and are not kept by the widgets.
    const std::vector<const FinancialOperationRow*> shown = reviewOperations(data, kReviewRowsShown);
    // With nothing to check, a single line replaces the table, and the early return leaves out the
    // note about further rows too.
    if (shown.empty()) {
        QLabel* clear =
            analyticsLabel(QStringLiteral("По текущим правилам подозрительных операций нет."), c.textMuted, 13);
        clear->setObjectName(QStringLiteral("analytics_history_clear"));
        column->addWidget(clear);
        return body;
    }
    std::vector<QStringList> rows;
    for (const FinancialOperationRow* row : shown) {
        rows.push_back({dayText(row->operation_date), analyticsText(financialClassLabel(row->financial_class)),
                        analyticsText(reviewDescription(*row)), analyticsText(reviewPointText(*row)),
                        analyticsText(kopecksAsRubles(row->amount_minor)), analyticsText(reviewReasonsText(*row))});
    }
    // Only the amount column keeps the numeric default and is right-aligned. The description and
    // the reasons have fixed widths and wrap to at most 4 and 6 lines; the other columns have
    // width 0 and fit their contents.
    std::vector<AnalyticsTableColumn> columns = {
        {"Дата операции", false}, {"Класс", false}, {"Категория / описание", false, 280, 4},
        {"Точка", false},         {"Сумма"},        {"Почему проверить", false, 360, 6}};
    column->addWidget(analyticsTable(QStringLiteral("analytics_review_table"), columns, rows));
    // Compares the full count with the rows drawn. If 130 operations need checking and 100 are
    // drawn, the note says the first 100 are shown; when the numbers are equal there is no note.
    if (counts.review > shown.size()) {
        QLabel* note = analyticsLabel(QStringLiteral("На экране показаны первые %1; полный список есть на листе "
                                                     "«Требуют проверки» в подробной выгрузке.")
                                          .arg(shown.size()),
                                      c.textMuted, 12);
        note->setObjectName(QStringLiteral("analytics_review_more"));
        column->addWidget(note);
    }
    return body;
}

}  // namespace

FinancialOverviewPanel::FinancialOverviewPanel(const FinancialWorkbookData& data, QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("analytics_financial_overview"));
    const AppColors& c = currentAppColors();
    styleAnalyticsPanel(this);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 14, 16, 14);
    column->setSpacing(12);
    QLabel* title = analyticsLabel(QStringLiteral("Управленческий P&L и Cash Flow"), c.text, 17, 800);
    title->setObjectName(QStringLiteral("analytics_financial_title"));
    column->addWidget(title);
    // A name that is empty or only whitespace means all points, so the lead then reads like
    // "Период 01.03.2024–31.03.2024 · все точки".
    const std::string point = trimText(data.point_name);
    QLabel* lead = analyticsLabel(
        QStringLiteral("Период ") + dayText(data.date_from) + QStringLiteral("–") + dayText(data.date_to) +
            QStringLiteral(" · ") + (point.empty() ? QStringLiteral("все точки") : analyticsText(point)) +
            QStringLiteral(". P&L показывает экономику периода, Cash Flow — фактическое движение денег. CAPEX, деньги "
                           "владельцев, кредиты и внутренние переводы не уменьшают операционную прибыль."),
        c.textSecondary, 13);
    lead->setObjectName(QStringLiteral("analytics_financial_lead"));
    column->addWidget(lead);
    column->addWidget(metricTiles(financialOverviewTotals(data)));
    // The last argument is the initial state: the month section starts open, while the points and
    // history sections start folded.
    column->addWidget(new ExpandableSection(QStringLiteral("analytics_months"), QStringLiteral("Помесячная сводка"),
                                            QStringLiteral("Выручка − операционные расходы − персонал = операционная "
                                                           "прибыль"),
                                            monthTable(data), true));
    column->addWidget(new ExpandableSection(QStringLiteral("analytics_points"), QStringLiteral("Результат по точкам"),
                                            QStringLiteral("Общие расходы бизнеса показаны отдельно, а не спрятаны в "
                                                           "«Все точки»"),
                                            pointTable(data), false));
    // Computed before the section is created, because its subtitle prints the counts and
    // historyContent needs the review count for its note.
    const FinancialControlCounts counts = financialControlCounts(data);
    // The auto parameter accepts whatever integer type a count has and widens it to long long. The
    // three words are the Russian number forms, as in 1 операция, 3 операции, 5 операций.
    const auto counted = [](auto count, const char* one, const char* few, const char* many) {
        return russianCount(static_cast<long long>(count), one, few, many);
    };
    // The "few" and "many" forms are the same for the review and backdated counts, because those
    // phrases only distinguish singular from plural.
    const QString subtitle = QString::fromStdString(
        counted(counts.operations, "операция", "операции", "операций") + " · " +
        counted(counts.review, "требует проверки", "требуют проверки", "требуют проверки") + " · " +
        counted(counts.backdated, "внесена задним числом", "внесены задним числом", "внесены задним числом") + " · " +
        counted(counts.duplicates, "возможный дубль", "возможных дубля", "возможных дублей"));
    column->addWidget(new ExpandableSection(QStringLiteral("analytics_history"), QStringLiteral("Контроль истории"),
                                            subtitle, historyContent(data, counts), false));
    QLabel* foot =
        analyticsLabel(QStringLiteral("Выгрузка создаётся самим NURV в стандартном формате XLSX и не требует "
                                      "установленного Microsoft Office."),
                       c.textMuted, 11);
    foot->setObjectName(QStringLiteral("analytics_financial_footer"));
    column->addWidget(foot);
}

}  // namespace nurv
