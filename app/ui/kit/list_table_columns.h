#pragma once
// A list table's columns as data: each column's heading, width rule and
// alignment beside the functions that give a row's cell under it (its
// content, hint and colour role). A list gives its column table and its
// row data; `ListTable` measures the headings and fills the cells.

#include "ui/kit/data_list_row.h"
#include "ui/kit/windows_table_header.h"
#include "ui/theme/app_colors.h"

#include <QFont>
#include <QString>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace nurv {

// One of the theme's colours, read from the active set when a row is built.
using AppColorRole = QColor AppColors::*;

// Which line of a cell its colour role tints: the title (or the one text)
// or the subtitle under it.
enum class CellColourPart { title, subtitle };

// How narrow a column's heading goes: its longest word beside the sort
// arrow (`windowsTableHeadingWidth`), or its words in two lines at most
// with the arrow under or after them (`windowsTableNarrowHeadingWidth`).
enum class ListHeadingRule { wordBesideArrow, twoLines };

template <typename Row>
struct ListTableColumn {
    QString key;  // the sort key; the heading cell's object name carries it
    QString heading;
    int share = 1;  // of the row's width; the table's default widths
    Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter;
    // Left out where the row cannot hold every column's minimum.
    bool givesWay = false;
    int maxLines = 1;
    ListHeadingRule headingRule = ListHeadingRule::wordBesideArrow;
    // The widest content the column keeps whole, in the font given; none:
    // the heading alone sets the minimum.
    std::function<int(const QFont&)> contentWidth;
    std::function<CellContent(const Row&)> content;
    std::function<QString(const Row&)> hint;  // none or empty: no hint
    // The role that tints the cell's `colourPart` (none: its usual colour).
    std::function<std::optional<AppColorRole>(const Row&)> colour;
    CellColourPart colourPart = CellColourPart::title;
};

// The column's minimum: its heading's by `rule`, or its content's where
// that is wider.
int listColumnMinimumWidth(const WindowsTableColumn& heading, ListHeadingRule rule,
                           const std::function<int(const QFont&)>& contentWidth);

// A cell under `heading` (`tableColumnCell`) with `colour` resolved in the
// active colour set and put on `part`.
DataListCell listTableCell(const WindowsTableColumn& heading, CellContent content, std::optional<AppColorRole> colour,
                           CellColourPart part, QString hint, int maxLines);

// The cells of one row, one per column in order, under the measured
// `headings` of the same columns.
template <typename Row>
std::vector<DataListCell> fillListTableCells(const std::vector<ListTableColumn<Row>>& columns,
                                             const std::vector<WindowsTableColumn>& headings, const Row& row) {
    std::vector<DataListCell> cells;
    cells.reserve(columns.size());
    for (std::size_t i = 0; i < columns.size() && i < headings.size(); ++i) {
        const ListTableColumn<Row>& column = columns[i];
        cells.push_back(listTableCell(headings[i], column.content(row),
                                      column.colour ? column.colour(row) : std::nullopt, column.colourPart,
                                      column.hint ? column.hint(row) : QString(), column.maxLines));
    }
    return cells;
}

// A list's table: its columns, their headings measured once for the font in
// use and what `inputs` names (what else the minimums come from, such as the
// payment methods' names), and the filler of its rows' cells.
template <typename Row>
class ListTable {
public:
    using Column = ListTableColumn<Row>;

    ListTable(std::vector<Column> columns, std::function<QString()> inputs)
        : columns_(std::move(columns)),
          inputs_(std::move(inputs)),
          measured_(headingsOf(columns_), minimumsOf(columns_)) {}
    ListTable(const ListTable&) = delete;
    ListTable& operator=(const ListTable&) = delete;

    const std::vector<Column>& columns() const { return columns_; }
    // The header's columns; every row's cells share their widths.
    const std::vector<WindowsTableColumn>& headings() { return measured_.columns(inputs_()); }
    std::vector<DataListCell> cells(const Row& row) { return fillListTableCells(columns_, headings(), row); }

private:
    static MeasuredTableColumns::Build headingsOf(const std::vector<Column>& columns) {
        std::vector<WindowsTableColumn> headings;
        for (const Column& column : columns) {
            WindowsTableColumn heading{column.heading, column.share, column.key, column.alignment};
            heading.givesWay = column.givesWay;
            headings.push_back(std::move(heading));
        }
        return [headings] { return headings; };
    }
    static MeasuredTableColumns::Minimums minimumsOf(const std::vector<Column>& columns) {
        std::vector<std::pair<ListHeadingRule, std::function<int(const QFont&)>>> rules;
        for (const Column& column : columns) rules.emplace_back(column.headingRule, column.contentWidth);
        return [rules](const std::vector<WindowsTableColumn>& headings) {
            std::vector<int> minimums;
            for (std::size_t i = 0; i < headings.size() && i < rules.size(); ++i)
                minimums.push_back(listColumnMinimumWidth(headings[i], rules[i].first, rules[i].second));
            return minimums;
        };
    }

    std::vector<Column> columns_;
    std::function<QString()> inputs_;
    MeasuredTableColumns measured_;
};

}  // namespace nurv
