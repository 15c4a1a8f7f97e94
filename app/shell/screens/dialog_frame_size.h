#pragma once
// The size of a large shell dialog: the window less 24 px on each side,
// held within the dialog's least and greatest size.

#include <QSize>
#include <QWidget>

namespace nurv {

struct DialogSizeLimits {
    QSize least;
    QSize greatest;
};

inline constexpr int kDialogWindowInset = 24;
inline const DialogSizeLimits kWideDialogLimits{QSize(760, 520), QSize(1180, 760)};

// Without a window the greatest size.
QSize dialogFrameSize(const QWidget* over, const DialogSizeLimits& limits);

}  // namespace nurv
