/*
 * Builds the usual title cell, the height limits of a row and the key of a cell from plain values.
 */
#include "ui/kit/data_list_row.h"

namespace nurv {

CellContent cellTitleSubtitle(const QString& title, const QString& subtitle, std::optional<QColor> titleColor) {
    CellContent content;
    content.text = title.isEmpty() ? QStringLiteral("-") : title;
    content.subtitle = subtitle;
    content.color = titleColor;
    return content;
}

RowHeightLimits rowHeightLimits(const DataListRow& row, bool standardDensity) {
    RowHeightLimits limits;
    limits.minimum = row.dense ? 30 : 40;
    // An explicit height replaces only the maximum and returns before the density growth. Without
    // one, a dense row in standard density gets 38..54.
    if (row.height) {
        limits.maximum = *row.height;
        return limits;
    }
    limits.maximum = row.dense ? 46 : 64;
    if (standardDensity) {
        limits.minimum += 8;
        limits.maximum += 8;
    }
    return limits;
}

QString dataListCellKey(const QString& tableKey, int index) {
    return QStringLiteral("windows_table_data_cell_") + tableKey + QStringLiteral("_") + QString::number(index);
}

}  // namespace nurv
