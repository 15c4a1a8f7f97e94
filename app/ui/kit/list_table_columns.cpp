/*
 * Works out a column's minimum width and builds a cell with its colour role resolved.
 */
#include "ui/kit/list_table_columns.h"

#include <algorithm>

namespace nurv {

int listColumnMinimumWidth(const WindowsTableColumn& heading, ListHeadingRule rule,
                           const std::function<int(const QFont&)>& contentWidth) {
    const int headingWidth = rule == ListHeadingRule::twoLines
                                 ? windowsTableNarrowHeadingWidth(heading)
                                 : windowsTableHeadingWidth(heading, heading.sortKey.has_value());
    // Without a content measure the heading decides: heading 60 and content 85 give 85, heading
    // alone 60.
    return std::max(headingWidth, contentWidth ? contentWidth(QFont()) : 0);
}

DataListCell listTableCell(const WindowsTableColumn& heading, CellContent content, std::optional<AppColorRole> colour,
                           CellColourPart part, QString hint, int maxLines) {
    if (colour) {
        // The role is a pointer to a member, read from the colour set active now; the cell keeps
        // the resulting colour.
        const QColor tint = currentAppColors().*(*colour);
        (part == CellColourPart::subtitle ? content.subtitleColor : content.color) = tint;
    }
    return tableColumnCell(heading, std::move(content), std::move(hint), maxLines);
}

}  // namespace nurv
