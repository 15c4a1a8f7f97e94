#pragma once
// The select menu drawn in the window's overlay right at its field. Only one
// menu is open in the whole application: the close function of the open one
// lives in one process-wide slot.

#include "ui/fields/select_menu_item.h"

#include <QRect>

#include <functional>
#include <optional>
#include <vector>

class QWidget;

namespace nurv {

// Opening runs forward over 220 ms, closing in reverse over 160 ms.
inline constexpr int kSelectMenuOpenMs = 220;
inline constexpr int kSelectMenuCloseMs = 160;

using SelectMenuCallback = std::function<void(SelectMenuResult)>;

// Closes whatever select menu is open (its result is "not selected"); does
// nothing when none is.
void dismissActiveDropdownMenu();
// True while a select menu is open.
bool selectMenuIsOpen();

// Opens the menu of `items` in the overlay of `context`'s window, anchored at
// `anchorGlobal`; any other open menu closes first. `onResult` runs once,
// when an item is chosen or the menu is closed.
void showSelectMenuOverlay(QWidget* context, std::optional<QVariant> currentValue, std::vector<SelectMenuItem> items,
                           QRect anchorGlobal, SelectMenuStyle style, SelectMenuCallback onResult);

}  // namespace nurv
