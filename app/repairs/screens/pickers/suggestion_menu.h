#pragma once
// The suggestion menu of the service and part pickers: a tap on a field
// that has choices opens them beside the field, to its right when that
// fits inside the overlay, else to its left; choosing an entry answers it,
// dismissing the menu answers nothing. The picker's menu-open flag is set
// while the menu shows.

#include <QPoint>
#include <QPointer>
#include <QRect>

#include <optional>
#include <string>
#include <vector>

class QWidget;

namespace nurv {

inline constexpr int kSuggestionMenuMinWidth = 236;
inline constexpr int kSuggestionMenuMaxWidth = 280;

// The menu's top left corner in overlay coordinates for a field at `field`
// (also in overlay coordinates): beside the field at its height, its left
// edge at the field's right edge minus 4 when the field's right edge plus
// 236 fits in the overlay, else at the field's left edge minus 232 kept
// between 0 and the overlay width minus 236.
QPoint suggestionMenuPosition(const QRect& field, int overlayWidth);

// Shows the menu of `choices` for `field` over `overlay` (the field's window
// when null) and answers the chosen entry; none when the field is disabled,
// has no choices or the menu was dismissed. `menuOpen` (may be null) is set
// before the menu shows and cleared after it closes, only while `flagOwner`
// (the picker that holds the flag) still lives.
std::optional<std::string> showSuggestionMenu(QWidget* field, QWidget* overlay, const std::vector<std::string>& choices,
                                              bool* menuOpen = nullptr, QPointer<QWidget> flagOwner = {});

}  // namespace nurv
