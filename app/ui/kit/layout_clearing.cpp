#include "ui/kit/layout_clearing.h"

#include <QLayout>
#include <QLayoutItem>
#include <QWidget>

namespace nurv {

void clearLayoutWidgets(QLayout* layout) {
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            // Out of the tree at once: hidden, unnamed and no longer found
            // among its parent's children while its deletion waits a turn.
            widget->hide();
            widget->setObjectName(QString());
            widget->setParent(nullptr);
            widget->deleteLater();
        }
        if (QLayout* inner = item->layout()) clearLayoutWidgets(inner);
        delete item;
    }
}

}  // namespace nurv
