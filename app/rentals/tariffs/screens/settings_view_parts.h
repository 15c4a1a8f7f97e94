#pragma once
// Small building blocks of the tariff settings and document rules views:
// headings, secondary texts, framed cards and the dialog frame, all coloured
// from the active colour set.

#include <QString>

#include <functional>
#include <string>

class QDialog;
class QFrame;
class QLabel;
class QLineEdit;
class QObject;
class QVBoxLayout;
class QWidget;

namespace nurv {

inline QString qtText(const std::string& text) { return QString::fromStdString(text); }

QLabel* headingLabel(const QString& text, int size = 14, const QString& objectName = QString());
QLabel* noteText(const QString& text, const QString& objectName = QString());
// A bordered card of the surface colour; `raised` uses the raised surface.
QFrame* settingsCard(const QString& objectName, bool raised = false);
// A caption above the field.
QWidget* captionedField(const QString& caption, QWidget* field);
QLineEdit* lineField(const std::string& text, const QString& objectName, const QString& hint = QString());
// The dialog's surface and text colours, its title and a modal frame; the
// returned column holds the content.
QVBoxLayout* frameDialog(QDialog* dialog, const QString& objectName, const QString& title);
// Runs `action` once the current event is handled, unless `owner` is gone by
// then: a dialog body is rebuilt only after the signal of its own field returns.
void afterCurrentEvent(QObject* owner, std::function<void()> action);
// Takes `body` out of `outer` (deleted later) and puts a fresh body in its
// place; returns the new body's column, without margins.
QVBoxLayout* replaceDialogBody(QVBoxLayout* outer, QWidget*& body, int spacing);

}  // namespace nurv
