#include "shop/screens/shop_scroll_pages.h"

#include <QPointer>
#include <QScrollBar>

#include <utility>

namespace nurv {

void addPagesAsScrolled(QScrollArea* area, QWidget* content, std::function<void()> addPage) {
    if (area == nullptr || content == nullptr) return;
    QScrollBar* bar = area->verticalScrollBar();
    const QPointer<QScrollArea> shownIn(area);
    const auto nearEnd = [shownIn, content, addPage = std::move(addPage)] {
        if (shownIn.isNull() || shownIn->widget() != content) return;
        const QScrollBar* scroll = shownIn->verticalScrollBar();
        if (scroll->value() >= scroll->maximum() - shownIn->viewport()->height()) addPage();
    };
    // Queued: the range is told while the layout is being set, and a page
    // added there would nest layouts.
    QObject::connect(bar, &QScrollBar::valueChanged, content, nearEnd, Qt::QueuedConnection);
    QObject::connect(bar, &QScrollBar::rangeChanged, content, nearEnd, Qt::QueuedConnection);
}

}  // namespace nurv
