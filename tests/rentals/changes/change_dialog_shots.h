#pragma once
// A rental change dialog's part by name, and its screenshots, light and
// dark, over a window of 900 × 900. The dialog is made afresh in each theme (its colours are taken
// when it is built) by `make`, which also brings it to the state shown.

#include "ui/theme/app_colors.h"
#include "ui/theme/app_palette.h"
#include "ui_screenshots.h"

#include <QDialog>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include "support/async_test.h"

namespace nurv::testing {

template <typename T>
T* changeDialogPart(QWidget& dialog, const char* name) {
    T* found = dialog.findChild<T*>(QString::fromUtf8(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
}

inline void shootChangeDialog(const QString& name, const std::function<std::unique_ptr<QDialog>(QWidget*)>& make) {
    for (const bool dark : {false, true}) {
        setAppDarkMode(dark);
        QWidget window;
        window.resize(900, 900);
        registerAppPalette(&window, dark);
        const std::unique_ptr<QDialog> dialog = make(&window);
        ASSERT_NE(dialog, nullptr);
        dialog->adjustSize();
        dialog->show();
        ASSERT_TRUE(nurv::testing::waitForWindowExposed(dialog.get()));
        EXPECT_TRUE(saveScreenshot(*dialog, name + (dark ? QStringLiteral("_dark") : QStringLiteral("_light"))));
        dialog->hide();
    }
    setAppDarkMode(false);
}

}  // namespace nurv::testing
