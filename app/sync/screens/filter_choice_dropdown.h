#pragma once
// The filter drop-down of list screens: the all-entry first, then the
// options by their labels; a choice calls the filter's change callback.

#include "sync/list_components/filter_choice.h"
#include "ui/toolbar/toolbar_dropdown.h"

namespace nurv {

class FilterChoiceDropdown : public ListFilterDropdown {
    Q_OBJECT
public:
    FilterChoiceDropdown(const FilterChoiceOptions& options, int width, QWidget* parent = nullptr);
};

}  // namespace nurv
