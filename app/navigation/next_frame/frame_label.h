#pragma once
// The plain coloured text label that the frame's views build their rows of.

#include <QColor>
#include <QLabel>
#include <QString>

namespace nurv {

// A label in `color`, optionally at a pixel size and weight (0: inherited).
QLabel* frameLabel(const QString& text, const QColor& color, QWidget* parent, int pixelSize = 0, int weight = 0);

}  // namespace nurv
