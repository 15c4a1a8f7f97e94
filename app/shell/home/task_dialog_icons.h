#pragma once
// The line icons of the task dialogs, drawn in a role colour: the task and
// kind icons, add and close; and the palette colour of each task kind.

#include <QColor>
#include <QIcon>

#include <string>

namespace nurv {

enum class TaskGlyph { task, add, close, spanner, box, checklist, storefront };

QIcon taskGlyphIcon(TaskGlyph glyph, const QColor& color, int size = 20);

// The kind's icon (spanner, box, checklist, storefront) from a task type.
TaskGlyph taskKindGlyph(const std::string& taskType);
// The kind's own palette colour; repair tasks take the danger colour.
QColor taskKindColour(const std::string& taskType);

}  // namespace nurv
