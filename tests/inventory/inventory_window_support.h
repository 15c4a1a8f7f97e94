#pragma once
// What the inventory window tests share: the shown dialogs and their newest
// parts, and light and dark pictures of a live dialog (the QR codes of a
// grabbed widget read back with `scanQrImage`).

#include "ui/theme/app_palette.h"
#include "ui/ui_screenshots.h"

#include <QApplication>
#include <QDialog>
#include <QImage>

#include <gtest/gtest.h>

#include <string>

#include "support/async_test.h"
#include "support/qr_image_scan.h"

namespace nurv::testing {

// The shown dialog of that object name; none when there is none.
inline QDialog* shownDialog(const QString& name) {
    for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* found = qobject_cast<QDialog*>(top);
            found != nullptr && found->isVisible() && found->objectName() == name)
            return found;
    return nullptr;
}

// The shown window of that type, or the first such part of a shown window.
template <typename T>
T* shownWidget() {
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (!top->isVisible()) continue;
        if (auto* found = qobject_cast<T*>(top)) return found;
        if (auto* found = top->findChild<T*>()) return found;
    }
    return nullptr;
}

// The newest part of that name in the named dialog's body or footer that is
// not hidden (a redraw leaves the old one for deletion).
template <typename T>
T* newestIn(const QString& dialogName, const QString& name) {
    QDialog* shown = shownDialog(dialogName);
    if (shown == nullptr) return nullptr;
    const QList<T*> found = shown->findChildren<T*>(name);
    for (auto it = found.rbegin(); it != found.rend(); ++it)
        if (!(*it)->isHidden()) return *it;
    return nullptr;
}

// name_light.png and name_dark.png of the dialog as it is shown: the switch
// restyles the open dialog in place (it reaches the windows a turn after).
inline void saveLiveDialogShots(QWidget& window, const QString& name) {
    const auto settle = [] {
        for (int turn = 0; turn < 3; ++turn) spinPending();
    };
    for (const bool dark : {false, true}) {
        setAppDarkMode(dark);
        settle();
        window.repaint();
        EXPECT_TRUE(saveScreenshot(window, name + (dark ? QStringLiteral("_dark") : QStringLiteral("_light"))));
    }
    setAppDarkMode(false);
    settle();
}

}  // namespace nurv::testing
