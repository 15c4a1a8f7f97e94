#pragma once
// The context menu of list rows: entries built from `RowContextAction`s,
// submenus for nested actions, placement that never passes the window's
// edge. The chosen id (also of a nested entry) goes to the row's handler.

#include "ui/kit/row_context_action.h"

#include <QMenu>
#include <QPoint>
#include <QSize>

#include <functional>
#include <vector>

namespace nurv {

inline constexpr int kContextMenuMinWidth = 236;
inline constexpr int kContextMenuMaxWidth = 280;
inline constexpr int kContextMenuEntryHeight = 48;
inline constexpr int kContextSubmenuEntryHeight = 40;

// Where the menu opens for a pointer at `pointer` (overlay coordinates).
QPoint rowContextMenuOrigin(QPoint pointer, QSize overlay);
// The left edge of a submenu for an entry spanning entryLeft..+entryWidth:
// to the right overlapping by 4 px, or to the left when that passes the edge.
int contextSubmenuLeft(int entryLeft, int entryWidth, int overlayWidth);
// A menu's top inside the window: level with its entry (or its origin), moved
// up when its bottom would pass the window's lower edge, never above the top.
int contextSubmenuTop(int entryTop, int menuHeight, int overlayHeight);

// Fills `menu` with the entries of `actions` (dividers, submenus); a chosen
// entry sets the menu's "chosenId" property on the top menu.
void buildContextMenuEntries(QMenu* menu, const std::vector<RowContextAction>& actions);

using ContextActionHandler = std::function<void(const QString& id)>;

// Shows the menu at the pointer's global position over `context`'s window;
// `onChosen` receives the id of a chosen entry, `onClosed` runs when the menu
// closes. Returns the open menu (deleted when it closes).
QMenu* showRowContextMenu(const std::vector<RowContextAction>& actions, QWidget* context,
                          ContextActionHandler onContextAction, QPoint globalPosition,
                          std::function<void()> onClosed = {});

}  // namespace nurv
