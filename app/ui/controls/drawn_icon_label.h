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
// The same label without a sheet of its own, for a container whose one sheet
// gives it no fill and no border (`drawnIconLabelSheet` names it by its
// objectName): Qt parses each widget's own sheet apart.
QLabel* unsheetedDrawnIconLabel(const QIcon& icon, const QColor& color, int size, QWidget* parent,
                                const QString& objectName);
// The rule a container's sheet gives such a label of that objectName.
QString drawnIconLabelSheet(const QString& objectName);

}  // namespace nurv
