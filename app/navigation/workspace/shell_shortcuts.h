#pragma once
// The keyboard route to the global search palette: Ctrl+K or the backquote
// key outside a text field, for a signed-in user, asks the palette host to
// open; in a text field the key types as usual, and a widget that takes the
// whole keyboard (ui/theme/whole_keyboard.h) gets it.

#include "core/enums/enums_navigation.h"

#include <QObject>

#include <functional>
#include <vector>

class QKeyEvent;

namespace nurv {

enum class ShortcutResult { handled, ignored };

// A key-down with Ctrl (either) and K, or the backquote key: the logical
// backquote, or "ё"/"Ё" which the same physical key gives in the Russian
// layout.
bool isSearchShortcut(const QKeyEvent& event);
// The focus widget (the open popup's, while one is open) is an editable
// text field or lies inside one.
bool isTextFieldFocused();
// Closes the open popups (menus), the top one first.
void closeOpenPopups();

// `openPalette` asks the palette host and says whether the palette opened;
// an open menu is closed first.
ShortcutResult handleShellShortcutKey(const QKeyEvent& event, bool signedIn, const std::function<bool()>& openPalette);

// The host is not busy and offers at least one section.
bool canOpenGlobalSearchPalette(bool hostBusy, const std::vector<AppSection>& offeredSections);
// The host's sections without repair; with the control centre also without
// users, points, export and diagnostics.
std::vector<AppSection> globalSearchPaletteSections(const std::vector<AppSection>& hostSections);

// Watches the key presses of a window and routes the search shortcut.
class ShellShortcutFilter : public QObject {
    Q_OBJECT
public:
    ShellShortcutFilter(std::function<bool()> signedIn, std::function<bool()> openPalette, QObject* parent = nullptr);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::function<bool()> signedIn_;
    std::function<bool()> openPalette_;
};

}  // namespace nurv
