#pragma once
// Waits, with the event loop turning, for a shown widget of the type with the
// object name: a top-level window of that name or a shown child of one.
// Nothing when none appears.

#include <QApplication>
#include <QString>
#include <QWidget>

#include "support/async_test.h"

namespace nurv::testing {

template <typename T>
T* shownWidget(const QString& name) {
    T* found = nullptr;
    spinUntil([&] {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (top->objectName() == name && top->isVisible()) found = qobject_cast<T*>(top);
            if (found == nullptr)
                if (T* child = top->findChild<T*>(name); child != nullptr && child->isVisible()) found = child;
            if (found != nullptr) return true;
        }
        return false;
    });
    return found;
}

}  // namespace nurv::testing
