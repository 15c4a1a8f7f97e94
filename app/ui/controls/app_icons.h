#pragma once
// The drawn icons built into the module (":/nurv/assets/…") and their
// single-colour form: an icon is drawn in the colour of the text beside it,
// so it reads on any fill.

#include "ui/theme/icon_ink.h"

#include <QColor>
#include <QIcon>
#include <QImage>
#include <QStyle>

#include <optional>

namespace nurv {

// The drawn icon ":/nurv/assets/<name>.svg", read once and shared (the
// named ones below are such icons).
QIcon appAssetIcon(const QString& name);

// The update icon (a circular arrow around a downward arrow).
QIcon appUpdateIcon();
// The refresh icon (a circular arrow).
QIcon appRefreshIcon();
// The download icon (an arrow down onto a line).
QIcon appDownloadIcon();

// A bank card, a floppy disk (save), a padlock, a clock face and an eye
// (view only): drawn instead of emoji, which not every system's fonts have.
QIcon appCardIcon();
QIcon appSaveIcon();
QIcon appLockIcon();
QIcon appClockIcon();
QIcon appEyeIcon();
// A lightning bolt (the quick actions).
QIcon appBoltIcon();
// A check mark (a form's confirming action: a sale), a plus (adding) and a
// waste bin (deleting).
QIcon appDoneIcon();
QIcon appPlusIcon();
QIcon appTrashIcon();
// A magnifying glass (a search field's leading mark).
QIcon appSearchIcon();
// A cross (cancelling, removing a row), a calendar page (picking a date),
// an arrow into a door (signing in), a warning triangle, a picture that
// failed to load, an arrow to the right (opening what a row names), two
// people with a plus (adding colleagues), an arrow turning back (a return)
// and a page of text (a document).
QIcon appCrossIcon();
// A cross drawn here in one colour, `side` pixels square (at the screen's
// pixel ratio): read from no file, so it loads no image plugin.
QIcon drawnCrossIcon(const QColor& ink, int side);
QIcon appCalendarIcon();
QIcon appSignInIcon();
QIcon appWarningIcon();
QIcon appBrokenImageIcon();
QIcon appArrowRightIcon();
QIcon appGroupAddIcon();
QIcon appReturnIcon();
QIcon appDocumentIcon();
// An information mark (a circled i).
QIcon appInfoIcon();
// A picture (a photo's frame with a hill and the sun).
QIcon appImageIcon();
// A pencil (editing), an arrow out of a box (opening on its own page) and a
// clock face with an arrow turning back (a history).
QIcon appEditIcon();
QIcon appOpenInNewIcon();
QIcon appHistoryIcon();
// What a found record is: a person, a bike, a storage box, a hammer crossed
// with a screwdriver (a repair).
QIcon appPersonIcon();
QIcon appBikeIcon();
QIcon appBoxIcon();
QIcon appToolsIcon();
// An event's mark: a check in a circle, a circle struck through (blocked), a
// timer struck through (run out), a square in a circle (stopped) and a
// mouse pointer.
QIcon appCheckCircleIcon();
QIcon appBlockedIcon();
QIcon appTimerOffIcon();
QIcon appStopIcon();
QIcon appPointerIcon();
// Arrows up, down, up and down (a table's sort), and up to the right (an
// action that leads on).
QIcon appArrowUpIcon();
QIcon appArrowDownIcon();
QIcon appArrowUpDownIcon();
QIcon appArrowUpRightIcon();
// A chevron down (a menu that opens below) and a map pin (a point).
// Six dots: a handle that drags a row.
QIcon appDragIcon();
QIcon appChevronDownIcon();
QIcon appPinIcon();
// Chevrons to the left and right (a calendar's previous and next month).
QIcon appChevronLeftIcon();
QIcon appChevronRightIcon();
// The drawn icon for the name a widget gives its picture (its "iconName"
// property: "search", "sync", "pedal_bike", "menu_book"…); the information
// mark for a name it does not know.
QIcon appIconNamed(const QString& iconName);
// The drawn icon for a sign a control was given as its picture («✕», «⟳»,
// «✎», «↑», «☀»…); an empty icon for any other text.
QIcon appIconForGlyph(const QString& glyph);
// The drawn icon that stands where a dialog would show one of the style's
// standard marks (a warning, a question, done, save, close, a list of
// details): the style's own images bring no transparency of their own and
// draw as filled blocks once tinted.
QIcon appDrawnIconFor(QStyle::StandardPixmap mark);
// The icon's shape filled with one colour at the given size (device pixel
// ratio of the screen); an empty icon gives an empty icon.
QIcon tintedIcon(const QIcon& icon, const QColor& color, int size);

}  // namespace nurv
