#include "ui/theme/escape_key_scope.h"

#include "ui/theme/whole_keyboard.h"

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>

namespace nurv {

EscapeKeyScope::EscapeKeyScope(QObject* parent) : QObject(parent) {
    if (qApp) qApp->installEventFilter(this);
}

EscapeKeyScope::~EscapeKeyScope() {
    if (qApp) qApp->removeEventFilter(this);
}

QDialog* EscapeKeyScope::topRoute() {
    QWidget* modal = QApplication::activeModalWidget();
    auto* dialog = qobject_cast<QDialog*>(modal);
    return dialog && dialog->isVisible() ? dialog : nullptr;
}

bool EscapeKeyScope::closeTopRoute() {
    QDialog* dialog = topRoute();
    if (!dialog) return false;
    if (dialog->metaObject()->indexOfMethod("requestRouteClose()") >= 0) {
        QMetaObject::invokeMethod(dialog, "requestRouteClose");
    } else {
        dialog->reject();
    }
    return true;
}

bool EscapeKeyScope::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress) return QObject::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
    if (key->key() != Qt::Key_Escape || modifiers != Qt::NoModifier) return QObject::eventFilter(watched, event);
    // A key press is delivered to the focus widget and then to its parents;
    // act once, at the first delivery.
    if (!watched->isWidgetType() || focusTakesWholeKeyboard()) return false;
    return closeTopRoute();
}

}  // namespace nurv
