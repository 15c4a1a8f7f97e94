#pragma once
// The common layout adjusted by the organisation's menu catalogue: titles,
// order, hidden sections and folders come from the catalogue's entries.

#include "navigation/catalog/catalog_document.h"
#include "navigation/layout/ui_layout_profile.h"

namespace nurv {

// Unchanged for a non-windows document or a catalogue of another kind;
// raises LayoutProfileShapeError when the result breaks the invariants.
UiLayoutProfile withMenuCatalog(const UiLayoutProfile& profile, const CatalogDocument& catalog);

}  // namespace nurv
