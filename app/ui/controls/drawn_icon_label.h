#pragma once
// A label that shows one of the application's drawn icons in one colour (the
// colour of the text beside it), at a square size, on no fill of its own.

#include <QColor>
#include <QIcon>
#include <QString>

class QLabel;
class QWidget;

namespace nurv {

QLabel* drawnIconLabel(const QIcon& icon, const QColor& color, int size, QWidget* parent = nullptr,
                       const QString& objectName = QString());

}  // namespace nurv
