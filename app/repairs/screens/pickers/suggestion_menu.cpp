/*
 * Places and runs the suggestion menu as one blocking call. showSuggestionMenu maps the field into
 * overlay coordinates, lets suggestionMenuPosition pick the side, and turns the chosen action back
 * into the caller's string.
 */
#include "repairs/screens/pickers/suggestion_menu.h"

#include "core/base/text.h"

#include <QAction>
#include <QMenu>
#include <QWidget>

#include <algorithm>

namespace nurv {

QPoint suggestionMenuPosition(const QRect& field, int overlayWidth) {
    // QRect::right() is the last pixel inside; the edge is one past it.
    const int fieldRightEdge = field.x() + field.width();
    if (fieldRightEdge + kSuggestionMenuMinWidth <= overlayWidth) return {fieldRightEdge - 4, field.y()};
    // In an overlay narrower than the menu this becomes 0, which keeps the clamp's upper bound
    // from falling below its lower one.
    const int highest = std::max(0, overlayWidth - kSuggestionMenuMinWidth);
    // Shifting by 232, not 236, gives the same 4 pixel overlap as on the right: a field at 500
    // puts a menu of minimum width at 268 to 504.
    return {std::clamp(field.x() - 232, 0, highest), field.y()};
}

std::optional<std::string> showSuggestionMenu(QWidget* field, QWidget* overlay, const std::vector<std::string>& choices,
                                              bool* menuOpen, QPointer<QWidget> flagOwner) {
    if (field == nullptr || !field->isEnabled() || choices.empty()) return std::nullopt;
    QWidget* over = overlay != nullptr ? overlay : field->window();
    const QRect place(field->mapTo(over, QPoint(0, 0)), field->size());
    QMenu menu(field);
    menu.setObjectName(QStringLiteral("suggestion-menu"));
    menu.setMinimumWidth(kSuggestionMenuMinWidth);
    menu.setMaximumWidth(kSuggestionMenuMaxWidth);
    for (const std::string& choice : choices) menu.addAction(toQString(choice));
    if (menuOpen != nullptr) *menuOpen = true;
    QAction* chosen = menu.exec(over->mapToGlobal(suggestionMenuPosition(place, over->width())));
    // Cleared only while the picker that owns the flag is still there.
    if (menuOpen != nullptr && !flagOwner.isNull()) *menuOpen = false;
    if (chosen == nullptr) return std::nullopt;
    const QList<QAction*> actions = menu.actions();
    // Actions were added in the order of the choices, so the position identifies the choice even
    // when two texts are equal. A result of -1 becomes a huge unsigned number and is caught by the
    // bounds check.
    const auto index = static_cast<std::size_t>(actions.indexOf(chosen));
    if (index >= choices.size()) return std::nullopt;
    return choices[index];
}

}  // namespace nurv
