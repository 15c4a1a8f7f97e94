#pragma once
// The check that a dialog is built on the program's dialog frame as the
// others are: the frame's header and footer, the buttons in the footer, and,
// in the dark theme, the frame and a plain button drawn dark (a native
// button stayed white there).

#include "ui/dialogs/action_dialog.h"
#include "ui/theme/app_colors.h"

#include <QDialog>
#include <QImage>
#include <QPushButton>

#include <gtest/gtest.h>

#include <vector>

namespace nurv::testing {

// `dialog`, shown in the dark theme, is an ActionDialog with `buttons` in its
// footer; the first of them (a plain one, not filled) and the body are drawn
// in the dark theme's colours.
inline void expectInTheDarkDialogFrame(QDialog* dialog, const std::vector<const char*>& buttons) {
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(currentAppColors().isDark);
    EXPECT_NE(qobject_cast<ActionDialog*>(dialog), nullptr) << "a dialog of its own frame";
    EXPECT_NE(dialog->findChild<QWidget*>(QStringLiteral("actionDialogHeader")), nullptr);
    const QWidget* footer = dialog->findChild<QWidget*>(QStringLiteral("actionDialogFooter"));
    ASSERT_NE(footer, nullptr);
    for (const char* key : buttons)
        EXPECT_NE(footer->findChild<QPushButton*>(QString::fromUtf8(key)), nullptr) << key << " in the footer";
    const QImage image = dialog->grab().toImage();
    const qreal scale = image.devicePixelRatio();
    const auto shade = [&](const QWidget* widget, QPoint at) {
        const QPoint point = widget->mapTo(dialog, at) * scale;
        return image.pixelColor(point).lightness();
    };
    const auto* plain = dialog->findChild<QPushButton*>(QString::fromUtf8(buttons.front()));
    ASSERT_NE(plain, nullptr);
    EXPECT_LT(shade(plain, QPoint(plain->width() / 2, 4)), 110) << buttons.front() << ": a light button";
    const QWidget* body = dialog->findChild<QWidget*>(QStringLiteral("actionDialogBodyFrame"));
    ASSERT_NE(body, nullptr);
    EXPECT_LT(shade(body, QPoint(3, 3)), 110) << "a light frame";
}

}  // namespace nurv::testing
