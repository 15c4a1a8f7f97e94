#pragma once
// The looks of the application's buttons, coloured from the active set: the
// filled primary button, the danger button, the tonal button, the outlined
// and the text button. Each look has its hover and disabled state, so a
// button reads the same in a dialog (a window of its own) as in the
// workspace.

#include <QIcon>
#include <QString>

class QAbstractButton;
class QPushButton;
class QToolButton;
class QWidget;

namespace nurv {

enum class AppButtonLook { filled, danger, tonal, outlined, text };

// The style sheet of the look for buttons of `widgetClass` ("QPushButton",
// "QToolButton").
// An icon button is a square without padding.
QString appButtonStyleSheet(AppButtonLook look, const QString& widgetClass = QStringLiteral("QPushButton"),
                            bool iconOnly = false);

// Gives the button the look (its own style sheet, so it wins over the
// theme's default button).
void setAppButtonLook(QAbstractButton* button, AppButtonLook look);

// Puts a drawn icon (app_icons) before the button's text, in the look's
// text colour (muted while the button is disabled).
void setAppButtonIcon(QAbstractButton* button, const QIcon& icon, AppButtonLook look);

// A tool button given a sign as its text («✕», «⟳», «☀»…) shows the
// program's drawn icon for it in one ink, the icon alone; the sign stays
// its text, never shown. A sign without a drawn icon is left as it is.
void showGlyphAsDrawnIcon(QToolButton* button, const QColor& ink, int size = 16);

// A push button of the look with the object name; the filled one is the
// dialog's default button (Enter presses it), the others never are.
QPushButton* makeAppButton(const QString& text, const QString& objectName, AppButtonLook look,
                           QWidget* parent = nullptr);

// A square icon button (32 × 32) of the look showing a glyph, with its
// tooltip; the program's drawn icon stands for a sign it has one for
// (appIconForGlyph).
QToolButton* makeAppIconButton(const QString& glyph, const QString& toolTip, const QString& objectName,
                               AppButtonLook look, QWidget* parent = nullptr);

}  // namespace nurv
