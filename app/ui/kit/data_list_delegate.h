#pragma once
// Paints a `DataListRow` of a `DataListModel`: leading box, table cells by
// their flexes or the list title, subtitle and trailing chip, the actions
// button, the accent bar and the divider. A cut text shows whole as the
// cell's hover hint when the cell has none of its own.

#include "ui/kit/data_list_row.h"

#include <QStyledItemDelegate>

#include <memory>
#include <vector>

namespace nurv {

// The shares of a table row's columns: the widths a person gave its table's
// columns in the layout scope around `view` (none stored: its cells' flexes).
std::vector<int> dataListColumnShares(const DataListRow& row, const QWidget* view);
// The cell rectangles of a table row inside `rowRect`: the columns' shares
// (see above) and their minimum widths.
std::vector<QRect> dataListCellRects(const DataListRow& row, const QRect& rowRect, const QWidget* view = nullptr);
// The narrowest a table row shows its cells at their minimum widths (its
// leading and actions boxes and insets included); 0 for a list row.
int dataListRowMinimumWidth(const DataListRow& row);
// The width a cell needs to show the content whole on one line, padding
// included (a chip as it is drawn).
int dataListCellWidth(const CellContent& content, const QFont& base);
// The row with the colours and icon of the theme it was built in turned into
// their counterparts in the active theme (drawn so after a switch).
DataListRow rowInActiveTheme(const DataListRow& row);
// The height the delegate gives the row: its maximum, plus its extra insets.
int dataListRowHeight(const DataListRow& row, bool standardDensity);
// The actions box of a row with context actions, else an empty rectangle.
QRect dataListActionsRect(const DataListRow& row, const QRect& rowRect);
// The text broken at word boundaries into at most `maxLines` lines of the
// width, the last one cut with an ellipsis when the text goes on, and a word
// wider than the width cut with one too (a delegate's one elision).
QStringList wrapCellText(const QString& text, const QFont& font, int width, int maxLines);

// A figure of a row's cell (or of a list row's text: a word with a digit, a
// date, a time, an amount, a phone number) that its box cannot hold, so that
// it shows in part (a cut name shows whole in the hover hint; a figure must
// read whole where it stands): its cell (-1 for a list row's text), the
// word, the width it needs and the box's.
struct DataListCutWord {
    int cell = -1;
    QString word;
    int needed = 0;
    int room = 0;
};
std::vector<DataListCutWord> dataListCutWords(const DataListRow& row, const QRect& rowRect, const QFont& base,
                                              const QWidget* view = nullptr);
// The titles of a table row's cells that their lines cut and that no hover
// hint shows whole (a payment's method, a plain word): each cell's text whole.
std::vector<DataListCutWord> dataListCutTexts(const DataListRow& row, const QRect& rowRect, const QFont& base,
                                              const QWidget* view = nullptr);

class DataListDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit DataListDelegate(QObject* parent = nullptr);

    void setStandardDensity(bool standard) { standardDensity_ = standard; }
    bool standardDensity() const { return standardDensity_; }
    void setHoveredRow(int row) { hoveredRow_ = row; }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

    // The cells' texts broken into lines and cut so far: each text is laid
    // out once for its box and font, and a paint again draws those lines.
    int cellsLaidOut() const;

    struct CellLinesCache;

private:
    bool standardDensity_ = false;
    int hoveredRow_ = -1;
    std::shared_ptr<CellLinesCache> lines_;
};

}  // namespace nurv
