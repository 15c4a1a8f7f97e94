#include "ui/controls/style_icons.h"

#include <QApplication>
#include <QHash>
#include <QString>

#include <utility>

namespace nurv {

QIcon appStyleIcon(QStyle::StandardPixmap pixmap) {
    // Keyed by the style's name too: a style set later draws its own icons.
    static QHash<std::pair<QString, int>, QIcon> read;
    QStyle* style = QApplication::style();
    const std::pair<QString, int> key{style->name(), static_cast<int>(pixmap)};
    const auto found = read.constFind(key);
    if (found != read.constEnd()) return *found;
    return *read.insert(key, style->standardIcon(pixmap));
}

}  // namespace nurv
