// The list table's filler: a column's colour role is read in the active
// colour set and tints the line it names, a column without a hint gives
// none, and the headings' minimums follow each column's heading rule and
// content, measured anew when what they are measured by changes.

#include "ui/kit/list_table_columns.h"
#include "ui/kit/windows_table_columns.h"
#include "ui/theme/app_colors.h"

#include <gtest/gtest.h>

#include <vector>

namespace nurv {
namespace {

struct FakeRow {
    QString name;
    bool late = false;
};

using FakeColumn = ListTableColumn<FakeRow>;

// The colour callback yields a pointer to a member of AppColors, not a colour, so the same column
// can be read in whichever set is active. colourPart keeps its default, which tints the title.
FakeColumn nameColumn() {
    FakeColumn column;
    column.key = QStringLiteral("name");
    column.heading = QStringLiteral("Имя");
    column.share = 3;
    column.content = [](const FakeRow& row) { return cellTitleSubtitle(row.name, QStringLiteral("строка")); };
    // The return type is spelled out because the two returns have different types, and a lambda
    // cannot deduce one from both.
    column.colour = [](const FakeRow& row) -> std::optional<AppColorRole> {
        if (row.late) return &AppColors::danger;
        return std::nullopt;
    };
    return column;
}

// Gives the warning role for every row, late or not; part picks the title or the subtitle. An
// empty hint means no hover text.
FakeColumn noteColumn(CellColourPart part) {
    FakeColumn column;
    column.key = QStringLiteral("note");
    column.heading = QStringLiteral("Примечание");
    column.share = 1;
    column.alignment = Qt::AlignRight | Qt::AlignVCenter;
    column.maxLines = 2;
    column.content = [](const FakeRow& row) { return cellTitleSubtitle(row.name, QStringLiteral("заметка")); };
    column.hint = [](const FakeRow& row) { return row.late ? QStringLiteral("Опоздание") : QString(); };
    column.colour = [](const FakeRow&) -> std::optional<AppColorRole> { return &AppColors::warning; };
    column.colourPart = part;
    return column;
}

TEST(ListTableColumns, AColourRoleTintsItsLineInTheActiveSet) {
    for (const bool dark : {false, true}) {
        setAppDarkMode(dark);
        const AppColors& colors = currentAppColors();
        // The second argument returns a text standing for what the headings are measured by. It
        // can be constant here, as this test reads cells only.
        ListTable<FakeRow> table({nameColumn(), noteColumn(CellColourPart::subtitle)}, [] { return QString(); });
        const std::vector<DataListCell> late = table.cells(FakeRow{QStringLiteral("Анна"), true});
        ASSERT_EQ(late.size(), 2u);
        EXPECT_EQ(late[0].content.text, QStringLiteral("Анна"));
        EXPECT_EQ(late[0].content.color, colors.danger) << dark;
        EXPECT_EQ(late[0].content.subtitleColor, std::nullopt) << dark;
        EXPECT_EQ(late[1].content.subtitleColor, colors.warning) << dark;
        EXPECT_EQ(late[1].content.color, std::nullopt) << dark;
        EXPECT_EQ(late[0].hoverText, QString());
        EXPECT_EQ(late[1].hoverText, QStringLiteral("Опоздание"));
        const std::vector<DataListCell> onTime = table.cells(FakeRow{QStringLiteral("Олег"), false});
        EXPECT_EQ(onTime[0].content.color, std::nullopt) << dark;
        EXPECT_EQ(onTime[1].hoverText, QString());
    }
    // The dark set is application-wide and would carry over into the tests after this one.
    setAppDarkMode(false);
    ListTable<FakeRow> title({noteColumn(CellColourPart::title)}, [] { return QString(); });
    const std::vector<DataListCell> cells = title.cells(FakeRow{QStringLiteral("Анна"), false});
    EXPECT_EQ(cells.at(0).content.color, currentAppColors().warning);
    EXPECT_EQ(cells.at(0).content.subtitleColor, std::nullopt);
}

TEST(ListTableColumns, HeadingsTakeTheSharesAndTheWiderOfHeadingAndContent) {
    int content = 0;
    QString inputs = QStringLiteral("first");
    FakeColumn wide = nameColumn();
    // Reads content when called, so the test can change the width later without building the table
    // again.
    wide.contentWidth = [&](const QFont&) { return content; };
    FakeColumn twoLines = noteColumn(CellColourPart::title);
    twoLines.headingRule = ListHeadingRule::twoLines;
    ListTable<FakeRow> table({wide, twoLines}, [&] { return inputs; });

    const std::vector<WindowsTableColumn> headings = table.headings();
    ASSERT_EQ(headings.size(), 2u);
    EXPECT_EQ(headings[0].flex, defaultColumnWidths({3, 1})[0]);
    EXPECT_EQ(headings[1].flex, defaultColumnWidths({3, 1})[1]);
    // content is still 0, so the heading's own width is the wider of the two and decides.
    EXPECT_EQ(headings[0].minimumWidth, windowsTableHeadingWidth(headings[0], true));
    EXPECT_EQ(headings[1].minimumWidth, windowsTableNarrowHeadingWidth(headings[1]));
    // Gives the check above its meaning: if both widths were equal, it could not tell which
    // heading rule was used.
    EXPECT_LT(headings[1].minimumWidth, windowsTableHeadingWidth(headings[1], true));
    EXPECT_EQ(headings[1].alignment, Qt::AlignRight | Qt::AlignVCenter);

    // Measured once for the inputs: a wider content shows only once they
    // change.
    content = headings[0].minimumWidth + 40;
    // content is now 40 px above the heading's width and would win if measured, but inputs still
    // reads "first", so the kept minimum is returned.
    EXPECT_EQ(table.headings()[0].minimumWidth, headings[0].minimumWidth);
    inputs = QStringLiteral("second");
    // The changed text alone triggers the new measuring; the table is the same object with the
    // same columns.
    EXPECT_EQ(table.headings()[0].minimumWidth, content);
    const std::vector<DataListCell> cells = table.cells(FakeRow{QStringLiteral("Анна"), false});
    // A cell takes the minimum last measured for its heading, so the two agree.
    EXPECT_EQ(cells.at(0).minimumWidth, content);
    EXPECT_EQ(cells.at(1).maxLines, 2);
    EXPECT_EQ(cells.at(1).alignment, Qt::AlignRight | Qt::AlignVCenter);
}

}  // namespace
}  // namespace nurv
