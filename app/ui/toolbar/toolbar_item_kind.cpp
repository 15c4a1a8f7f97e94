#include "ui/toolbar/toolbar_item_kind.h"

#include <QWidget>

namespace nurv {

QString toolbarItemKindName(ToolbarItemKind kind) {
    switch (kind) {
        case ToolbarItemKind::button:
            return QStringLiteral("button");
        case ToolbarItemKind::divider:
            return QStringLiteral("divider");
        case ToolbarItemKind::field:
            return QStringLiteral("field");
        case ToolbarItemKind::label:
            return QStringLiteral("label");
        case ToolbarItemKind::other:
            break;
    }
    return QStringLiteral("other");
}

void setToolbarItemKind(QWidget* item, ToolbarItemKind kind) {
    item->setProperty("toolbarItemKind", toolbarItemKindName(kind));
}

}  // namespace nurv
