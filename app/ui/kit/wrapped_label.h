#pragma once
// A word-wrapped text label in one pixel size, weight and colour on a
// transparent background, as the galleries and client dialogs draw theirs.

#include <QColor>
#include <QString>

class QLabel;
class QWidget;

namespace nurv {

QLabel* makeWrappedLabel(const QString& text, const QString& objectName, QWidget* parent, int pixels, bool bold,
                         const QColor& color);

}  // namespace nurv
