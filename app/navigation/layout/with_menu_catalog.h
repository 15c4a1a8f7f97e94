#pragma once
// The common layout adjusted by the organisation's menu catalogue: titles,
// order, hidden sections and folders come from the catalogue's entries.

#include "navigation/catalog/catalog_document.h"
#include "navigation/layout/ui_layout_profile.h"

#include <optional>

namespace nurv {

// Unchanged for a non-windows document or a catalogue of another kind;
// raises LayoutProfileShapeError when the result breaks the invariants.
UiLayoutProfile withMenuCatalog(const UiLayoutProfile& profile, const CatalogDocument& catalog);

// withMenuCatalog when a catalogue is held; the layout unchanged without one
// or when the catalogue cannot be applied to it.
UiLayoutProfile applyMenuCatalogToLayout(const UiLayoutProfile& profile, const std::optional<CatalogDocument>& catalog);

}  // namespace nurv
