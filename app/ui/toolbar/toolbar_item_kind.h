#pragma once
// How the toolbar editor classifies a toolbar element; every element
// carries its kind as the "toolbarItemKind" property.

#include <QString>

class QWidget;

namespace nurv {

enum class ToolbarItemKind { button, divider, field, label, other };

QString toolbarItemKindName(ToolbarItemKind kind);
void setToolbarItemKind(QWidget* item, ToolbarItemKind kind);

}  // namespace nurv
