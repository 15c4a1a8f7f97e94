/*
 * Plays each drag as a press, one move and a release, all given to the widget where the press
 * began.
 */
#pragma once
// Mouse drags the layout editor tests drive: a handle pulled by a distance,
// and a drag label dropped on another widget.

#include <QApplication>
#include <QMouseEvent>
#include <QTest>
#include <QWidget>

namespace nurv::testing {

inline void dragWidget(QWidget* handle, QPoint by) {
    const QPoint start = handle->rect().center();
    QTest::mousePress(handle, Qt::LeftButton, Qt::NoModifier, start);
    const QPointF end = start + by;
    // A move changes no button but reports the left one as held, which is how a handler tells a
    // drag from hovering.
    QMouseEvent move(QEvent::MouseMove, end, handle->mapToGlobal(end), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(handle, &move);
    QTest::mouseRelease(handle, Qt::LeftButton, Qt::NoModifier, end.toPoint());
    QApplication::processEvents();
}

inline void dropOnWidget(QWidget* label, QWidget* target) {
    QTest::mousePress(label, Qt::LeftButton, Qt::NoModifier, label->rect().center());
    // The label receives the whole gesture, so the target's centre is converted to the label's
    // coordinates and may lie outside its bounds.
    const QPoint end = label->mapFromGlobal(target->mapToGlobal(target->rect().center()));
    QMouseEvent move(QEvent::MouseMove, QPointF(end), QPointF(label->mapToGlobal(end)), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(label, &move);
    QTest::mouseRelease(label, Qt::LeftButton, Qt::NoModifier, end);
    QApplication::processEvents();
}

}  // namespace nurv::testing
