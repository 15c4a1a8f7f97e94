#pragma once
// How the toolbar editor identifies a toolbar element: every element carries
// its kind as the "toolbarItemKind" property and, for buttons, fields,
// captions and metrics, the text that names it as "toolbarItemText". The
// kind words enter the stored panel ids of the layout, so they never change.

#include <QString>

class QWidget;

namespace nurv {

enum class ToolbarItemKind { button, divider, field, label, metric, search, dropdown, filter, date, toggle, block };

QString toolbarItemKindName(ToolbarItemKind kind);
void setToolbarItemKind(QWidget* item, ToolbarItemKind kind, const QString& text = QString());
// The kind an element carries; `block` for a widget without one.
ToolbarItemKind toolbarItemKindOf(const QWidget* item);
QString toolbarItemTextOf(const QWidget* item);

}  // namespace nurv
