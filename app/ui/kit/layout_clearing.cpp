#include "ui/kit/layout_clearing.h"

#include <QLayout>
#include <QLayoutItem>
#include <QWidget>

namespace nurv {

void clearLayoutWidgets(QLayout* layout) {
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            widget->hide();
            widget->setObjectName(QString());
            widget->deleteLater();
        }
        if (QLayout* inner = item->layout()) clearLayoutWidgets(inner);
        delete item;
    }
}

}  // namespace nurv
