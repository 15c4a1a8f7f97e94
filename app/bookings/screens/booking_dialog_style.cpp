/*
 * Builds the style sheet for a booking window by filling the colours of the current theme into one
 * fixed template.
 */
#include "bookings/screens/booking_dialog_style.h"

#include "ui/theme/app_colors.h"

namespace nurv {

QString bookingDialogStyle(const QString& objectName) {
    const AppColors& c = currentAppColors();
    // The arguments fill %1 to %9 by position, so their order must follow the numbers; %4 and %5
    // are used several times. Passing them in one arg call replaces them together, so a percent
    // sign inside a value is not expanded again.
    return QStringLiteral(
               // An edge of its own: the dialog is a window of its own.
               "QDialog#%1 { background: %2; border: 1px solid %9; }"
               "QLineEdit { background: %3; color: %4; border: 1px solid %5; border-radius: 8px;"
               " padding: 6px; }"
               "QListWidget { background: %6; color: %4; border: 1px solid %5; border-radius: 8px; }"
               "QListWidget::item:selected { background: %7; color: %8; }"
               "QCheckBox, QLabel { color: %4; }")
        .arg(objectName, c.pageBackground.name(), c.fieldFill.name(), c.text.name(), c.borderStrong.name(),
             c.surface.name(), c.primaryTint.name(), c.text.name(), c.borderStrong.name());
}

}  // namespace nurv
