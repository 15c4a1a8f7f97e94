#pragma once
// The frame the layout editor's small dialogs share: modal, coloured from the
// active set, a bold title and a column to fill.

#include <QString>

class QDialog;
class QLabel;
class QPushButton;
class QVBoxLayout;

namespace nurv {

// Sets the dialog up and returns its column, the title already in it.
QVBoxLayout* prepareEditorDialog(QDialog& dialog, const QString& objectName, const QString& title, int width);

// A bold field label.
QLabel* editorDialogLabel(const QString& text);
// The style of the dialogs' text fields.
QString editorDialogFieldStyle(const char* widgetClass);
// The error line under the fields, hidden until set.
QLabel* editorDialogErrorLabel(const QString& objectName);

// A text button ("Отмена") or a filled one in the primary colour, which
// is the dialog's default button.
QPushButton* editorDialogButton(const QString& text, const QString& objectName, bool filled);

// The closing row: "Отмена" (rejects the dialog) and the filled confirm
// button, which is returned for the caller to connect.
QPushButton* addEditorDialogButtons(QDialog& dialog, QVBoxLayout* column, const QString& cancelKey,
                                    const QString& confirmText, const QString& confirmKey);

}  // namespace nurv
