#pragma once
// The context menu of list rows: entries built from `RowContextAction`s,
// submenus for nested actions, placement that never passes the window's
// edge. The chosen id (also of a nested entry) goes to the row's handler.

#include "ui/kit/row_context_action.h"

#include <QColor>
#include <QMenu>
#include <QPoint>
#include <QSize>

#include <functional>
#include <optional>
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

// The entry of a row menu that stands for an action with nested actions.
struct PopupSubmenuEntry {
    RowContextAction action;
};

struct PopupSubmenuEntryState {
    bool hovered = false;  // the pointer is over the entry
    bool open = false;     // its nested menu is shown
};

// How the entry draws now: its content colour (none: the menu's default),
// the hover background, the opacity, and whether a click opens the menu.
struct PopupSubmenuEntryLook {
    std::optional<QColor> content;
    std::optional<QColor> background;
    double opacity = 1.0;
    bool clickable = true;
    bool showsIcon = false;
};
inline constexpr int kSubmenuEntryPadding = 16;
inline constexpr int kSubmenuEntryIcon = 18;
inline constexpr int kSubmenuEntryGap = 10;

// Danger colour only while destructive and enabled; the hover background
// while hovered; 45 % opacity and no click while disabled.
PopupSubmenuEntryLook popupSubmenuEntryLook(const PopupSubmenuEntry& entry, const PopupSubmenuEntryState& state,
                                            QColor danger, QColor hover);
// Whether the nested menu may open now: not while it is open, for a
// disabled action or one without nested actions. Sets `open` when it may.
bool openNestedActionMenu(PopupSubmenuEntryState& state, const RowContextAction& action);

// Fills `menu` with the entries of `actions` (dividers, submenus); a chosen
// entry sets the menu's "chosenId" property on the top menu. An entry with
// nested actions stays the toolkit's submenu entry (its keys and placement
// are the toolkit's) and draws as `popupSubmenuEntryLook` says; an entry in
// a role colour is as wide as its icon and label need within the menu's
// 236–280 px, so a long bold label is not cut.
void buildRowMenuEntries(QMenu* menu, const std::vector<RowContextAction>& actions);
inline void buildContextMenuEntries(QMenu* menu, const std::vector<RowContextAction>& actions) {
    buildRowMenuEntries(menu, actions);
}

using ContextActionHandler = std::function<void(const QString& id)>;

// Shows the menu at the pointer's global position over `context`'s window;
// `onChosen` receives the id of a chosen entry, `onClosed` runs when the menu
// closes. Returns the open menu (deleted when it closes).
QMenu* showRowContextMenu(const std::vector<RowContextAction>& actions, QWidget* context,
                          ContextActionHandler onContextAction, QPoint globalPosition,
                          std::function<void()> onClosed = {});

}  // namespace nurv
