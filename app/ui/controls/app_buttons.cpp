/*
 * Gives push buttons and tool buttons their look by turning an AppButtonLook into a set of theme
 * colours, and those into a style sheet and tinted icons. Both the sheet and the icons draw on
 * coloursOf, which keeps a button's text and icon in the same ink. The theme is read at the moment
 * of the call, so a button keeps its colours until the look and the icon are set again.
 */
#include "ui/controls/app_buttons.h"

#include "ui/controls/app_icons.h"
#include "ui/theme/app_colors.h"

#include <QAbstractButton>
#include <QIcon>
#include <QPushButton>
#include <QToolButton>

namespace nurv {

namespace {

struct ButtonColours {
    QColor fill, ink, border, hoverFill, disabledFill, disabledInk, disabledBorder;
};

QColor withAlpha(QColor color, double alpha) {
    color.setAlphaF(static_cast<float>(alpha));
    return color;
}

// The text look leaves the switch and takes the final return, which also gives a value outside the
// enum a usable set. The transparent border keeps the 1px frame, so the looks do not differ in
// size.
ButtonColours coloursOf(AppButtonLook look) {
    const AppColors& c = currentAppColors();
    const QColor clear(0, 0, 0, 0);
    switch (look) {
        case AppButtonLook::filled:
            return {c.primary, c.onPrimary, c.primary, c.primaryStrong, c.border, c.textMuted, c.border};
        case AppButtonLook::danger:
            return {c.danger, c.onPrimary, c.danger, withAlpha(c.danger, 0.85), c.border, c.textMuted, c.border};
        case AppButtonLook::tonal:
            return {withAlpha(c.primary, 0.16),
                    c.primaryStrong,
                    clear,
                    withAlpha(c.primary, 0.26),
                    c.surfaceMuted,
                    c.textMuted,
                    clear};
        case AppButtonLook::outlined:
            return {clear, c.primaryStrong, c.borderStrong, c.primaryTint, clear, c.textMuted, c.border};
        case AppButtonLook::text:
            break;
    }
    return {clear, c.primaryStrong, clear, c.primaryTint, clear, c.textMuted, clear};
}

// Writes #AARRGGBB, so the translucent fills keep their alpha in the style sheet.
QString css(const QColor& color) { return color.name(QColor::HexArgb); }

// A checkable button shows that it is the chosen one (a period, a mode):
// a filled one darker, the others on a tint of the primary under its border.
QColor checkedFill(AppButtonLook look, const ButtonColours& b) {
    if (look == AppButtonLook::filled || look == AppButtonLook::danger) return b.hoverFill;
    return withAlpha(currentAppColors().primary, 0.2);
}

}  // namespace

// The rules after the first weigh the same, so where two states hold at once the later one wins: a
// checked button keeps its checked fill under the mouse, and a disabled checked one shows the
// checked fill with the disabled ink. The first arg() call takes nine strings for %1 to %9 and the
// second fills %10 to %13, so a new placeholder means renumbering both. On filled and danger looks
// focus repeats the normal border, as the primary colour would not stand out there.
QString appButtonStyleSheet(AppButtonLook look, const QString& widgetClass, bool iconOnly) {
    const ButtonColours b = coloursOf(look);
    const bool filled = look == AppButtonLook::filled || look == AppButtonLook::danger;
    const QString shape = iconOnly ? QStringLiteral("border-radius: 8px; padding: 0; min-width: 0; min-height: 0;")
                                   : QStringLiteral("border-radius: 10px; padding: 7px 16px;");
    return QStringLiteral(
               "%1 { background: %2; color: %3; border: 1px solid %4; %5 font-weight: %6; }"
               " %1:hover { background: %7; }"
               " %1:focus { border-color: %8; }"
               " %1:disabled { background: %9; color: %10; border-color: %11; }"
               " %1:checked { background: %12; border-color: %13; }")
        .arg(widgetClass, css(b.fill), css(b.ink), css(b.border), shape,
             filled ? QStringLiteral("700") : QStringLiteral("600"), css(b.hoverFill),
             css(filled ? b.border : currentAppColors().primary), css(b.disabledFill))
        .arg(css(b.disabledInk), css(b.disabledBorder), css(checkedFill(look, b)),
             css(filled ? currentAppColors().primaryStrong : currentAppColors().primary));
}

// Replaces the button's whole style sheet, including the font size rule that makeAppIconButton
// adds. A button that is not a QToolButton gets the QPushButton selector, which matches only
// QPushButton and its subclasses.
void setAppButtonLook(QAbstractButton* button, AppButtonLook look) {
    if (button == nullptr) return;
    const QString widgetClass =
        qobject_cast<QToolButton*>(button) != nullptr ? QStringLiteral("QToolButton") : QStringLiteral("QPushButton");
    button->setStyleSheet(appButtonStyleSheet(look, widgetClass));
    button->setCursor(Qt::PointingHandCursor);
}

// Looks the icon up by the button's text, so the text must be set first. A text with no drawn icon
// leaves the button as it was, still showing the text.
void showGlyphAsDrawnIcon(QToolButton* button, const QColor& ink, int size) {
    const QIcon drawn = appIconForGlyph(button->text());
    if (drawn.isNull()) return;
    button->setIcon(tintedIcon(drawn, ink, size));
    button->setIconSize(QSize(size, size));
    button->setToolButtonStyle(Qt::ToolButtonIconOnly);
}

QToolButton* makeAppIconButton(const QString& glyph, const QString& toolTip, const QString& objectName,
                               AppButtonLook look, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setObjectName(objectName);
    button->setText(glyph);
    button->setToolTip(toolTip);
    // The glyph says little to a screen reader, so the tooltip's words serve as the name.
    button->setAccessibleName(toolTip);
    button->setFixedSize(32, 32);
    button->setStyleSheet(appButtonStyleSheet(look, QStringLiteral("QToolButton"), true) +
                          QStringLiteral(" QToolButton { font-size: 16px; }"));
    button->setCursor(Qt::PointingHandCursor);
    // A sign the program draws an icon for shows that icon in the look's
    // ink; the sign stays the button's text, never shown.
    if (const QIcon drawn = appIconForGlyph(glyph); !drawn.isNull()) {
        setAppButtonIcon(button, drawn, look);
        button->setToolButtonStyle(Qt::ToolButtonIconOnly);
    }
    return button;
}

// A style sheet's color does not tint an icon, so the icon gets its own pixmaps in the look's
// normal and disabled inks. The button must not be null. If neither tint yields an icon, the
// button's present icon is cleared.
void setAppButtonIcon(QAbstractButton* button, const QIcon& icon, AppButtonLook look) {
    const ButtonColours b = coloursOf(look);
    constexpr int kSize = 16;
    QIcon shown;
    const QIcon normal = tintedIcon(icon, b.ink, kSize);
    const QIcon muted = tintedIcon(icon, b.disabledInk, kSize);
    if (!normal.isNull()) shown.addPixmap(normal.pixmap(kSize, kSize), QIcon::Normal);
    if (!muted.isNull()) shown.addPixmap(muted.pixmap(kSize, kSize), QIcon::Disabled);
    button->setIcon(shown);
    button->setIconSize(QSize(kSize, kSize));
}

QPushButton* makeAppButton(const QString& text, const QString& objectName, AppButtonLook look, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(objectName);
    setAppButtonLook(button, look);
    // Inside a dialog a push button is auto-default unless told otherwise, and Enter could then
    // press whichever one has the focus. With this off, Enter goes to the filled button; a danger
    // button is not made the default. A dialog has one default button, so it should hold one
    // filled button.
    button->setAutoDefault(false);
    button->setDefault(look == AppButtonLook::filled);
    return button;
}

}  // namespace nurv
