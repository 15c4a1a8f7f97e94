#pragma once
// A light/dark switch restyles the widgets that are shown instead of
// building them anew, so that nothing a person has typed is lost: every
// colour of the old set in a widget's own style sheet, rich text or set
// palette becomes the colour of the same role in the new set. A colour that
// two roles share in the old set takes the role its property names (text,
// border or fill).

#include "ui/theme/app_colors.h"

#include <QString>

class QWidget;

namespace nurv {

// The sheet with the colours of `from` turned into those of `to`; other
// text and colours are kept.
QString translateThemeColors(const QString& sheet, const AppColors& from, const AppColors& to);

// The widget and its descendants. A theme host (a widget that carries the
// theme's sheet, `applyAppTheme`) keeps its sheet: it is applied anew.
void restyleWidgetTree(QWidget* root, const AppColors& from, const AppColors& to);

// Every window of the program, shown or not, and then every window that
// carries a theme of its own (a dialog) is given the active theme again.
void restyleOpenWindows(const AppColors& from, const AppColors& to);

}  // namespace nurv
