#pragma once
// The application style's own icons, read once: the style reads an icon's
// image files anew at every call, and screens ask for the same few icons on
// every build (a list row's leading mark).

#include <QIcon>
#include <QStyle>

namespace nurv {

// The application style's icon; the first call for it reads its files,
// later ones share that icon while the style stays the same. GUI thread
// only.
QIcon appStyleIcon(QStyle::StandardPixmap pixmap);

}  // namespace nurv
