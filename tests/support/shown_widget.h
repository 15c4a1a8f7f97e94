#pragma once
// A shown widget of the type with the object name: a top-level window of that
// name or a shown child of one. `findShownWidget` looks once, for a condition
// that a drive or wait already turns the loop for; `shownWidget` turns the
// loop until one appears.

#include <QApplication>
#include <QString>
#include <QWidget>

#include "support/async_test.h"

namespace nurv::testing {

template <typename T>
T* findShownWidget(const QString& name) {
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (top->objectName() == name && top->isVisible())
            if (T* found = qobject_cast<T*>(top); found != nullptr) return found;
        if (T* child = top->findChild<T*>(name); child != nullptr && child->isVisible()) return child;
    }
    return nullptr;
}

template <typename T>
T* shownWidget(const QString& name) {
    T* found = nullptr;
    spinUntil([&] { return (found = findShownWidget<T>(name)) != nullptr; });
    return found;
}

}  // namespace nurv::testing
