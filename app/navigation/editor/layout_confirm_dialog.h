#pragma once
// The layout editor's yes/no question: a title, a text, "Отмена" and a
// filled button with the confirm label.

#include <string>

class QWidget;

namespace nurv {

// True only when the confirm button was pressed; any other close is false.
bool confirmLayoutChange(QWidget* parent, const std::string& title, const std::string& text,
                         const std::string& confirmLabel);

// "Удалить «<title>»?" for a custom section of the menu editor.
bool confirmCustomSectionDelete(QWidget* parent, const std::string& title);

}  // namespace nurv
