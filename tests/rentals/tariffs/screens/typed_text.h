#pragma once
// Types any text into a widget as key presses carrying the characters
// (QTest's key clicks take Latin characters only), so that the field sees
// user edits.

#include <QApplication>
#include <QKeyEvent>
#include <QString>
#include <QWidget>

namespace nurv::testing {

inline void typeText(QWidget* widget, const QString& text) {
    for (const QChar character : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(character));
        QApplication::sendEvent(widget, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(character));
        QApplication::sendEvent(widget, &release);
    }
}

}  // namespace nurv::testing
