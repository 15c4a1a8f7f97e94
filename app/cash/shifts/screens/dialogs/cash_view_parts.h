#pragma once
// The small view parts the cash screens and dialogs share: a wrapped plain
// text label in a colour, size and weight, and a transparent scroll area
// without a horizontal bar.

#include <QColor>
#include <QString>

class QLabel;
class QScrollArea;
class QWidget;

namespace nurv {

// `pixelSize` and `weight` 0: the inherited ones.
QLabel* cashTextLabel(const QString& text, const QString& objectName, const QColor& color, int pixelSize = 0,
                      int weight = 0);
QScrollArea* cashScrollArea(QWidget* content);

}  // namespace nurv
