/*
 * Makes a scroll area grow to its content's height while an outer scroll area does the scrolling,
 * and gives it back its own scrolling elsewhere. A follower object filters the events of the area
 * and its viewport and, on those that can change place or size, works out the mode and the height
 * again.
 */
#include "ui/kit/page_scroll_area.h"

#include <QEvent>
#include <QScrollArea>
#include <QScrollBar>

#include <algorithm>

namespace nurv {
namespace {

// True when `area` lies in the viewport of another scroll area that scrolls
// up and down, with no panel of a bounded height between them.
bool insideScrollingFrame(const QScrollArea* area) {
    // The nearest enclosing scroll area decides. The height limit is tested on the widgets in
    // between, not on the area itself, whose own maximum does not count.
    for (const QWidget* up = area; up != nullptr && !up->isWindow(); up = up->parentWidget()) {
        if (up != area && up->maximumHeight() < QWIDGETSIZE_MAX) return false;
        if (const auto* outer = qobject_cast<const QScrollArea*>(up->parentWidget());
            outer != nullptr && up == outer->viewport())
            return outer->verticalScrollBarPolicy() != Qt::ScrollBarAlwaysOff;
    }
    return false;
}

class PageScrollFollower : public QObject {
public:
    // Being the area's child, the follower is deleted with it.
    explicit PageScrollFollower(QScrollArea* area) : QObject(area), area_(area) {
        area->installEventFilter(this);
        area->viewport()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
            case QEvent::Show:
            case QEvent::ParentChange:
            case QEvent::Resize:
            case QEvent::LayoutRequest:
            case QEvent::ChildAdded:
                follow();
                break;
            default:
                break;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    void follow() {
        QWidget* content = area_->widget();
        if (content == nullptr || !insideScrollingFrame(area_)) {
            // Resets only what this follower changed, so an area that was not grown keeps its own
            // policy and minimum height.
            if (grown_) {
                grown_ = false;
                area_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
                area_->setMinimumHeight(0);
            }
            return;
        }
        grown_ = true;
        area_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // An offset left from earlier scrolling would hide the top rows with no bar to bring them
        // back.
        area_->verticalScrollBar()->setValue(0);
        int width = area_->viewport()->width();
        if (const QScrollBar* sideways = area_->horizontalScrollBar(); sideways->isVisible())
            width = std::max(width, content->minimumSizeHint().width());
        const int natural = content->hasHeightForWidth() ? content->heightForWidth(width) : -1;
        int height = std::max(natural, content->minimumSizeHint().height());
        // Without a height for the width, the size hint stands in for it.
        if (natural < 0) height = std::max(height, content->sizeHint().height());
        const QMargins frame = area_->contentsMargins();
        int wanted = height + frame.top() + frame.bottom();
        if (const QScrollBar* sideways = area_->horizontalScrollBar(); sideways->isVisible())
            wanted += sideways->height();
        // A natural height of 480, frame margins of 1 and 1 and a visible 12 px sideways bar make
        // 494. Setting it may bring another resize and so another call; a height that holds ends
        // the chain.
        if (area_->minimumHeight() != wanted) area_->setMinimumHeight(wanted);
    }

    QScrollArea* area_;
    bool grown_ = false;
};

}  // namespace

void scrollWithEnclosingPage(QScrollArea* area) { new PageScrollFollower(area); }

}  // namespace nurv
