/*
 * Lays items out in a box and turns a press and release on a handle into a reorder report. It does
 * not move the widgets itself: the owner gets the two indices and acts on them. items_ and
 * handles_ are filled together, so a handle's position in its list is also its item's index, and
 * dropIndex relies on that order matching the order on screen.
 */
#include "ui/kit/reorderable_list.h"

#include <QBoxLayout>
#include <QMouseEvent>

#include <algorithm>

namespace nurv {

ReorderableList::ReorderableList(Qt::Orientation orientation, std::function<void(int, int)> onReorder, QWidget* parent)
    : QWidget(parent), orientation_(orientation), onReorder_(std::move(onReorder)) {
    box_ = new QBoxLayout(orientation == Qt::Horizontal ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom, this);
    box_->setContentsMargins(0, 0, 0, 0);
    box_->setSpacing(0);
    // This stretch stays last and takes the spare room; addItem inserts before it, hence count() -
    // 1.
    box_->addStretch(1);
}

void ReorderableList::addItem(QWidget* item, QWidget* handle, int spacingAfter) {
    box_->insertWidget(box_->count() - 1, item);
    if (spacingAfter > 0) box_->insertSpacing(box_->count() - 1, spacingAfter);
    items_.push_back(item);
    handles_.push_back(handle);
    handle->setCursor(Qt::OpenHandCursor);
    handle->installEventFilter(this);
}

int ReorderableList::dropIndex(int dragged, QPoint pos) const {
    const int along = orientation_ == Qt::Horizontal ? pos.x() : pos.y();
    // The slot of the item under the pointer; past an item's middle counts
    // as after it.
    int slot = 0;
    // With three items 100 wide and item 0 dragged to x = 160, the middles 49 and 149 are passed,
    // so slot is 2 and the result is 1.
    for (int i = 0; i < count(); ++i) {
        const QRect box = items_[i]->geometry();
        const int middle = orientation_ == Qt::Horizontal ? box.center().x() : box.center().y();
        if (along > middle) slot = i + 1;
    }
    // Slots are counted with the dragged item still in place.
    return slot > dragged ? slot - 1 : slot;
}

bool ReorderableList::eventFilter(QObject* watched, QEvent* event) {
    const auto handle = std::find(handles_.begin(), handles_.end(), watched);
    if (handle == handles_.end()) return false;
    const int index = static_cast<int>(handle - handles_.begin());
    if (event->type() == QEvent::MouseButtonPress) {
        if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) dragging_ = index;
        return true;
    }
    if (event->type() == QEvent::MouseButtonRelease && dragging_) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        const int from = *dragging_;
        // Cleared before the callback, so no drag is left open while the owner reorders.
        dragging_.reset();
        // The event's own position is relative to the handle, while item geometry is relative to
        // this widget, so the point goes through global coordinates.
        const int to = dropIndex(from, mapFromGlobal(mouse->globalPosition().toPoint()));
        if (to != from && onReorder_) onReorder_(from, to);
        return true;
    }
    return false;
}

}  // namespace nurv
