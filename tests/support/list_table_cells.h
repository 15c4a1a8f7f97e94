#pragma once
// The check a list's column table passes for each shape of its rows: every
// column gives the row a cell, in order, under its own measured heading,
// and the cell shows something (a text, a chip or a hint).

#include "ui/kit/list_table_columns.h"

#include <gtest/gtest.h>

#include <string>

namespace nurv::testing {

template <typename Row>
void expectEveryColumnGivesACell(ListTable<Row>& table, const Row& row, const std::string& shape) {
    const std::vector<ListTableColumn<Row>>& columns = table.columns();
    const std::vector<WindowsTableColumn> headings = table.headings();
    const std::vector<DataListCell> cells = table.cells(row);
    ASSERT_EQ(headings.size(), columns.size()) << shape;
    ASSERT_EQ(cells.size(), columns.size()) << shape;
    for (std::size_t i = 0; i < columns.size(); ++i) {
        const std::string where = shape + ", column " + columns[i].key.toStdString();
        EXPECT_EQ(headings[i].sortKey.value_or(QString()), columns[i].key) << where;
        EXPECT_EQ(headings[i].title, columns[i].heading) << where;
        EXPECT_GT(headings[i].minimumWidth, 0) << where;
        EXPECT_EQ(cells[i].flex, headings[i].flex) << where;
        EXPECT_EQ(cells[i].minimumWidth, headings[i].minimumWidth) << where;
        EXPECT_EQ(cells[i].alignment, headings[i].alignment) << where;
        EXPECT_EQ(cells[i].givesWay, headings[i].givesWay) << where;
        EXPECT_EQ(cells[i].maxLines, columns[i].maxLines) << where;
        const CellContent& content = cells[i].content;
        EXPECT_TRUE(!content.text.isEmpty() || content.chip.has_value() || !cells[i].hoverText.isEmpty()) << where;
    }
}

}  // namespace nurv::testing
