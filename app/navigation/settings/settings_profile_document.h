#pragma once
// The effective settings of one settings profile: the sections each
// profile carries, the built-in defaults where a signed delivery says
// nothing, the JSON form written for a profile, and the strict readers that
// turn a settings object into the document.

#include "cache/records/projections/inventory_category_catalog.h"
#include "core/base/json.h"
#include "navigation/layout/ui_layout_json.h"
#include "navigation/settings/settings_delivery.h"
#include "navigation/workspace/windows_workflow_settings.h"

#include <set>
#include <string>

namespace nurv {

struct SettingsProfileDocument {
    bool knowledgeCenterEnabled = true;
    bool contextualHelpEnabled = true;
    bool settingsStatusVisible = true;
    bool compactStatusCard = false;
    bool ruleShadowEnabled = true;
    int ruleShadowSamplingPercent = 100;
    TariffCatalogue rentalTariffs;
    UiLayoutBundle layouts;
    WindowsWorkflowSettings windowsWorkflows;
};

// The sections a runtime document of the profile may carry.
const std::set<std::string>& settingsProfileSections(SettingsProfile profile);

// The built-in defaults: every switch on but the compact status card (on
// for android only), 100 percent, the built-in tariffs, the factory layout
// of each of the profile's targets, the default workflows.
SettingsProfileDocument defaultSettingsProfileDocument(SettingsProfile profile);

// The profile's sections as JSON, in their fixed order; "layout" only when a
// layout differs from its factory form.
Json encodeSettingsProfileForTarget(const SettingsProfileDocument& document, SettingsProfile profile);

// The object's keys must be exactly `keys`; ProductSettingsShapeError
// otherwise.
void requireExactSections(const Json& object, const std::set<std::string>& keys);

// The strict reader of a complete section map: exactly the required
// sections (plus "rental_tariffs" and "layout" when given), each with
// exactly its keys, booleans and a sampling percent 0..100.
// ProductSettingsShapeError for the shape, WindowsWorkflowShapeError for the
// workflows, TariffValidationError and LayoutProfileShapeError from their
// readers.
SettingsProfileDocument readSettingsProfileSections(SettingsProfile profile, const Json& sections);

// A verified delivery's settings as the document: for common and android
// the given sections over the encoded defaults (a given section replaces its
// default whole), for windows the map as it is.
SettingsProfileDocument parseSettingsProfileDocument(SettingsProfile profile, const Json& settings);

}  // namespace nurv
