#include "shell/state/shown_shell_window.h"

#include <QApplication>
#include <QDialog>
#include <QWidget>

#include <algorithm>

namespace nurv {

QWidget* shownShellWindow() {
    const auto holdsShell = [](const QWidget* top) {
        if (top->inherits("nurv::AppShell")) return true;
        const QList<QWidget*> children = top->findChildren<QWidget*>();
        return std::any_of(children.begin(), children.end(),
                           [](const QWidget* child) { return child->inherits("nurv::AppShell"); });
    };
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->isVisible() && qobject_cast<QDialog*>(top) == nullptr && holdsShell(top)) return top;
    return nullptr;
}

}  // namespace nurv
