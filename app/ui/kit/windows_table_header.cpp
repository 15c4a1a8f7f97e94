/*
 * Builds the heading row of a data table: a leading box, a band of heading cells and an optional
 * box over the row actions. The header takes shares from the layout scope, or the plain flexes
 * without one; the band turns them into pixels, and each cell fits its title and sort arrow into
 * what it gets. Dragging a strip or pressing reset writes to the scope, then refresh reads the
 * widths back. The text measuring behind the cells' layout also yields the minimum widths of the
 * columns.
 */
#include "ui/kit/windows_table_header.h"

#include "ui/controls/app_buttons.h"
#include "ui/controls/app_icons.h"
#include "ui/controls/drawn_icon_label.h"
#include "ui/controls/elided_text.h"
#include "ui/kit/data_list_row.h"
#include "ui/kit/resize_strip.h"
#include "ui/kit/windows_table_columns.h"
#include "ui/theme/app_colors.h"

#include <QCursor>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QToolButton>

#include <algorithm>

namespace nurv {

namespace {

Qt::Alignment horizontalOf(Qt::Alignment alignment) {
    // Anything neither right nor centred, including a purely vertical alignment, counts as left,
    // so callers compare against just three values.
    if (alignment & Qt::AlignRight) return Qt::AlignRight;
    if (alignment & Qt::AlignHCenter) return Qt::AlignHCenter;
    return Qt::AlignLeft;
}

// The cells' titles and sort arrows styled by one sheet on the header: Qt
// parses and matches each widget's own sheet apart, two a sortable column.
QString windowsTableHeaderSheet(const AppColors& c) {
    // The rule with the sorted property is the more specific one, so it wins for the sorted
    // column.
    return QStringLiteral(
               "QLabel#windows_table_header_title { color: %1; }"
               "QLabel#windows_table_header_title[sorted=\"true\"] { color: %2; }")
               .arg(c.text.name(), c.primaryStrong.name()) +
           drawnIconLabelSheet(QStringLiteral("windows_table_sort_icon"));
}

constexpr int kHeadingMargin = 6;
constexpr int kHeadingSpacing = 4;
constexpr int kHeadingPixels = 13;
constexpr int kArrowPixels = 14;

QFont headingFont(bool sorted) {
    QFont font;
    font.setPixelSize(kHeadingPixels);
    font.setWeight(sorted ? QFont::ExtraBold : QFont::DemiBold);
    return font;
}

}  // namespace

// The header's cells side by side at the widths the rows' cells take: the
// columns' shares of the band and their minimum widths.
class CellsBand : public QWidget {
public:
    void place(std::vector<QWidget*> cells, std::vector<int> shares, std::vector<int> minimums,
               std::vector<bool> givesWay) {
        cells_ = std::move(cells);
        shares_ = std::move(shares);
        minimums_ = std::move(minimums);
        givesWay_ = std::move(givesWay);
        // The parent layout has to learn of the new minimum, but a resize event follows only if
        // the band's size really changes, so the cells are also placed at once.
        updateGeometry();
        placeCells();
    }
    const std::vector<int>& shares() const { return shares_; }
    void setShares(std::vector<int> shares) {
        shares_ = std::move(shares);
        placeCells();
    }
    // Columns that give way are left out, so the band can shrink far enough for them to vanish
    // before the table has to scroll sideways.
    QSize minimumSizeHint() const override { return {tableColumnsMinimumWidth(minimums_, givesWay_), 0}; }
    QSize sizeHint() const override { return minimumSizeHint(); }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        placeCells();
    }

private:
    void placeCells() {
        const std::vector<int> widths = tableColumnPixelWidths(shares_, minimums_, width(), givesWay_);
        int x = 0;
        for (std::size_t i = 0; i < cells_.size() && i < widths.size(); ++i) {
            cells_[i]->setGeometry(x, 0, widths[i], height());
            // A column that gave way shows nothing.
            cells_[i]->setVisible(widths[i] > 0);
            x += widths[i];
        }
    }

    std::vector<QWidget*> cells_;
    std::vector<int> shares_;
    std::vector<int> minimums_;
    std::vector<bool> givesWay_;
};

namespace {

constexpr int kArrowRoom = kHeadingSpacing + kArrowPixels;

// The pieces a heading breaks into lines at: its words, a slash kept with
// the word before it (a line never starts with one, so «Точка /» is one).
QStringList headingPieces(const QString& title) {
    // «Точка / Склад» gives the pieces «Точка /» and «Склад»; repeated spaces leave no empty
    // pieces, and a slash at the very start stays a piece of its own.
    QStringList pieces;
    for (const QString& part : title.split(u' ', Qt::SkipEmptyParts)) {
        if (part == QStringLiteral("/") && !pieces.isEmpty())
            pieces.back() += QStringLiteral(" /");
        else
            pieces.push_back(part);
    }
    return pieces;
}

// A heading's text width as placed: the regular face's advance, with room
// for the sorted heading's heavier face and the label's own rounding.
int headingTextWidth(const QFontMetrics& metrics, const QString& text) {
    // Five percent and 2 pixels are added: an advance of 100 counts as 107.
    return metrics.horizontalAdvance(text) * 21 / 20 + 2;
}

// The widths of the lines the pieces fill at `room`, each line taking the
// pieces that fit; empty when a piece alone is wider.
std::vector<int> headingLineWidths(const QFontMetrics& metrics, const QStringList& pieces, int room) {
    std::vector<int> lines;
    QString line;
    for (const QString& piece : pieces) {
        // No line could hold this piece whole, so the entire attempt fails; callers read the empty
        // result as a title that does not fit.
        if (headingTextWidth(metrics, piece) > room) return {};
        const QString longer = line.isEmpty() ? piece : line + u' ' + piece;
        if (!line.isEmpty() && headingTextWidth(metrics, longer) > room) {
            lines.push_back(headingTextWidth(metrics, line));
            line = piece;
        } else {
            line = longer;
        }
    }
    if (!line.isEmpty()) lines.push_back(headingTextWidth(metrics, line));
    return lines;
}

// Where a sortable heading's arrow goes in `room`: beside the title's two
// lines at most; else, in a narrower column, under a one-line title or after
// a left-aligned title's second line; else beside a title cut to the rest.
enum class ArrowPlace { beside, underTitle, afterLastLine, besideCut };
struct HeadingLayout {
    ArrowPlace place = ArrowPlace::besideCut;
    std::vector<int> lines;
};
HeadingLayout headingLayout(const QFontMetrics& metrics, const QStringList& pieces, int room, bool leftAligned) {
    // The arrow's 18 pixels (4 of spacing and 14 of icon) are kept free beside every line here, so
    // the title may wrap sooner than it would alone.
    if (std::vector<int> lines = headingLineWidths(metrics, pieces, room - kArrowRoom);
        !lines.empty() && lines.size() <= 2)
        return {ArrowPlace::beside, std::move(lines)};
    // The second try gives the title the full room. A single word of 70 in a room of 80 fails
    // beside the arrow, where 62 are left, but fits alone, so the arrow goes under it.
    // Left-aligned lines of 80 and 50 in the same room take the arrow after the second, as 50 + 18
    // is within 80.
    std::vector<int> lines = headingLineWidths(metrics, pieces, room);
    if (lines.size() == 1) return {ArrowPlace::underTitle, std::move(lines)};
    if (leftAligned && lines.size() == 2 && lines.back() + kArrowRoom <= room)
        return {ArrowPlace::afterLastLine, std::move(lines)};
    return {ArrowPlace::besideCut, {}};
}

}  // namespace

int windowsTableHeadingWidth(const WindowsTableColumn& column, bool sortable) {
    const QFontMetrics metrics(headingFont(false));
    int word = 0;
    for (const QString& piece : headingPieces(column.title)) word = std::max(word, headingTextWidth(metrics, piece));
    // A widest word of 60 in a sortable column gives 60 + 18 + 12 = 90. Only single words count,
    // so a long title may still need more than two lines at this width.
    return word + (sortable ? kArrowRoom : 0) + 2 * kHeadingMargin;
}

int windowsTableNarrowHeadingWidth(const WindowsTableColumn& column) {
    const QFontMetrics metrics(headingFont(false));
    const QStringList pieces = headingPieces(column.title);
    int word = 0;
    for (const QString& piece : pieces) word = std::max(word, headingTextWidth(metrics, piece));
    if (!column.sortKey) return word + 2 * kHeadingMargin;
    // The narrowest room in which the title and its arrow take two lines at
    // most, no word cut.
    const bool left = horizontalOf(column.alignment) == Qt::AlignLeft;
    // The search starts at the widest word, as any smaller room would cut it, and grows by a pixel
    // until the arrow finds a place. It asks the same headingLayout with the same face as
    // placeTitle, so a cell of the resulting width gets the same answer. A lone word of 60 stops
    // at once with the arrow beneath: 60 + 12 = 72.
    int room = std::max(word, kArrowPixels);
    while (headingLayout(metrics, pieces, room, left).place == ArrowPlace::besideCut) ++room;
    return room + 2 * kHeadingMargin;
}

DataListCell tableColumnCell(const WindowsTableColumn& column, CellContent content, QString hoverText, int maxLines) {
    // The sizing fields are copied along with the content, so a row's cell carries the same flex,
    // minimum and giving way as its heading.
    DataListCell cell;
    cell.content = std::move(content);
    cell.flex = column.flex;
    cell.alignment = column.alignment;
    cell.hoverText = std::move(hoverText);
    cell.maxLines = maxLines;
    cell.minimumWidth = column.minimumWidth;
    cell.givesWay = column.givesWay;
    return cell;
}

MeasuredTableColumns::MeasuredTableColumns(Build build, Minimums minimums)
    : build_(std::move(build)), minimums_(std::move(minimums)) {}

const std::vector<WindowsTableColumn>& MeasuredTableColumns::columns(const QString& inputs) {
    // The font is part of the key because the minimums may rest on measured text. Whatever else
    // the build or the minimums depend on must be in inputs, or old columns are returned. The
    // returned reference shows new contents after a call with another key.
    const QString key = QFont().key() + u'|' + inputs;
    if (!columns_.empty() && key == measuredFor_) return columns_;
    std::vector<WindowsTableColumn> columns = build_();
    std::vector<int> flexes;
    for (const WindowsTableColumn& column : columns) flexes.push_back(column.flex);
    const std::vector<int> widths = defaultColumnWidths(flexes);
    const std::vector<int> minimums = minimums_(columns);
    for (std::size_t i = 0; i < columns.size(); ++i) {
        // The flexes are replaced by default widths: 1 and 3 become 2500 and 7500. A header given
        // these columns without an explicit key therefore derives its storage key from the new
        // numbers, "table_2500_7500".
        columns[i].flex = widths[i];
        columns[i].minimumWidth = i < minimums.size() ? minimums[i] : 0;
    }
    measuredFor_ = key;
    columns_ = std::move(columns);
    return columns_;
}

WindowsTableHeaderCell::WindowsTableHeaderCell(const WindowsTableColumn& column,
                                               const WindowsTableHeaderOptions& header, QWidget* parent)
    : QWidget(parent) {
    const AppColors& c = currentAppColors();
    sorted_ = column.sortKey && header.sortKey && *column.sortKey == *header.sortKey;
    // Without a handler even a column with a sort key gets no arrow, tooltip or hand cursor,
    // though it can still be drawn as the sorted one.
    sortable_ = column.sortKey.has_value() && static_cast<bool>(header.onSort);
    sortKey_ = column.sortKey.value_or(QString());
    onSort_ = header.onSort;
    horizontal_ = horizontalOf(column.alignment);
    pieces_ = headingPieces(column.title);
    // Two lines at most; a word wider than the column is cut with an
    // ellipsis (the whole title in its tooltip), never broken in two.
    title_ = new ElidedWordsLabel(column.title, this);
    title_->setObjectName(QStringLiteral("windows_table_header_title"));
    title_->setAlignment(horizontal_ | Qt::AlignVCenter);
    QFont font = title_->font();
    font.setPixelSize(kHeadingPixels);
    font.setWeight(sorted_ ? QFont::ExtraBold : QFont::DemiBold);
    title_->setFont(font);
    // Coloured by the header's one sheet (`windowsTableHeaderSheet`).
    title_->setProperty("sorted", sorted_);
    if (sortable_) {
        const QIcon drawn = sorted_ ? (header.ascending ? appArrowUpIcon() : appArrowDownIcon()) : appArrowUpDownIcon();
        arrow_ = unsheetedDrawnIconLabel(drawn, sorted_ ? c.primaryStrong : c.textMuted, kArrowPixels, this,
                                         QStringLiteral("windows_table_sort_icon"));
        arrow_->setFixedSize(kArrowPixels, kArrowPixels);
        // The tooltip tells what a click will do, while the arrow shows the present order, so the
        // two are opposite on the sorted column.
        setToolTip(sorted_ ? (header.ascending ? QStringLiteral("Сортировать по убыванию")
                                               : QStringLiteral("Сортировать по возрастанию"))
                           : QStringLiteral("Сортировать"));
        setCursor(Qt::PointingHandCursor);
    }
    placeTitle();
}

// The title and its arrow as one block inside the margins, placed by the
// column's alignment and centred in the height.
void WindowsTableHeaderCell::placeTitle() {
    // A column that gave way is 0 wide, which would make the room negative without the lower
    // bound.
    const int room = std::max(0, width() - 2 * kHeadingMargin);
    const int lineHeight = title_->fontMetrics().lineSpacing();
    // Gives the left edge of a block of the given width. A block of 50 in a room of 88 starts at 6
    // when left-aligned, 25 when centred and 44 when right-aligned.
    const auto blockX = [&](int block) {
        if (horizontal_ == Qt::AlignRight) return kHeadingMargin + room - block;
        if (horizontal_ == Qt::AlignHCenter) return kHeadingMargin + (room - block) / 2;
        return kHeadingMargin;
    };
    if (arrow_ == nullptr) {
        title_->setGeometry(kHeadingMargin, 0, room, height());
        return;
    }
    // Measured in the regular face even when this heading is sorted and heavier, so that sorting
    // by a column does not move its arrow to another place; headingTextWidth already allows for
    // the heavier face.
    const HeadingLayout layout =
        headingLayout(QFontMetrics(headingFont(false)), pieces_, room, horizontal_ == Qt::AlignLeft);
    int text = 0;
    for (const int line : layout.lines) text = std::max(text, line);
    text = std::min(text, room);
    const int twoLines = 2 * lineHeight;
    // Both layouts that put the arrow on the second line start from this top: a height of 38 with
    // lines of 16 leaves 3 pixels above. A cell lower than two lines starts at 0.
    const int top = std::max(0, (height() - twoLines) / 2);
    switch (layout.place) {
        case ArrowPlace::underTitle: {
            const int x = blockX(std::max(text, kArrowPixels));
            title_->setGeometry(x, top, text, lineHeight);
            // Under a left-aligned title the arrow starts where the title does; otherwise it ends
            // at the right edge of the block, which is at least as wide as the arrow.
            const int arrowX = horizontal_ == Qt::AlignLeft ? x : x + std::max(text, kArrowPixels) - kArrowPixels;
            arrow_->move(arrowX, top + lineHeight + (lineHeight - kArrowPixels) / 2);
            return;
        }
        case ArrowPlace::afterLastLine:
            title_->setGeometry(kHeadingMargin, top, text, twoLines);
            // The arrow's place comes from the computed second line, not from the label, so it
            // meets the text only when the label breaks its lines where headingLineWidths does.
            arrow_->move(kHeadingMargin + layout.lines.back() + kHeadingSpacing,
                         top + lineHeight + (lineHeight - kArrowPixels) / 2);
            return;
        case ArrowPlace::beside:
        case ArrowPlace::besideCut: {
            // No line widths exist for a cut title, so it takes what the arrow leaves: in a room
            // of 50 the text gets 32, and the arrow begins 36 after the block's left edge and ends
            // at 50.
            if (layout.place == ArrowPlace::besideCut) text = std::max(0, room - kArrowRoom);
            const int x = blockX(text + kArrowRoom);
            title_->setGeometry(x, 0, text, height());
            arrow_->move(x + text + kHeadingSpacing, (height() - kArrowPixels) / 2);
            return;
        }
    }
}

void WindowsTableHeaderCell::mouseReleaseEvent(QMouseEvent* event) {
    // Qt sends the release to the widget that was pressed, so moving off the cell before letting
    // go cancels the sort. The base class is still called after the handler, so a handler that
    // replaces the header must put off its deletion, as TableHeaderFrame::showHeader does.
    if (sortable_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        onSort_(sortKey_);
    QWidget::mouseReleaseEvent(event);
}

void WindowsTableHeaderCell::attachResizeHandle(QWidget* handle) {
    handle_ = handle;
    // The cell becomes the handle's owner, and the handle is deleted with it.
    handle_->setParent(this);
    placeHandle();
}

void WindowsTableHeaderCell::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeTitle();
    placeHandle();
}

void WindowsTableHeaderCell::placeHandle() {
    if (handle_ == nullptr) return;
    // The strip lies inside the cell's right end and is raised above the title and arrow, so that
    // it gets the mouse there first.
    handle_->setGeometry(width() - kTableResizeHandleWidth, 0, kTableResizeHandleWidth, height());
    handle_->raise();
}

WindowsTableHeader::WindowsTableHeader(WindowsTableHeaderOptions options, QWidget* parent)
    : QWidget(parent), options_(std::move(options)) {
    // Fixed at construction, from the flexes given then; stored widths are found again only under
    // this same key.
    storageKey_ = windowsTableStorageKey(options_.tableKey, flexes());
    setStyleSheet(windowsTableHeaderSheet(currentAppColors()));
    setFixedHeight(static_cast<int>(options_.height));
    row_ = new QHBoxLayout(this);
    // The free pixel above and below keeps the cells off the border lines drawn in paintEvent.
    row_->setContentsMargins(0, 1, 0, 1);
    row_->setSpacing(0);
    if (parent != nullptr) buildWindowsTableHeader();
}

std::vector<int> WindowsTableHeader::flexes() const {
    std::vector<int> flexes;
    for (const WindowsTableColumn& column : options_.columns) flexes.push_back(column.flex);
    return flexes;
}

std::vector<int> WindowsTableHeader::shownWidths() const {
    std::vector<int> widths;
    // These are shares, not pixels, and the list stays empty until the cells are built.
    if (band_ != nullptr) widths = band_->shares();
    return widths;
}

void WindowsTableHeader::showEvent(QShowEvent* event) {
    // The scope is found through the parents, which a header built without
    // a parent gets only when it is placed. A header placed again under a
    // scope that edits or stops editing (the frame builds its scope anew
    // around the kept screen) gains or drops its handles.
    const LayoutPanelScope* scope = findLayoutPanelScope(this);
    const bool editing = scope != nullptr && scope->isEditing();
    if (!built_ || editing != builtEditing_) buildWindowsTableHeader();
    QWidget::showEvent(event);
}

void WindowsTableHeader::refresh() {
    // Only the widths change: the handle being dragged stays alive.
    LayoutPanelScope* scope = findLayoutPanelScope(this);
    if (band_ == nullptr) return;
    // Only the ratios matter to the band, so flexes 1 and 3 give the same pixels as widths 2500
    // and 7500.
    const std::vector<int> widths = scope != nullptr ? storedColumnWidths(*scope, storageKey_, flexes()) : flexes();
    std::vector<int> shares;
    for (const int width : widths) shares.push_back(std::max(1, width));
    band_->setShares(std::move(shares));
    // The rows under the header read the same stored widths: drawn anew.
    window()->update();
}

void WindowsTableHeader::setMinimumWidths(const std::vector<int>& minimums) {
    bool changed = false;
    for (std::size_t i = 0; i < options_.columns.size() && i < minimums.size(); ++i) {
        changed = changed || options_.columns[i].minimumWidth != minimums[i];
        options_.columns[i].minimumWidth = minimums[i];
    }
    // Before the band exists, the new minimums wait in options_, where the build picks them up.
    if (!changed || band_ == nullptr) return;
    std::vector<int> bounds;
    std::vector<bool> givesWay;
    for (const WindowsTableColumn& column : options_.columns) {
        bounds.push_back(column.minimumWidth);
        givesWay.push_back(column.givesWay);
    }
    // The present shares are passed back in, so a change of minimums does not undo a dragged
    // width.
    band_->place(cells_, band_->shares(), std::move(bounds), std::move(givesWay));
}

void WindowsTableHeader::buildWindowsTableHeader() {
    built_ = true;
    while (QLayoutItem* item = row_->takeAt(0)) {
        // Deleting the band takes its cells and their handles with it, which is why cells_ and
        // band_ are emptied right after. The deletion is immediate, so the reset button and the
        // strips call refresh instead: a rebuild would destroy the widget whose handler is
        // running.
        delete item->widget();
        delete item;
    }
    cells_.clear();
    band_ = nullptr;

    LayoutPanelScope* scope = findLayoutPanelScope(this);
    const bool editing = scope != nullptr && scope->isEditing();
    builtEditing_ = editing;
    const QString key = QString::fromStdString(storageKey_);
    auto* leading = new QWidget;
    leading->setFixedWidth(kTableLeadingBox);
    auto* leadingRow = new QHBoxLayout(leading);
    leadingRow->setContentsMargins(0, 0, 0, 0);
    if (editing) {
        auto* reset = new QToolButton;
        reset->setObjectName(QStringLiteral("reset_windows_table_columns_") + key);
        reset->setText(QStringLiteral("↺"));
        reset->setAutoRaise(true);
        showGlyphAsDrawnIcon(reset, currentAppColors().textSecondary, 14);
        reset->setToolTip(QStringLiteral("Вернуть ширину столбцов по умолчанию"));
        const int count = static_cast<int>(options_.columns.size());
        connect(reset, &QToolButton::clicked, this, [this, count] {
            // Looked up on each click instead of captured, as the header can be placed under
            // another scope while it lives.
            if (LayoutPanelScope* s = findLayoutPanelScope(this)) {
                resetWindowsTableColumns(*s, storageKey_, count);
                refresh();
            }
        });
        leadingRow->addWidget(reset, 0, Qt::AlignCenter);
    }
    row_->addWidget(leading, 0);

    const std::vector<int> widths = scope != nullptr ? storedColumnWidths(*scope, storageKey_, flexes()) : flexes();
    band_ = new CellsBand;
    std::vector<int> minimums;
    std::vector<bool> givesWay;
    for (std::size_t i = 0; i < options_.columns.size(); ++i) {
        auto* cell = new WindowsTableHeaderCell(options_.columns[i], options_, band_);
        cell->setObjectName(QStringLiteral("windows_table_header_cell_") + key + QStringLiteral("_") +
                            QString::number(i));
        cells_.push_back(cell);
        minimums.push_back(options_.columns[i].minimumWidth);
        givesWay.push_back(options_.columns[i].givesWay);
    }
    std::vector<int> shares;
    for (const int width : widths) shares.push_back(std::max(1, width));
    band_->place(cells_, std::move(shares), std::move(minimums), std::move(givesWay));
    // The band alone stretches and gets all the width the fixed boxes leave; availableColumnsWidth
    // subtracts the same boxes and must change along with this layout.
    row_->addWidget(band_, 1);
    if (options_.actionsColumn) {
        auto* actions = new QWidget;
        actions->setFixedWidth(kRowActionsBox);
        row_->addWidget(actions, 0);
    }
    if (editing) {
        // One strip for each border between two columns: three columns get strips 0 and 1, the
        // indexes resizeWindowsTableColumn accepts.
        for (std::size_t i = 0; i + 1 < options_.columns.size(); ++i) {
            const int index = static_cast<int>(i);
            ResizeStripOptions strip;
            // Each call moves the border from the widths stored by the one before, so dx has to be
            // the movement since the last call, not since the press.
            strip.onDrag = [this, index](double dx, double) {
                if (LayoutPanelScope* s = findLayoutPanelScope(this)) {
                    resizeWindowsTableColumn(*s, index, storageKey_, flexes(), availableColumnsWidth(), dx);
                    refresh();
                }
            };
            strip.toolTip = QStringLiteral("Потяните для изменения столбцов");
            strip.grip = QSize(3, 30);
            auto* handle = new ResizeStrip(std::move(strip), this);
            handle->setObjectName(QStringLiteral("resize_windows_table_") + key + QStringLiteral("_") +
                                  QString::number(i));
            // The cast holds because the loop above fills cells_ with heading cells only.
            static_cast<WindowsTableHeaderCell*>(cells_[i])->attachResizeHandle(handle);
        }
    }
}

double WindowsTableHeader::availableColumnsWidth() const {
    // Drags are scaled by this width, so a box left out of the sum would make the border lag
    // behind or run ahead of the pointer.
    return width() - kTableLeadingBox - (options_.actionsColumn ? kRowActionsBox : 0);
}

void WindowsTableHeader::paintEvent(QPaintEvent*) {
    const AppColors& c = currentAppColors();
    QPainter p(this);
    p.fillRect(rect(), c.surfaceSubtle);
    p.fillRect(QRect(0, 0, width(), 1), c.border);
    p.fillRect(QRect(0, height() - 1, width(), 1), c.border);
}

}  // namespace nurv
