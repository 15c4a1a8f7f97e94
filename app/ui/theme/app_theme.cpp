/*
 * Turns an `AppColors` set into a Qt theme and puts it on a host widget. `buildAppTheme` maps the
 * roles to component colours, `applyThemeModeRefinements` sets the density and overrides the dark
 * look, and `applyAppTheme` writes the result to the host as palette mark, `QPalette` and style
 * sheet. `applyActiveTheme` runs the three in that order, reading the active colours and the two
 * mode notifiers at the moment of the call. The `QPalette` in a theme is a copy made from the
 * components, so code that changes a component must rebuild it.
 */
#include "ui/theme/app_theme.h"

#include "ui/theme/app_palette.h"

#include <QWidget>

namespace nurv {
namespace {

// Drops alpha: `barrier` 0x38102A43 would come out as the opaque #102a43, so a translucent colour
// cannot reach the sheet this way.
QString hex(const QColor& color) { return color.name(QColor::HexRgb); }

// `setColor` without a group fills the active, inactive and disabled groups alike, so disabled
// widgets get their own look from the sheet's `:disabled` rules, not from here.
QPalette paletteOf(const ThemeComponents& c) {
    QPalette palette;
    palette.setColor(QPalette::Window, c.page);
    palette.setColor(QPalette::WindowText, c.text);
    palette.setColor(QPalette::Base, c.inputFill);
    palette.setColor(QPalette::AlternateBase, c.surface);
    palette.setColor(QPalette::Text, c.text);
    palette.setColor(QPalette::PlaceholderText, c.hint);
    palette.setColor(QPalette::Button, c.primary);
    palette.setColor(QPalette::ButtonText, c.onPrimary);
    palette.setColor(QPalette::Highlight, c.selectedTile);
    palette.setColor(QPalette::HighlightedText, c.text);
    palette.setColor(QPalette::ToolTipBase, c.tooltip);
    palette.setColor(QPalette::ToolTipText, c.tooltipText);
    palette.setColor(QPalette::Link, c.textButton);
    return palette;
}

}  // namespace

// Each block fills its own placeholders and is then appended; where two rules weigh the same the
// later one wins, so the order of the blocks matters. Several strings in one `arg` call go in
// together, and each further `arg` takes the lowest number still left.
QString themeStyleSheet(const AppThemeData& theme) {
    const ThemeComponents& c = theme.components;
    // Only the sign of the density counts: compact (-2) pads fields by 4 and 10 px, the normal 0
    // by 6 and 12.
    const int padV = theme.density < 0 ? 4 : 6;
    const int padH = theme.density < 0 ? 10 : 12;
    QString sheet;
    sheet += QStringLiteral("QWidget#appContent { background: %1; color: %2; }").arg(hex(c.page), hex(c.text));
    // `muted` is a dynamic property, which Qt matches when it polishes the widget; a label whose
    // property changes later has to be polished again.
    sheet += QStringLiteral("QLabel { color: %1; } QLabel[muted=\"true\"] { color: %2; }")
                 .arg(hex(c.text), hex(c.textMuted));
    sheet += QStringLiteral("QFrame[divider=\"true\"] { background: %1; max-height: 1px; min-height: 1px; }")
                 .arg(hex(c.divider));
    // The three colours fill %1 to %3, then `padV` goes to %4 and `padH` to %5. The combo box rule
    // further down replaces just the right padding with 28 px, which clears its 24 px drop-down
    // strip, and so has to come after this one.
    sheet += QStringLiteral(
                 "QLineEdit, QPlainTextEdit, QTextEdit, QAbstractSpinBox, QComboBox { background: %1; color: %2; "
                 "border: 1px solid %3; border-radius: 8px; padding: %4px %5px; }")
                 .arg(hex(c.inputFill), hex(c.text), hex(c.inputOutline))
                 .arg(padV)
                 .arg(padH);
    // The combo box's drop-down: a borderless strip with the muted chevron,
    // not the platform's button.
    sheet += QStringLiteral(
                 "QComboBox { padding-right: 28px; } QComboBox:disabled { color: %1; }"
                 "QComboBox::drop-down { subcontrol-origin: padding; subcontrol-position: center right; width: 24px; "
                 "border: none; background: transparent; }"
                 "QComboBox::down-arrow { image: url(%2); width: 12px; height: 12px; }"
                 "QComboBox QAbstractItemView { background: %3; color: %4; selection-background-color: %5; "
                 "selection-color: %4; border: 1px solid %6; }"
                 // The open list is a plain list under the field: the
                 // menu-like one leaves strips above and below its items in
                 // the platform's light window colour.
                 "QComboBox { combobox-popup: 0; }"
                 "QComboBox QAbstractItemView::item { min-height: 26px; padding: 0 8px; }"
                 // A date field with a calendar opens it from the same chevron.
                 "QDateTimeEdit[calendarPopup=\"true\"] { padding-right: 28px; }"
                 "QDateTimeEdit::drop-down { subcontrol-origin: padding; subcontrol-position: center right; "
                 "width: 24px; border: none; background: transparent; }"
                 "QDateTimeEdit::down-arrow { image: url(%2); width: 12px; height: 12px; }")
                 .arg(hex(c.disabledText),
                      theme.dark ? QStringLiteral(":/nurv/assets/chevron_down_dark.svg")
                                 : QStringLiteral(":/nurv/assets/chevron_down_light.svg"),
                      hex(c.surface), hex(c.text), hex(c.selectedTile), hex(c.menuBorder));
    sheet += QStringLiteral("QLineEdit:focus, QPlainTextEdit:focus, QTextEdit:focus { border: %1px solid %2; }")
                 .arg(c.inputFocusWidth)
                 .arg(hex(c.inputFocus));
    // The minimum width applies to the content and the padding comes on top: a button is at least
    // 124 px wide when compact (104 + 2 × 10) and 128 px otherwise. Density leaves the height
    // alone, as the vertical padding is 0.
    sheet += QStringLiteral(
                 "QPushButton { background: %1; color: %2; border: none; border-radius: %3px; min-width: 104px; "
                 "min-height: 40px; padding: 0 %4px; font-weight: 600; }")
                 .arg(hex(c.primary), hex(c.onPrimary))
                 .arg(c.buttonRadius)
                 .arg(padH);
    sheet += QStringLiteral("QPushButton:disabled { background: %1; color: %2; }")
                 .arg(hex(c.disabledFill), hex(c.disabledText));
    // Must follow the `QPushButton:disabled` rule: an attribute and a pseudo-state weigh the same,
    // so the later `transparent` is what keeps a disabled flat button from getting the disabled
    // fill.
    sheet += QStringLiteral(
                 "QPushButton[flat=\"true\"], QToolButton { background: transparent; color: %1; }"
                 "QPushButton[flat=\"true\"]:disabled, QToolButton:disabled { color: %2; }")
                 .arg(hex(c.textButton), hex(c.disabledText));
    // A calendar's month arrows and month and year buttons: a hover of the
    // set's own colour, not the platform's panel (a black square in the
    // dark set).
    sheet += QStringLiteral(
                 "QCalendarWidget QToolButton { border: none; border-radius: 6px; padding: 2px 6px; }"
                 "QCalendarWidget QToolButton:hover, QCalendarWidget QToolButton:pressed { background: %1; }")
                 .arg(hex(c.selectedTile));
    // Colours the captions; a check box's square is styled by the `::indicator` rules below. There
    // `:disabled` follows `:checked` and wins over it, and the more specific `:checked:disabled`
    // then sets the fill and border, while the tick from `:checked` stays.
    sheet += QStringLiteral(
                 "QCheckBox, QRadioButton { color: %1; } QCheckBox:disabled, QRadioButton:disabled "
                 "{ color: %2; }")
                 .arg(hex(c.text), hex(c.disabledText));
    // Check boxes: a rounded box outlined in the muted text colour (it reads
    // on the page and on cards of both themes), filled in primary with the
    // on-primary tick when checked.
    sheet += QStringLiteral(
                 "QCheckBox { spacing: 8px; }"
                 "QCheckBox::indicator { width: 14px; height: 14px; border: 2px solid %1; border-radius: 5px; "
                 "background: %2; }"
                 "QCheckBox::indicator:hover { border-color: %3; }"
                 "QCheckBox::indicator:checked { background: %3; border-color: %3; image: url(%4); }"
                 "QCheckBox::indicator:disabled { background: %5; border-color: %5; }"
                 "QCheckBox::indicator:checked:disabled { background: %6; border-color: %6; }")
                 .arg(hex(c.hint), hex(c.inputFill), hex(c.primary),
                      theme.dark ? QStringLiteral(":/nurv/assets/check_on_dark.svg")
                                 : QStringLiteral(":/nurv/assets/check_on_light.svg"),
                      hex(c.disabledFill), hex(c.disabledText));
    // Scroll bars: a thin rounded handle on a clear track, no arrow buttons.
    sheet += QStringLiteral(
                 "QScrollBar:vertical { background: transparent; width: 10px; margin: 0; border: none; }"
                 "QScrollBar:horizontal { background: transparent; height: 10px; margin: 0; border: none; }"
                 "QScrollBar::handle { background: %1; border-radius: 3px; margin: 2px; }"
                 "QScrollBar::handle:vertical { min-height: 28px; }"
                 "QScrollBar::handle:horizontal { min-width: 28px; }"
                 "QScrollBar::handle:hover, QScrollBar::handle:pressed { background: %2; }"
                 "QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; border: none; background: none; }"
                 "QScrollBar::add-page, QScrollBar::sub-page { background: transparent; }"
                 "QAbstractScrollArea::corner { background: transparent; }")
                 .arg(hex(c.scrollHandle), hex(c.scrollHandleHover));
    // The transparent text colour hides the percentage, which leaves the chunk as the sign of
    // progress.
    sheet += QStringLiteral(
                 "QProgressBar { background: %1; border: none; border-radius: 3px; color: transparent; }"
                 "QProgressBar::chunk { background: %2; border-radius: 3px; }")
                 .arg(hex(c.divider), hex(c.primary));
    sheet += QStringLiteral("QFrame[card=\"true\"] { background: %1; border: 1px solid %2; border-radius: %3px; }")
                 .arg(hex(c.surface), hex(c.divider))
                 .arg(c.cardRadius);
    sheet +=
        QStringLiteral("QFrame[dialogFrame=\"true\"] { background: %1; border: %2px solid %3; border-radius: %4px; }")
            .arg(hex(c.surface))
            .arg(c.dialogBorderWidth)
            .arg(hex(c.dialogBorder))
            .arg(c.dialogRadius);
    // A menu's entries inset from its rounded edge, icons in a column of
    // their own and the text after them, the entry under the pointer marked.
    sheet += QStringLiteral(
                 "QMenu { background: %1; color: %2; border: 1px solid %3; border-radius: %4px; padding: 6px 0; }"
                 "QMenu::item { padding: 8px 18px 8px 24px; background: transparent; }"
                 "QMenu::item:selected { background: %5; }"
                 "QMenu::item:disabled { color: %6; }"
                 "QMenu::icon { padding-left: 16px; }"
                 "QMenu::separator { height: 1px; background: %3; margin: 4px 12px; }")
                 .arg(hex(c.surface), hex(c.text), hex(c.menuBorder))
                 .arg(c.menuRadius)
                 .arg(hex(c.selectedTile), hex(c.disabledText));
    sheet += QStringLiteral("QListView, QListWidget { background: %1; color: %2; selection-background-color: %3; }")
                 .arg(hex(c.surface), hex(c.text), hex(c.selectedTile));
    sheet += QStringLiteral("QToolTip { background: %1; color: %2; border-radius: 10px; font-weight: 600; }")
                 .arg(hex(c.tooltip), hex(c.tooltipText));
    return sheet;
}

// Maps roles to components; sizes, radii and density are not set here and keep their defaults.
// Several components share a role: hint and disabled text are both `textMuted`, so changing that
// role moves them together.
AppThemeData buildAppTheme(const AppColors& colors) {
    AppThemeData theme;
    theme.dark = colors.isDark;
    theme.canvas = colors.pageBackground;
    ThemeComponents& c = theme.components;
    c.page = colors.pageBackground;
    c.text = colors.text;
    c.textMuted = colors.textMuted;
    c.surface = colors.surface;
    c.divider = colors.border;
    c.inputFill = colors.fieldFill;
    c.inputOutline = colors.borderStrong;
    c.inputFocus = colors.primary;
    c.hint = colors.textMuted;
    c.primary = colors.primary;
    c.onPrimary = colors.onPrimary;
    c.textButton = colors.primaryStrong;
    c.listIcon = colors.primaryStrong;
    c.selectedTile = colors.primaryTint;
    c.dialogBorder = colors.overlayBorder;
    c.menuBorder = colors.overlayBorder;
    // Tooltips invert the page: the text colour becomes the background and the surface colour the
    // text, which in the light set gives white on #102A43.
    c.tooltip = colors.text;
    c.tooltipText = colors.surface;
    c.barrier = colors.barrier;
    c.disabledFill = colors.border;
    c.disabledText = colors.textMuted;
    // A factor of 112 divides the HSV value by 1.12: the light `borderStrong` #D5E0EA falls from
    // 234 to about 209, so the handle stands out a little more than an outline.
    c.scrollHandle = colors.borderStrong.darker(112);
    c.scrollHandleHover = colors.textMuted;
    theme.palette = paletteOf(c);
    return theme;
}

// Works on a copy, so the given theme stays as it was. A light theme gets only the flag and the
// density; for a dark one the fixed colours below override what `buildAppTheme` mapped.
// `textMuted` is not among them and keeps its mapped value, so a theme passed with `dark` should
// be built from the dark set.
AppThemeData applyThemeModeRefinements(const AppThemeData& theme, bool dark, bool compact) {
    AppThemeData refined = theme;
    refined.dark = dark;
    refined.density = compact ? -2 : 0;
    if (!dark) return refined;
    ThemeComponents& c = refined.components;
    c.page = QColor(0x0F, 0x16, 0x1D);
    c.text = QColor(0xE6, 0xED, 0xF3);
    c.hint = QColor(0x9A, 0xAB, 0xBB);
    c.surface = QColor(0x18, 0x22, 0x2C);
    c.divider = QColor(0x26, 0x33, 0x3F);
    c.inputFill = QColor(0x12, 0x1B, 0x23);
    c.inputOutline = QColor(0x33, 0x43, 0x52);
    c.inputFocus = QColor(0x3F, 0xB6, 0xD8);
    c.primary = QColor(0x3F, 0xB6, 0xD8);
    c.onPrimary = QColor(0x06, 0x1C, 0x24);
    c.textButton = QColor(0x7F, 0xD3, 0xEA);
    c.listIcon = QColor(0x7F, 0xD3, 0xEA);
    c.selectedTile = QColor(0x12, 0x38, 0x4A);
    c.dialogBorder = QColor(0x26, 0x33, 0x3F);
    c.menuBorder = QColor(0x26, 0x33, 0x3F);
    // Not inverted as in `buildAppTheme`: the dark tooltip is a dark box with light text.
    c.tooltip = QColor(0x16, 0x21, 0x2B);
    c.tooltipText = QColor(0xE6, 0xED, 0xF3);
    c.barrier = QColor(0, 0, 0, 153);
    c.disabledFill = QColor(0x26, 0x33, 0x3F);
    c.disabledText = QColor(0x9A, 0xAB, 0xBB);
    c.scrollHandle = QColor(0x33, 0x43, 0x52);
    c.scrollHandleHover = QColor(0x9A, 0xAB, 0xBB);
    c.buttonRadius = 14;
    c.cardRadius = 12;
    c.dialogRadius = 22;
    c.menuRadius = 16;
    c.inputFocusWidth = 1.4;
    c.dialogBorderWidth = 1.2;
    refined.canvas = QColor(0x0F, 0x16, 0x1D);
    // Has to come after the overrides, because the palette in the copy was made from the earlier
    // component values.
    refined.palette = paletteOf(c);
    return refined;
}

// The host's own earlier style sheet is replaced whole, so rules set on it elsewhere are lost;
// widgets below keep their own sheets, which win over this one.
void applyAppTheme(QWidget* host, const AppThemeData& theme) {
    if (!host) return;
    // The palette extension first: views that read it when their palette
    // changes find the new one.
    registerAppPalette(host, theme.dark);
    host->setProperty("visualDensity", theme.density);
    host->setPalette(theme.palette);
    const QString sheet = themeStyleSheet(theme);
    // Stored before the sheet is set, so that code run by the restyling reads the new one.
    host->setProperty(kThemeSheetProperty, sheet);
    host->setStyleSheet(sheet);
}

void applyActiveTheme(QWidget* host) {
    applyAppTheme(host, applyThemeModeRefinements(buildAppTheme(currentAppColors()), appDarkMode().value(),
                                                  workspaceCompactMode().value()));
}

// Starts as true, so until it is changed `applyActiveTheme` uses density -2 and the narrower
// padding.
ValueNotifier<bool>& workspaceCompactMode() {
    static ValueNotifier<bool> notifier(true);
    return notifier;
}

}  // namespace nurv
