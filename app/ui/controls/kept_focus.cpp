#include "ui/controls/kept_focus.h"

#include "ui/controls/kept_scroll_places.h"

#include <QApplication>
#include <QPointer>
#include <QWidget>

#include <vector>

namespace nurv {

void KeptFocus::rebuild(QWidget& root, const std::function<void()>& rebuild) {
    QPointer<QWidget> focused = QApplication::focusWidget();
    const bool inside = focused && root.isAncestorOf(focused);
    const KeptScrollPlaces places(root);
    ++depth_;
    try {
        rebuild();
    } catch (...) {
        --depth_;
        throw;
    }
    --depth_;
    places.restore(root);
    if (!inside || !focused || !root.isAncestorOf(focused)) return;
    // The new parents are shown later by their layouts; a widget only
    // hidden by the move is shown now, one hidden on purpose stays hidden.
    // Showing one may rebuild the parts under it (a resize): each is
    // checked again before it is touched.
    std::vector<QPointer<QWidget>> chain;
    for (QWidget* widget = focused; widget != nullptr && widget != &root; widget = widget->parentWidget())
        chain.emplace_back(widget);
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        QWidget* widget = it->data();
        if (widget == nullptr || !focused) return;
        if (!widget->isHidden()) continue;
        if (widget->testAttribute(Qt::WA_WState_ExplicitShowHide)) return;
        widget->show();
    }
    if (!focused || !root.isAncestorOf(focused)) return;
    if (focused->isVisible() && QApplication::focusWidget() != focused) focused->setFocus(Qt::OtherFocusReason);
}

}  // namespace nurv
