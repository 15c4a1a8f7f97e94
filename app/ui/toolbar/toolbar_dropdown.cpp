/*
 * Turns option lists into menu items for two select fields and gives both the same look, height
 * and way of choosing the starting value. Each constructor hands its items to the base class, then
 * checks the wanted value against a freshly built copy of the same list before setting it. A
 * user's choice arrives as a variant and leaves as a string through one shared wrapper.
 */
#include "ui/toolbar/toolbar_dropdown.h"

#include "ui/toolbar/toolbar_item_kind.h"

namespace nurv {

namespace {

SelectFieldOptions dropdownOptions() {
    SelectFieldOptions options;
    options.dense = true;
    options.filled = true;
    options.ellipsis = true;
    return options;
}

// Returns null for a disabled dropdown or a missing callback; wrapping an empty function instead
// would throw when it is called.
SelectField::ChangeCallback forward(DropdownChange onChanged, bool enabled) {
    if (!enabled || !onChanged) return nullptr;
    return [onChanged = std::move(onChanged)](const QVariant& value) { onChanged(value.toString()); };
}

}  // namespace

// Options "A" and "B" give three items, with values "", "A" and "B".
std::vector<SelectMenuItem> toolbarDropdownItems(const QStringList& options) {
    std::vector<SelectMenuItem> items{{QString(), QStringLiteral("Все")}};
    for (const QString& option : options) items.push_back({option, option});
    return items;
}

std::vector<SelectMenuItem> listFilterDropdownItems(const std::vector<ChoiceOption>& options) {
    std::vector<SelectMenuItem> items;
    for (const ChoiceOption& option : options) items.push_back({option.value, option.label});
    return items;
}

// In a toolbar dropdown the "" result matches the "Все" item; in a list filter it matches only if
// an option has an empty value.
QString dropdownShownValue(const QString& selected, const std::vector<SelectMenuItem>& items) {
    for (const SelectMenuItem& item : items) {
        if (item.value.toString() == selected) return selected;
    }
    return QString();
}

ToolbarDropdown::ToolbarDropdown(const QString& selected, const QStringList& options, DropdownChange onChanged,
                                 bool enabled, QWidget* parent)
    : SelectField(std::nullopt, toolbarDropdownItems(options), forward(std::move(onChanged), enabled),
                  dropdownOptions(), parent) {
    setToolbarItemKind(this, ToolbarItemKind::dropdown);
    setValue(QVariant(dropdownShownValue(selected, toolbarDropdownItems(options))));
    setFixedSize(190, 46);
}

ListFilterDropdown::ListFilterDropdown(const QString& selected, const std::vector<ChoiceOption>& options,
                                       DropdownChange onChanged, bool enabled, int width, QWidget* parent)
    : SelectField(std::nullopt, listFilterDropdownItems(options), forward(std::move(onChanged), enabled),
                  dropdownOptions(), parent) {
    setToolbarItemKind(this, ToolbarItemKind::filter);
    setValue(QVariant(dropdownShownValue(selected, listFilterDropdownItems(options))));
    setFixedSize(width, 46);
}

}  // namespace nurv
