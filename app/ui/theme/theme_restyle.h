#pragma once
// A light/dark switch restyles the widgets that are shown instead of
// building them anew, so that nothing a person has typed is lost: every
// colour of the old set in a widget's own style sheet, rich text or set
// palette becomes the colour of the same role in the new set. A colour that
// two roles share in the old set takes the role its property names (text,
// border or fill).

#include "ui/theme/app_colors.h"

#include <QString>

class QIcon;
class QSize;
class QWidget;

namespace nurv {

// For what keeps the colours of the theme it was made in outside sheets and
// palettes (a list's built rows): a colour of the light (`fromDark` false) or
// dark set as the same role's colour in the active set, as a text's or a
// fill's; unchanged when the sets are one or no role has it.
QColor colorOfActiveTheme(const QColor& color, bool fromDark, bool text);
// An icon drawn in one colour of that set, in its counterpart of the active
// set (at `size`); unchanged when the sets are one.
QIcon iconOfActiveTheme(const QIcon& icon, bool fromDark, const QSize& size);

// Every window of the program, shown or not, and then every window that
// carries a theme of its own (a dialog) is given the active theme again.
void restyleOpenWindows(const AppColors& from, const AppColors& to);

}  // namespace nurv
