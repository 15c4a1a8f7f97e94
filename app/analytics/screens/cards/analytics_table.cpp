/*
 * Builds a read-only table that stands at its full height inside a page, and a section that folds
 * its content away. analyticsTable cuts long cells with elideToLines, then sizes columns, rows and
 * finally the table through fitTableHeight; each step depends on the one before. ExpandableSection
 * keeps one open flag, and both its constructor and header click go through setOpen, so icon and
 * content change together.
 */
#include "analytics/screens/cards/analytics_table.h"

#include "analytics/screens/cards/analytics_cards.h"
#include "ui/controls/app_icons.h"
#include "ui/theme/app_colors.h"

#include <QFontMetrics>
#include <QHeaderView>
#include <QLabel>
#include <QScrollBar>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace nurv {

// Finds the longest prefix that fits with its ellipsis by halving the range, taking it that a
// longer prefix is no lower than a shorter one. If 6 of 10 characters fit, it tries 5 (fits), 8
// (no), 6 (fits), 7 (no) and returns 6 characters, trimmed, plus "…". When not even one fits, the
// ellipsis stands alone.
QString elideToLines(const QString& text, const QFont& font, int width, int lines) {
    const QFontMetrics metrics(font);
    const int w = std::max(1, width);
    const int limit = metrics.lineSpacing() * lines + 1;
    const auto height = [&](const QString& t) {
        return metrics.boundingRect(QRect(0, 0, w, 100000), Qt::TextWordWrap, t).height();
    };
    if (height(text) <= limit) return text;
    int low = 0;
    int high = static_cast<int>(text.size());
    while (low < high) {
        // Rounds up so that low = mid moves forward: with low 3 and high 4, rounding down would
        // try 3 for ever.
        const int mid = (low + high + 1) / 2;
        if (height(text.left(mid).trimmed() + QStringLiteral("…")) <= limit) {
            low = mid;
        } else {
            high = mid - 1;
        }
    }
    return text.left(low).trimmed() + QStringLiteral("…");
}

QTableWidget* analyticsTable(const QString& objectName, const std::vector<AnalyticsTableColumn>& columns,
                             const std::vector<QStringList>& rows) {
    const AppColors& c = currentAppColors();
    auto* table = new QTableWidget(static_cast<int>(rows.size()), static_cast<int>(columns.size()));
    table->setObjectName(objectName);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->setSelectionBehavior(QAbstractItemView::SelectItems);
    // No vertical scroll bar is needed, as fitTableHeight makes room for every row.
    table->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    table->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    table->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    table->verticalHeader()->hide();
    table->setWordWrap(true);
    table->setShowGrid(false);
    table->setStyleSheet(
        QStringLiteral(
            "QTableWidget { background: %1; color: %2; border: 1px solid %3; "
            "border-radius: 8px; } QHeaderView { background: %4; } QHeaderView::section { background: %4; color: %2; "
            "border: none; padding: 6px; font-weight: 700; }")
            .arg(c.surface.name(), c.text.name(), c.border.name(), c.surfaceMuted.name()));
    QStringList titles;
    for (const AnalyticsTableColumn& column : columns) titles << column.title;
    // Creates the header items that the loop below aligns, so it has to come first.
    table->setHorizontalHeaderLabels(titles);
    for (int col = 0; col < static_cast<int>(columns.size()); ++col) {
        const AnalyticsTableColumn& column = columns[static_cast<std::size_t>(col)];
        if (QTableWidgetItem* head = table->horizontalHeaderItem(col)) {
            head->setTextAlignment(column.numeric ? Qt::AlignRight | Qt::AlignVCenter
                                                  : Qt::AlignLeft | Qt::AlignVCenter);
        }
    }
    for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
        const QStringList& cells = rows[static_cast<std::size_t>(r)];
        // A row shorter than the columns leaves its last cells without an item, so reading them
        // back gives null. Cells beyond the last column are ignored.
        for (int col = 0; col < static_cast<int>(columns.size()) && col < cells.size(); ++col) {
            const AnalyticsTableColumn& column = columns[static_cast<std::size_t>(col)];
            QString text = cells[col];
            // Measures 12 pixels short of the column: a width of 180 wraps the text at 168.
            // Columns without a set width keep the whole text and are sized to it later.
            if (column.width > 0) text = elideToLines(text, table->font(), column.width - 12, column.maxLines);
            auto* item = new QTableWidgetItem(text);
            item->setToolTip(cells[col]);
            // The uncut text stays with the item for the tooltip and for code that reads the cell,
            // as the display text may end in an ellipsis.
            item->setData(Qt::UserRole, cells[col]);
            item->setTextAlignment(column.numeric ? Qt::AlignRight | Qt::AlignVCenter
                                                  : Qt::AlignLeft | Qt::AlignVCenter);
            table->setItem(r, col, item);
        }
    }
    // Measured in the sheet's bold headings; a few pixels more part the
    // columns (the headings' padding holds them apart already).
    table->ensurePolished();
    table->resizeColumnsToContents();
    for (int col = 0; col < static_cast<int>(columns.size()); ++col) {
        const int width = columns[static_cast<std::size_t>(col)].width;
        if (width > 0)
            table->setColumnWidth(col, width);
        else
            table->setColumnWidth(col, table->columnWidth(col) + 4);
    }
    // Row heights come from text wrapped at the final column widths, so this follows the widths
    // and precedes the height sum.
    table->resizeRowsToContents();
    fitTableHeight(table);
    return table;
}

// Fixes the height to the current rows, so it has to be called again after rows are added or
// resized. A header of 30, a frame of 1, three rows of 32 and a scroll bar of 14 give 30 + 2 + 96
// + 14 = 142.
void fitTableHeight(QTableWidget* table) {
    int height = table->horizontalHeader()->height() + 2 * table->frameWidth();
    for (int r = 0; r < table->rowCount(); ++r) height += table->rowHeight(r);
    // Reserved even while the bar is hidden, so that it does not cover the last row when it
    // appears.
    height += table->horizontalScrollBar()->sizeHint().height();
    table->setFixedHeight(height);
}

ExpandableSection::ExpandableSection(const QString& objectName, const QString& title, const QString& subtitle,
                                     QWidget* content, bool open, QWidget* parent)
    : QFrame(parent), header_(new QToolButton(this)), content_(content), title_(title), open_(open) {
    setObjectName(objectName);
    const AppColors& c = currentAppColors();
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 4, 0, 4);
    column->setSpacing(6);
    header_->setObjectName(objectName + QStringLiteral("_header"));
    header_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    header_->setAutoRaise(true);
    header_->setCursor(Qt::PointingHandCursor);
    header_->setStyleSheet(QStringLiteral("QToolButton { color: %1; font-weight: 800; font-size: 14px; "
                                          "text-align: left; border: none; padding: 2px 0; }")
                               .arg(c.text.name()));
    column->addWidget(header_);
    QLabel* sub = analyticsLabel(subtitle, c.textMuted, 12);
    sub->setObjectName(objectName + QStringLiteral("_subtitle"));
    column->addWidget(sub);
    // Content may be null. Adding it makes it a child of the section before setOpen shows it;
    // shown without a parent, it would open as a window of its own.
    if (content_) column->addWidget(content_);
    connect(header_, &QToolButton::clicked, this, [this] { setOpen(!open_); });
    setOpen(open);
}

// Can be called repeatedly with the same value. Only the content is hidden, while header and
// subtitle stay visible. The icon is tinted with the palette colour current at the call.
void ExpandableSection::setOpen(bool open) {
    open_ = open;
    header_->setText(title_);
    header_->setIcon(tintedIcon(open ? appChevronDownIcon() : appChevronRightIcon(), currentAppColors().text, 16));
    header_->setIconSize(QSize(16, 16));
    if (content_) content_->setVisible(open);
}

}  // namespace nurv
