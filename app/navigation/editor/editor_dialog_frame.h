#pragma once
// The frame the layout editor's small dialogs share: modal, coloured from the
// active set, a bold title and a column to fill.

#include <QString>

class QDialog;
class QPushButton;
class QVBoxLayout;

namespace nurv {

// Sets the dialog up and returns its column, the title already in it.
QVBoxLayout* prepareEditorDialog(QDialog& dialog, const QString& objectName, const QString& title, int width);

// A text button ("Отмена") or a filled one in the primary colour, which
// is the dialog's default button.
QPushButton* editorDialogButton(const QString& text, const QString& objectName, bool filled);

}  // namespace nurv
