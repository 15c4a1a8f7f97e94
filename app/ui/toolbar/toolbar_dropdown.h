#pragma once
// The two dropdowns of a toolbar: `ToolbarDropdown` over option texts with
// "Все" (the empty value) first, and `ListFilterDropdown` over value/label
// options without it. An unknown selected value shows "Все" or nothing.

#include "ui/fields/select_field.h"
#include "ui/kit/row_context_action.h"

#include <QStringList>

#include <functional>
#include <vector>

namespace nurv {

using DropdownChange = std::function<void(const QString&)>;

std::vector<SelectMenuItem> toolbarDropdownItems(const QStringList& options);
std::vector<SelectMenuItem> listFilterDropdownItems(const std::vector<ChoiceOption>& options);
// The value the field shows: the selected one when an item has it, else "".
QString dropdownShownValue(const QString& selected, const std::vector<SelectMenuItem>& items);

class ToolbarDropdown : public SelectField {
    Q_OBJECT
public:
    ToolbarDropdown(const QString& selected, const QStringList& options, DropdownChange onChanged, bool enabled,
                    QWidget* parent = nullptr);
};

class ListFilterDropdown : public SelectField {
    Q_OBJECT
public:
    ListFilterDropdown(const QString& selected, const std::vector<ChoiceOption>& options, DropdownChange onChanged,
                       bool enabled, int width, QWidget* parent = nullptr);
};

}  // namespace nurv
