#pragma once
// The rows of list screens as plain values: a screen builds them on every
// rebuild and hands them to `DataListModel`; the delegate paints them. A
// row with cells is a table row, without cells a list row.

#include "ui/kit/row_context_action.h"
#include "ui/kit/row_value_chip.h"
#include "ui/theme/app_colors.h"

#include <QColor>
#include <QIcon>
#include <QMargins>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace nurv {

// What a cell shows: a text, or a title with a muted subtitle under it
// (`CellTitleSubtitle`), or a chip.
struct CellContent {
    QString text;
    std::optional<QString> subtitle;  // set: the title/subtitle form
    std::optional<QColor> color;      // title or text colour; `text` when none
    std::optional<RowValueChip> chip;
    std::optional<QColor> subtitleColor;  // the muted text colour when none
};

// The usual first column: the title ("-" when empty, bold) over an optional
// subtitle (left out when empty).
CellContent cellTitleSubtitle(const QString& title, const QString& subtitle = {},
                              std::optional<QColor> titleColor = std::nullopt);

struct DataListCell {
    CellContent content;
    int flex = 1;
    Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter;
    QString hoverText;  // empty: none
    // Lines a long text (the title, and the subtitle under a one-line title)
    // takes before it is cut with an ellipsis, as far as the row's height
    // holds them.
    int maxLines = 1;
    // The narrowest the column goes, in pixels (0: no bound); a table whose
    // columns' minimums the row cannot hold scrolls sideways.
    int minimumWidth = 0;
    // Shown only where the row holds every column's minimum; narrower, the
    // column takes no room (`tableColumnPixelWidths`).
    bool givesWay = false;
};

struct DataListRow {
    QString key;
    bool selected = false;
    bool enabled = true;
    QMargins extraInsets;
    bool dense = false;
    std::optional<double> height;
    std::optional<QColor> background;
    std::optional<QColor> selectedBackground;
    std::optional<QColor> accent;
    QIcon leading;
    QString title;
    QString subtitle;
    std::vector<DataListCell> cells;
    QString tableKey;
    std::optional<RowValueChip> trailing;
    // The theme its colours and icon were given in: a row built before a
    // switch of the theme is drawn in the new one's counterparts.
    bool builtDark = currentAppColors().isDark;
    std::function<void()> onTap;
    std::function<void()> onDoubleTap;
    std::vector<RowContextAction> contextActions;
    std::function<void(const QString&)> onContextAction;

    bool tableMode() const { return !cells.empty(); }
};

inline constexpr int kTableLeadingBox = 54;
inline constexpr int kListLeadingBox = 30;
inline constexpr int kRowActionsBox = 56;
inline constexpr int kRowAccentBar = 5;

struct RowHeightLimits {
    double minimum = 0;
    double maximum = 0;
};

// Dense rows 30..46 px, others 40..64 px, or the explicit maximum; both grow
// by 8 px in the standard (not compact) density unless the height is given.
RowHeightLimits rowHeightLimits(const DataListRow& row, bool standardDensity);

// "windows_table_data_cell_" + table key + "_" + index.
QString dataListCellKey(const QString& tableKey, int index);

}  // namespace nurv
