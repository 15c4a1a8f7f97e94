#pragma once
// The organisation's tariff catalogue as the signed-in user's local draft of
// the common settings profile holds it (its `rental_tariffs` section); the
// preset catalogue while the draft has none.

#include "cache/records/projections/inventory_category_catalog.h"
#include "core/base/instant.h"

namespace nurv {

class UiPreferenceStore;

// The draft's catalogue; the presets when there is no draft, no section or
// a section that does not read.
TariffCatalogue readDraftTariffCatalogue(UiPreferenceStore& store);
// Puts the catalogue into the draft (a new one when there is none) and
// stores it; nothing while nobody is signed in.
void storeDraftTariffCatalogue(UiPreferenceStore& store, const TariffCatalogue& catalogue, const Instant& now);

}  // namespace nurv
