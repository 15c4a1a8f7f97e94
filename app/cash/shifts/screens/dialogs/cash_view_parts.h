#pragma once
// The small view parts the cash screens and dialogs share: a wrapped plain
// text label in a colour, size and weight, a transparent scroll area
// without a horizontal bar, the column a dialog's content is laid out in and
// the modal branded dialog with its key and window title.

#include <QColor>
#include <QDialog>
#include <QIcon>
#include <QString>
#include <QStyle>

#include <memory>

class QLabel;
class QScrollArea;
class QVBoxLayout;
class QWidget;

namespace nurv {

struct BrandedDialogParts;

// A word-wrapped plain text in the colour, measured once for each width it
// is asked about (MeasuredLabel). `pixelSize` and `weight` 0: the inherited
// ones.
QLabel* cashTextLabel(const QString& text, const QString& objectName, const QColor& color, int pixelSize = 0,
                      int weight = 0);
QScrollArea* cashScrollArea(QWidget* content);

// A content widget with a vertical layout without margins, 8 px apart;
// `minimumWidth` 0: none.
QWidget* cashDialogColumn(QVBoxLayout*& layout, int minimumWidth = 0);
// A small calendar page drawn in one colour (the work schedule's mark).
QIcon cashCalendarIcon(const QColor& color, int size = 16);
// A head and shoulders drawn in one colour.
QIcon cashPersonIcon(const QColor& color, int size = 20);
// A banknote with a coin drawn in one colour (payments).
QIcon cashBanknoteIcon(const QColor& color, int size = 18);
// The modal branded dialog keyed `objectName`, its title as window title.
std::unique_ptr<QDialog> cashBrandedDialog(BrandedDialogParts parts, const QString& objectName, QWidget* parent);

}  // namespace nurv
