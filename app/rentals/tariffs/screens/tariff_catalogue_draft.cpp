/*
 * Keeps the tariff catalogue as one section of the locally stored draft of the common profile.
 * Reading falls back to the default catalogue, and writing swaps that one section.
 */
#include "rentals/tariffs/screens/tariff_catalogue_draft.h"

#include "cache/records/projections/tariff_presets.h"
#include "core/database/ui_preference_store.h"
#include "navigation/publication/local_settings_draft.h"

namespace nurv {

namespace {

constexpr const char* kCommonProfile = "common";
constexpr const char* kTariffSection = "rental_tariffs";

}  // namespace

TariffCatalogue readDraftTariffCatalogue(UiPreferenceStore& store) {
    const std::optional<LocalSettingsDraft> draft = readLocalSettingsDraft(store, kCommonProfile);
    if (!draft || !draft->settings.contains(kTariffSection)) return defaultRentalTariffCatalog();
    try {
        return parseTariffCatalogJson(draft->settings[kTariffSection]);
    } catch (const std::exception&) {
        return defaultRentalTariffCatalog();
    }
}

void storeDraftTariffCatalogue(UiPreferenceStore& store, const TariffCatalogue& catalogue, const Instant& now) {
    LocalSettingsDraft draft;
    // The held draft is loaded first and saved back whole, so the sections other settings screens
    // keep in it survive. Starting from an empty draft here would drop them on the next save.
    if (std::optional<LocalSettingsDraft> held = readLocalSettingsDraft(store, kCommonProfile)) {
        draft = std::move(*held);
    } else {
        draft.profile = kCommonProfile;
    }
    draft.settings[kTariffSection] = encodeTariffCatalogJson(catalogue);
    draft.savedAt = now.toUtc();
    saveLocalSettingsDraft(store, draft);
}

}  // namespace nurv
