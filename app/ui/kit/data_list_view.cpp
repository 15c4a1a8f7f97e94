/*
 * Turns mouse events on a list into the callbacks of the row under the pointer. Each handler finds
 * the row through the model and copies it before running a callback. Hover is passed to the
 * delegate as a row number, followed by a repaint of the viewport.
 */
#include "ui/kit/data_list_view.h"

#include "ui/kit/row_context_menu.h"
#include "ui/theme/app_colors.h"

#include <QMenu>
#include <QMouseEvent>

namespace nurv {

DataListView::DataListView(QWidget* parent)
    : QListView(parent), model_(new DataListModel(this)), delegate_(new DataListDelegate(this)) {
    setModel(model_);
    setItemDelegate(delegate_);
    // Without tracking, moves arrive only while a button is held and the hovered row would not
    // follow the pointer.
    setMouseTracking(true);
    setSelectionMode(QAbstractItemView::NoSelection);
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setUniformItemSizes(false);
    viewport()->setAttribute(Qt::WA_Hover);
    QPalette pal = palette();
    pal.setColor(QPalette::Base, currentAppColors().surface);
    setPalette(pal);
}

void DataListView::setStandardDensity(bool standard) {
    delegate_->setStandardDensity(standard);
    // Row heights depend on the density, so the items need a new layout and not just a repaint.
    scheduleDelayedItemsLayout();
}

QRect DataListView::cellRect(int row, int cell) const {
    const DataListRow* r = model_->rowAt(row);
    if (r == nullptr) return {};
    const std::vector<QRect> cells = dataListCellRects(*r, visualRect(model_->index(row)), this);
    if (cell < 0 || cell >= static_cast<int>(cells.size())) return {};
    return cells[static_cast<std::size_t>(cell)];
}

// The press is taken without the base class's handling; taps run on release.
void DataListView::mousePressEvent(QMouseEvent* event) { event->accept(); }

void DataListView::mouseReleaseEvent(QMouseEvent* event) {
    const QModelIndex index = indexAt(event->position().toPoint());
    const DataListRow* row = model_->rowAt(index.row());
    if (row == nullptr) return;
    // Copy: a tap may rebuild the rows.
    const DataListRow chosen = *row;
    if (event->button() == Qt::RightButton) {
        if (chosen.contextActions.empty()) return;
        // The tap runs before the menu opens, and the menu is built from the copy even if the tap
        // replaced the rows. A disabled row skips the tap but still gets its menu.
        if (chosen.enabled && chosen.onTap) chosen.onTap();
        openMenu(chosen, event->globalPosition().toPoint());
        return;
    }
    if (event->button() != Qt::LeftButton) return;
    const QRect actions = dataListActionsRect(chosen, visualRect(index));
    // Tested before the tap, so a click on the actions button opens the menu without also tapping
    // the row.
    if (!actions.isNull() && actions.contains(event->position().toPoint())) {
        openMenu(chosen, viewport()->mapToGlobal(actions.bottomLeft()));
        return;
    }
    if (chosen.enabled && chosen.onTap) chosen.onTap();
}

// Qt delivers the first click's release before this event, so that click has already been handled
// as a tap.
void DataListView::mouseDoubleClickEvent(QMouseEvent* event) {
    const DataListRow* row = model_->rowAt(indexAt(event->position().toPoint()).row());
    if (row == nullptr || event->button() != Qt::LeftButton) return;
    const DataListRow chosen = *row;
    if (chosen.enabled && chosen.onDoubleTap) chosen.onDoubleTap();
}

void DataListView::mouseMoveEvent(QMouseEvent* event) {
    // Off the rows the index is invalid and its row is -1, which clears the hover.
    delegate_->setHoveredRow(indexAt(event->position().toPoint()).row());
    viewport()->update();
    QListView::mouseMoveEvent(event);
}

void DataListView::leaveEvent(QEvent* event) {
    delegate_->setHoveredRow(-1);
    viewport()->update();
    QListView::leaveEvent(event);
}

void DataListView::openMenu(const DataListRow& row, QPoint globalPosition) {
    menu_ = showRowContextMenu(row.contextActions, this, row.onContextAction, globalPosition);
}

}  // namespace nurv
