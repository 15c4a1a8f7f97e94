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
    if (alignment & Qt::AlignRight) return Qt::AlignRight;
    if (alignment & Qt::AlignHCenter) return Qt::AlignHCenter;
    return Qt::AlignLeft;
}

QString colorCss(const QColor& color) { return QStringLiteral("color: %1;").arg(color.name()); }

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
    void place(std::vector<QWidget*> cells, std::vector<int> shares, std::vector<int> minimums) {
        cells_ = std::move(cells);
        shares_ = std::move(shares);
        minimums_ = std::move(minimums);
        updateGeometry();
        placeCells();
    }
    const std::vector<int>& shares() const { return shares_; }
    void setShares(std::vector<int> shares) {
        shares_ = std::move(shares);
        placeCells();
    }
    QSize minimumSizeHint() const override {
        int width = 0;
        for (const int minimum : minimums_) width += std::max(0, minimum);
        return {width, 0};
    }
    QSize sizeHint() const override { return minimumSizeHint(); }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        placeCells();
    }

private:
    void placeCells() {
        const std::vector<int> widths = tableColumnPixelWidths(shares_, minimums_, width());
        int x = 0;
        for (std::size_t i = 0; i < cells_.size() && i < widths.size(); ++i) {
            cells_[i]->setGeometry(x, 0, widths[i], height());
            x += widths[i];
        }
    }

    std::vector<QWidget*> cells_;
    std::vector<int> shares_;
    std::vector<int> minimums_;
};

int windowsTableHeadingWidth(const WindowsTableColumn& column, bool sortable) {
    const QFontMetrics metrics(headingFont(false));
    // A line never starts with a slash, so «Точка /» is one piece.
    QStringList pieces;
    for (const QString& part : column.title.split(u' ', Qt::SkipEmptyParts)) {
        if (part == QStringLiteral("/") && !pieces.isEmpty())
            pieces.back() += QStringLiteral(" /");
        else
            pieces.push_back(part);
    }
    int word = 0;
    for (const QString& piece : pieces) word = std::max(word, metrics.horizontalAdvance(piece));
    // The sorted heading's heavier face, and the label's own rounding.
    word = word * 21 / 20 + 2;
    if (sortable) word += kHeadingSpacing + kArrowPixels;
    return word + 2 * kHeadingMargin;
}

WindowsTableHeaderCell::WindowsTableHeaderCell(const WindowsTableColumn& column,
                                               const WindowsTableHeaderOptions& header, QWidget* parent)
    : QWidget(parent) {
    const AppColors& c = currentAppColors();
    sorted_ = column.sortKey && header.sortKey && *column.sortKey == *header.sortKey;
    sortable_ = column.sortKey.has_value() && static_cast<bool>(header.onSort);
    sortKey_ = column.sortKey.value_or(QString());
    onSort_ = header.onSort;
    const Qt::Alignment horizontal = horizontalOf(column.alignment);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(kHeadingMargin, 0, kHeadingMargin, 0);
    row->setSpacing(kHeadingSpacing);
    if (horizontal != Qt::AlignLeft) row->addStretch(1);
    // Two lines at most; a word wider than the column is cut with an
    // ellipsis (the whole title in its tooltip), never broken in two.
    auto* title = new ElidedWordsLabel(column.title);
    title->setObjectName(QStringLiteral("windows_table_header_title"));
    title->setAlignment(horizontal | Qt::AlignVCenter);
    QFont font = title->font();
    font.setPixelSize(kHeadingPixels);
    font.setWeight(sorted_ ? QFont::ExtraBold : QFont::DemiBold);
    title->setFont(font);
    title->setMaximumHeight(static_cast<int>(kHeadingPixels * 1.2 * 2) + 2);
    title->setStyleSheet(colorCss(sorted_ ? c.primaryStrong : c.text));
    row->addWidget(title, 0);
    if (sortable_) {
        const QIcon drawn = sorted_ ? (header.ascending ? appArrowUpIcon() : appArrowDownIcon()) : appArrowUpDownIcon();
        QLabel* arrow = drawnIconLabel(drawn, sorted_ ? c.primaryStrong : c.textMuted, kArrowPixels, nullptr,
                                       QStringLiteral("windows_table_sort_icon"));
        arrow->setFixedSize(kArrowPixels, kArrowPixels);
        row->addWidget(arrow, 0);
        setToolTip(sorted_ ? (header.ascending ? QStringLiteral("Сортировать по убыванию")
                                               : QStringLiteral("Сортировать по возрастанию"))
                           : QStringLiteral("Сортировать"));
        setCursor(Qt::PointingHandCursor);
    }
    if (horizontal != Qt::AlignRight) row->addStretch(1);
}

void WindowsTableHeaderCell::mouseReleaseEvent(QMouseEvent* event) {
    if (sortable_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        onSort_(sortKey_);
    QWidget::mouseReleaseEvent(event);
}

void WindowsTableHeaderCell::attachResizeHandle(QWidget* handle) {
    handle_ = handle;
    handle_->setParent(this);
    placeHandle();
}

void WindowsTableHeaderCell::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeHandle();
}

void WindowsTableHeaderCell::placeHandle() {
    if (handle_ == nullptr) return;
    handle_->setGeometry(width() - kTableResizeHandleWidth, 0, kTableResizeHandleWidth, height());
    handle_->raise();
}

WindowsTableHeader::WindowsTableHeader(WindowsTableHeaderOptions options, QWidget* parent)
    : QWidget(parent), options_(std::move(options)) {
    storageKey_ = windowsTableStorageKey(options_.tableKey, flexes());
    setFixedHeight(static_cast<int>(options_.height));
    row_ = new QHBoxLayout(this);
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
    if (!changed || band_ == nullptr) return;
    std::vector<int> bounds;
    for (const WindowsTableColumn& column : options_.columns) bounds.push_back(column.minimumWidth);
    band_->place(cells_, band_->shares(), std::move(bounds));
}

void WindowsTableHeader::buildWindowsTableHeader() {
    built_ = true;
    while (QLayoutItem* item = row_->takeAt(0)) {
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
    for (std::size_t i = 0; i < options_.columns.size(); ++i) {
        auto* cell = new WindowsTableHeaderCell(options_.columns[i], options_, band_);
        cell->setObjectName(QStringLiteral("windows_table_header_cell_") + key + QStringLiteral("_") +
                            QString::number(i));
        cells_.push_back(cell);
        minimums.push_back(options_.columns[i].minimumWidth);
    }
    std::vector<int> shares;
    for (const int width : widths) shares.push_back(std::max(1, width));
    band_->place(cells_, std::move(shares), std::move(minimums));
    row_->addWidget(band_, 1);
    if (options_.actionsColumn) {
        auto* actions = new QWidget;
        actions->setFixedWidth(kRowActionsBox);
        row_->addWidget(actions, 0);
    }
    if (editing) {
        for (std::size_t i = 0; i + 1 < options_.columns.size(); ++i) {
            const int index = static_cast<int>(i);
            ResizeStripOptions strip;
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
            static_cast<WindowsTableHeaderCell*>(cells_[i])->attachResizeHandle(handle);
        }
    }
}

double WindowsTableHeader::availableColumnsWidth() const {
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
