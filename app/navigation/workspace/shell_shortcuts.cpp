#include "navigation/workspace/shell_shortcuts.h"

#include "ui/theme/whole_keyboard.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

#include <algorithm>

namespace nurv {
namespace {

bool isEditableText(const QWidget* widget) {
    if (auto* line = qobject_cast<const QLineEdit*>(widget)) return !line->isReadOnly();
    if (auto* text = qobject_cast<const QTextEdit*>(widget)) return !text->isReadOnly();
    if (auto* plain = qobject_cast<const QPlainTextEdit*>(widget)) return !plain->isReadOnly();
    if (auto* spin = qobject_cast<const QAbstractSpinBox*>(widget)) return !spin->isReadOnly();
    if (auto* combo = qobject_cast<const QComboBox*>(widget)) return combo->isEditable();
    return false;
}

}  // namespace

void closeOpenPopups() {
    // Each close takes the top popup away; one that refuses to close ends
    // the walk.
    for (QWidget* popup = QApplication::activePopupWidget(); popup != nullptr;) {
        popup->close();
        QWidget* next = QApplication::activePopupWidget();
        if (next == popup) break;
        popup = next;
    }
}

bool isSearchShortcut(const QKeyEvent& event) {
    if (event.type() != QEvent::KeyPress) return false;
    if ((event.modifiers() & Qt::ControlModifier) && event.key() == Qt::Key_K) return true;
    if (event.key() == Qt::Key_QuoteLeft) return true;
    const QString text = event.text();
    return text == QStringLiteral("`") || text == QStringLiteral("ё") || text == QStringLiteral("Ё");
}

bool isTextFieldFocused() {
    // While a popup is open the keyboard goes to it, not to the field that
    // had the focus below it.
    const QWidget* start = QApplication::focusWidget();
    if (const QWidget* popup = QApplication::activePopupWidget())
        start = popup->focusWidget() != nullptr ? popup->focusWidget() : popup;
    // A field that is no longer on screen (a closed palette's, whose window
    // kept the focus) takes no typing: it does not hold the shortcut back.
    if (start != nullptr && !start->isVisible()) return false;
    for (const QWidget* widget = start; widget; widget = widget->parentWidget()) {
        if (isEditableText(widget)) return true;
    }
    return false;
}

ShortcutResult handleShellShortcutKey(const QKeyEvent& event, bool signedIn, const std::function<bool()>& openPalette) {
    if (!isSearchShortcut(event) || !signedIn) return ShortcutResult::ignored;
    // A text field types the key; the remote screen sends it to the point.
    if (isTextFieldFocused() || focusTakesWholeKeyboard()) return ShortcutResult::ignored;
    // An open menu would keep the keyboard and stand over the palette.
    closeOpenPopups();
    return openPalette && openPalette() ? ShortcutResult::handled : ShortcutResult::ignored;
}

bool canOpenGlobalSearchPalette(bool hostBusy, const std::vector<AppSection>& offeredSections) {
    return !hostBusy && !offeredSections.empty();
}

std::vector<AppSection> globalSearchPaletteSections(const std::vector<AppSection>& hostSections) {
    const bool centre =
        std::find(hostSections.begin(), hostSections.end(), AppSection::superAdminCenter) != hostSections.end();
    std::vector<AppSection> sections;
    for (AppSection section : hostSections) {
        if (section == AppSection::repair) continue;
        if (centre && (section == AppSection::users || section == AppSection::points ||
                       section == AppSection::export_ || section == AppSection::diagnostics)) {
            continue;
        }
        sections.push_back(section);
    }
    return sections;
}

ShellShortcutFilter::ShellShortcutFilter(std::function<bool()> signedIn, std::function<bool()> openPalette,
                                         QObject* parent)
    : QObject(parent), signedIn_(std::move(signedIn)), openPalette_(std::move(openPalette)) {}

bool ShellShortcutFilter::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (handleShellShortcutKey(*key, signedIn_ && signedIn_(), openPalette_) == ShortcutResult::handled) {
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace nurv
