#pragma once
// The category tariff of a form's chosen items applied to the form's kind
// and end: the new-rental form and the booking form hold the same values.

#include "cache/records/inventory_item_record.h"
#include "core/base/instant.h"

#include <string>
#include <vector>

namespace nurv {

struct CategoryTariffFormValues {
    std::vector<InventoryItemRecord> selectedItems;
    std::string tariffKind;
    Instant start;
    Instant end;
};

// Items of several categories only normalise the kind; a resolved tariff
// sets kind and length (whole days for partner equipment); without one,
// partner equipment turns the form daily.
void applyCategoryTariffToForm(CategoryTariffFormValues& form);

// When no category tariff applies to the items and kind (or resolving one
// fails), the items are of one category and one is a SUP board: the kind
// becomes "sup_day" unless it is a SUP preset, and the end follows it.
void applySupTariffFallback(CategoryTariffFormValues& form);

}  // namespace nurv
