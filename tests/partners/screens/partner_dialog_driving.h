#pragma once
// Driving the partner agreement and record dialogs by mouse and keyboard:
// a shown themed window over the partner client, a press on a shown,
// enabled widget, typing into a field, a part by its key and the text of a
// shown label.

#include "ui/theme/app_colors.h"
#include "ui/theme/app_palette.h"

#include "partner_fixture.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QString>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>
#include "support/async_test.h"

namespace nurv::testing {

// The partner client and a shown light window; dialogs still open at the
// end are closed and the light set is restored.
class PartnerDialogWindowTest : public PartnerClientTest {
protected:
    void SetUp() override {
        PartnerClientTest::SetUp();
        window.resize(1280, 900);
        registerAppPalette(&window, false);
        window.show();
        ASSERT_TRUE(nurv::testing::waitForWindowExposed(&window));
    }
    void TearDown() override {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* dialog = qobject_cast<QDialog*>(top); dialog != nullptr && dialog->isVisible())
                dialog->done(QDialog::Rejected);
        spinPending();
        setAppDarkMode(false);
        PartnerClientTest::TearDown();
    }

    QWidget window;
};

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
