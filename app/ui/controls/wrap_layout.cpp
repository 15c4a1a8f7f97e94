/*
 * Splits the items into rows and places them, with one routine behind both measuring and placing.
 * A height query runs it with placement off, while a geometry change runs it with placement on, so
 * the reported height and the actual rows follow the same wrapping rules. Items that report
 * themselves empty, such as hidden widgets, take neither width nor a gap.
 */
#include "ui/controls/wrap_layout.h"

#include <QWidget>

#include <algorithm>
#include <vector>

namespace nurv {

WrapLayout::WrapLayout(QWidget* parent, int spacing, bool alignEnd)
    : QLayout(parent), gap_(spacing), alignEnd_(alignEnd) {
    setContentsMargins(0, 0, 0, 0);
}

// The layout owns its items but not the widgets they wrap. Taking index 0 shrinks the list each
// time, so the loop ends at the null returned for an empty list.
WrapLayout::~WrapLayout() {
    while (QLayoutItem* item = takeAt(0)) delete item;
}

void WrapLayout::addItem(QLayoutItem* item) { items_.append(item); }

QLayoutItem* WrapLayout::itemAt(int index) const {
    return index >= 0 && index < items_.size() ? items_.at(index) : nullptr;
}

QLayoutItem* WrapLayout::takeAt(int index) {
    return index >= 0 && index < items_.size() ? items_.takeAt(index) : nullptr;
}

int WrapLayout::heightForWidth(int width) const { return arrange(QRect(0, 0, width, 0), false); }

QSize WrapLayout::minimumSize() const {
    QSize size;
    // A row may hold a single item, so the widest item bounds the width; the height that wrapping
    // adds is reported by heightForWidth.
    for (const QLayoutItem* item : items_) size = size.expandedTo(item->minimumSize());
    const QMargins m = contentsMargins();
    return size + QSize(m.left() + m.right(), m.top() + m.bottom());
}

QSize WrapLayout::sizeHint() const {
    int width = 0;
    int height = 0;
    for (const QLayoutItem* item : items_) {
        if (item->isEmpty()) continue;
        // The preferred size is one unwrapped row: widths 40 and 60 with gap 8 give 108.
        width += item->sizeHint().width() + (width > 0 ? gap_ : 0);
        height = std::max(height, item->sizeHint().height());
    }
    const QMargins m = contentsMargins();
    return QSize(width + m.left() + m.right(), height + m.top() + m.bottom());
}

void WrapLayout::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

int WrapLayout::arrange(const QRect& rect, bool apply) const {
    const QRect area = rect.marginsRemoved(contentsMargins());
    struct Placed {
        QLayoutItem* item;
        QSize size;
    };
    std::vector<std::vector<Placed>> rows(1);
    int rowWidth = 0;
    for (QLayoutItem* item : items_) {
        if (item->isEmpty()) continue;
        QSize size = item->sizeHint();
        const int room = std::max(area.width(), 0);
        if (size.width() > room) {
            // Narrowed to the area; an item whose height follows its width
            // grows to what it needs there.
            size.setWidth(room);
            if (room > 0 && item->hasHeightForWidth())
                size.setHeight(std::max(size.height(), item->heightForWidth(room)));
        }
        const int needed = rowWidth == 0 ? size.width() : rowWidth + gap_ + size.width();
        // With width 100 and gap 8, three items of 40 reach 40, 88 and then 136, so the third
        // opens a new row. The first check keeps a row's first item from leaving an empty row
        // behind.
        if (rowWidth > 0 && needed > area.width()) {
            rows.emplace_back();
            rowWidth = size.width();
        } else {
            rowWidth = needed;
        }
        rows.back().push_back({item, size});
    }
    int y = area.top();
    for (const auto& row : rows) {
        if (row.empty()) continue;
        int width = 0;
        int height = 0;
        for (const Placed& p : row) {
            width += p.size.width() + (width > 0 ? gap_ : 0);
            height = std::max(height, p.size.height());
        }
        // QRect::right() is left + width - 1, so the 1 restores the true edge: a row of 88 in an
        // area of 0 to 99 starts at 12.
        int x = alignEnd_ ? area.right() + 1 - width : area.left();
        for (const Placed& p : row) {
            const int top = centred_ ? y + (height - p.size.height()) / 2 : y;
            if (apply) p.item->setGeometry(QRect(QPoint(x, top), p.size));
            x += p.size.width() + gap_;
        }
        y += height + gap_;
    }
    const QMargins m = contentsMargins();
    // The gap after the last row is taken back; with no rows the maximum stops that from going
    // above the area, leaving just the margins.
    return std::max(y - gap_, area.top()) - rect.top() + m.bottom();
}

}  // namespace nurv
