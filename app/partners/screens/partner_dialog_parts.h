#pragma once
// The small view parts of the partner dialogs: a thin framed card and
// running a dialog over a window as one awaited step.

#include <QColor>
#include <QCoroTask>
#include <QDialog>
#include <QPointer>
#include <QString>

#include <memory>

class QFrame;
class QScrollArea;
class QVBoxLayout;
class QWidget;

namespace nurv {

// A card with a thin border and a vertical layout 6 px apart.
QFrame* partnerCard(const QString& objectName, QVBoxLayout*& layout);

// A frameless scroll area over `content` (resizable) that lets the page
// background show through.
QScrollArea* partnerScrollArea(QWidget* content, const QString& objectName);
// The same area empty, to be placed before its content is set (the content
// then takes the look of the page it lands in once).
QScrollArea* partnerScrollArea(const QString& objectName);
void setPartnerScrollContent(QScrollArea* scroll, QWidget* content);

// Shows the dialog window-modally over `context`'s window, `width` wide
// at most and 24 px inside the application window's edges (a dialog it is
// opened from does not bound it), and awaits its result code
// (0 when the context or the dialog is gone).
QCoro::Task<int> runPartnerDialog(QPointer<QWidget> context, std::unique_ptr<QDialog> dialog, int width = 560);

}  // namespace nurv
