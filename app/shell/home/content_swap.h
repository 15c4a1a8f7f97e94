#pragma once
// The views of the home screen rebuild their whole content: the old content
// leaves the tree at once (so lookups see only the new one) and is deleted
// once the handler that asked for the rebuild has returned.

#include <QLayout>
#include <QWidget>

namespace nurv {

inline QWidget* replaceHomeContent(QLayout* layout, QWidget* old) {
    if (old != nullptr) {
        layout->removeWidget(old);
        old->hide();
        old->setParent(nullptr);
        old->deleteLater();
    }
    return new QWidget;
}

}  // namespace nurv
