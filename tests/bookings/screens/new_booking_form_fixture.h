#pragma once
// The new booking form opened on its own: the one shown, and the events it
// posts run.

#include "bookings/screens/new_booking_dialog.h"

#include <QApplication>
#include <QCoreApplication>

namespace nurv::testing {

inline NewBookingDialog* shownNewBookingForm() {
    for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* d = qobject_cast<NewBookingDialog*>(top); d != nullptr && d->isVisible()) return d;
    return nullptr;
}

inline void settleNewBookingForm() {
    for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
}

}  // namespace nurv::testing
