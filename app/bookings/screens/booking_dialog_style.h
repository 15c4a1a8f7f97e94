#pragma once
// The style rules the bookings' own windows add over the active theme.

#include <QString>

namespace nurv {

// Rules for the dialog named `objectName`: its background, its fields,
// lists and check boxes in the current colour set.
QString bookingDialogStyle(const QString& objectName);

}  // namespace nurv
