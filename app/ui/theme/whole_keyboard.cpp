#include "ui/theme/whole_keyboard.h"

#include <QApplication>
#include <QWidget>

namespace nurv {

namespace {

constexpr const char* kTakesWholeKeyboard = "nurvTakesWholeKeyboard";

}  // namespace

void markTakesWholeKeyboard(QWidget& widget) { widget.setProperty(kTakesWholeKeyboard, true); }

bool focusTakesWholeKeyboard() {
    if (QApplication::activePopupWidget() != nullptr) return false;
    const QWidget* focus = QApplication::focusWidget();
    return focus != nullptr && focus->isVisible() && focus->property(kTakesWholeKeyboard).toBool();
}

}  // namespace nurv
