/*
 * Hosts a dialog's content without margins and runs the dispose callbacks it was given, on request
 * or at destruction.
 */
#include "shell/screens/dialog_controller_scope.h"

namespace nurv {

DialogControllerScope::DialogControllerScope(std::vector<DialogController> controllers, QWidget* child, QWidget* parent)
    : QWidget(parent), controllers_(std::move(controllers)) {
    setObjectName(QStringLiteral("dialogControllerScope"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (child != nullptr) layout->addWidget(child);
}

DialogControllerScope::~DialogControllerScope() { disposeControllers(); }

void DialogControllerScope::disposeControllers() {
    // The list is emptied before any callback runs, so a nested call finds nothing to dispose
    // twice.
    std::vector<DialogController> owned = std::move(controllers_);
    controllers_.clear();
    for (const DialogController& dispose : owned) {
        if (dispose) dispose();
    }
}

}  // namespace nurv
