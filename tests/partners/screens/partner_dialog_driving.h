#pragma once
// Driving the partner agreement and record dialogs by mouse and keyboard:
// a press on a shown, enabled widget, typing into a field, a part by its
// key and the text of a shown label.

#include <QLabel>
#include <QString>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

namespace nurv::testing {

inline void pressPart(QWidget* widget) {
    ASSERT_NE(widget, nullptr);
    ASSERT_TRUE(widget->isVisible()) << widget->objectName().toStdString();
    ASSERT_TRUE(widget->isEnabled()) << widget->objectName().toStdString();
    QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, widget->rect().center());
}

inline void typeInPart(QWidget* widget, const QString& text) {
    ASSERT_NE(widget, nullptr);
    widget->setFocus();
    // One key event a character: the key-code table knows no Cyrillic letters.
    for (const QChar c : text) QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

template <typename T = QWidget>
T* dialogPart(QWidget* parent, const QString& name) {
    return parent->findChild<T*>(name);
}

// The label's text while it is shown in `parent`, else empty.
inline QString shownLabelText(QWidget* parent, const QString& name) {
    auto* label = parent->findChild<QLabel*>(name);
    return label != nullptr && label->isVisibleTo(parent) ? label->text() : QString();
}

}  // namespace nurv::testing
