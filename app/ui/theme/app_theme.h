#pragma once
// The theme a widget tree is drawn with: the toolkit palette and the
// component styles built from the active colour set, refined for light or
// dark mode, with compact or standard density. `applyThemeModeRefinements`
// gives the data; `applyAppTheme` puts it on the widget that hosts a tree.

#include "core/base/value_notifier.h"
#include "ui/theme/app_colors.h"

#include <QPalette>
#include <QString>

class QWidget;

namespace nurv {

// Colours and shapes of the components (dividers, list tiles, buttons, input
// fields, cards, dialogs, menus, sheets, tooltips).
struct ThemeComponents {
    QColor page, text, textMuted, surface, divider, inputFill, inputOutline, inputFocus, hint, primary, onPrimary,
        textButton, listIcon, selectedTile, dialogBorder, menuBorder, tooltip, tooltipText, barrier, disabledFill,
        disabledText, scrollHandle, scrollHandleHover;
    int buttonRadius = 14;
    int cardRadius = 12;
    int dialogRadius = 22;
    int menuRadius = 16;
    qreal inputFocusWidth = 1.4;
    qreal dialogBorderWidth = 1.2;
};

struct AppThemeData {
    bool dark = false;
    // Visual density: -2 (compact) or 0 (standard), on both axes.
    int density = -2;
    QPalette palette;
    ThemeComponents components;
    QColor canvas;  // background behind menus and sheets
};

// The component style sheet of a theme at its density.
QString themeStyleSheet(const AppThemeData& theme);

// The theme built from a colour set (the root view's theme) for its mode.
AppThemeData buildAppTheme(const AppColors& colors);
// The theme of the mode: light keeps the built theme and registers the light
// palette extension; dark replaces the colours listed for dark mode.
AppThemeData applyThemeModeRefinements(const AppThemeData& theme, bool dark, bool compact);
// Puts the theme on the widget: palette, component styles, the palette
// extension and the density as the property "visualDensity". The sheet it
// sets is kept as the property `kThemeSheetProperty`, so that rules a host
// adds after it are told apart from the theme's.
void applyAppTheme(QWidget* host, const AppThemeData& theme);
inline constexpr const char* kThemeSheetProperty = "themeSheet";
// Puts the theme of the active set, mode and density on a widget that hosts
// a tree of its own: a dialog or popup is a window of its own and does not
// inherit the palette of the window it opens over.
void applyActiveTheme(QWidget* host);

// The compact workspace preference ("workspace.compact"), true by default.
ValueNotifier<bool>& workspaceCompactMode();

}  // namespace nurv
