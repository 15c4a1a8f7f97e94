#pragma once
// Types any text into a widget as key presses carrying the characters
// (QTest's key clicks take Latin characters only), so that the field sees
// user edits.

#include <QApplication>
#include <QKeyEvent>
#include <QString>
#include <QWidget>
#include <QWindow>

#include <functional>

namespace nurv::testing {

inline void typeText(QWidget* widget, const QString& text) {
    for (const QChar character : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(character));
        QApplication::sendEvent(widget, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(character));
        QApplication::sendEvent(widget, &release);
    }
}

// Types as a keyboard does: each key goes into the window's event queue and
// reaches whatever field has the focus when it is taken; `between` runs
// after each key (it moves the test's clock by the pause between two keys
// and turns the loop, so that whatever the key started runs before the next).
inline void typeThroughEventQueue(QWidget* window, const QString& text, const std::function<void()>& between) {
    for (const QChar character : text) {
        QCoreApplication::postEvent(window->windowHandle(), new QKeyEvent(QEvent::KeyPress, Qt::Key_unknown,
                                                                          Qt::NoModifier, QString(character)));
        QCoreApplication::postEvent(window->windowHandle(), new QKeyEvent(QEvent::KeyRelease, Qt::Key_unknown,
                                                                          Qt::NoModifier, QString(character)));
        QCoreApplication::processEvents();
        between();
    }
}

}  // namespace nurv::testing
