// The settings profile document: the defaults a delivery leaves in place,
// the sections each profile admits and requires, the strict section reader
// and the encoded form.

#include "navigation/settings/settings_profile_document.h"
#include "cache/records/projections/tariff_presets.h"
#include "core/errors/errors_rentals.h"
#include "core/errors/errors_rules.h"
#include "navigation/layout/ui_layout_json.h"

#include <gtest/gtest.h>

#include <vector>

namespace nurv {
namespace {

// Each test hands a literal settings object to the parser or the section reader for one profile
// and checks the document that comes back or the type of exception, with no server, database or
// clock involved. Expected defaults come from the default builders where one exists, so those
// checks follow a change of the built-in values. The helper takes its percent as Json, which lets
// the same otherwise complete section carry 0, 101, -1 or 50.5. The last test closes the circle by
// reading back what the encoder wrote.
Json shadow(const Json& percent) { return Json{{"enabled", true}, {"sampling_percent", percent}}; }

TEST(SettingsProfileDocument, ACommonSectionReplacesItsDefaultWhole) {
    const SettingsProfileDocument knowledge = parseSettingsProfileDocument(
        SettingsProfile::common, Json{{"knowledge_center", Json{{"enabled", false}, {"contextual_help", true}}}});
    EXPECT_FALSE(knowledge.knowledgeCenterEnabled);
    EXPECT_TRUE(knowledge.contextualHelpEnabled);
    // Sections missing from the delivery keep their defaults: here only knowledge_center was sent,
    // so shadowing stays on at 100 percent and the tariffs, status card and workflows are
    // untouched.
    EXPECT_TRUE(knowledge.ruleShadowEnabled);
    EXPECT_EQ(knowledge.ruleShadowSamplingPercent, 100);
    EXPECT_EQ(encodeTariffCatalogJson(knowledge.rentalTariffs), encodeTariffCatalogJson(defaultRentalTariffCatalog()));
    EXPECT_FALSE(knowledge.compactStatusCard);
    EXPECT_EQ(knowledge.windowsWorkflows, WindowsWorkflowSettings{});

    const SettingsProfileDocument zero =
        parseSettingsProfileDocument(SettingsProfile::common, Json{{"rule_shadow", shadow(0)}});
    // Zero is a real setting and must not be taken for a missing one, which would give 100.
    EXPECT_EQ(zero.ruleShadowSamplingPercent, 0);
    EXPECT_TRUE(zero.knowledgeCenterEnabled);
}

TEST(SettingsProfileDocument, RefusedSettings) {
    // The percent rows sit just outside both ends of 0 to 100, and 50.5 lies inside the range but
    // is not whole.
    const struct {
        const char* name;
        SettingsProfile profile;
        Json settings;
    } cases[] = {
        {"booking rules in common", SettingsProfile::common, Json{{"booking_rules", Json::object()}}},
        {"a shadow section without its percent", SettingsProfile::common,
         Json{{"rule_shadow", Json{{"enabled", true}}}}},
        {"percent 101", SettingsProfile::common, Json{{"rule_shadow", shadow(101)}}},
        {"percent -1", SettingsProfile::common, Json{{"rule_shadow", shadow(-1)}}},
        {"percent 50.5", SettingsProfile::common, Json{{"rule_shadow", shadow(50.5)}}},
        {"a text switch", SettingsProfile::common,
         Json{{"knowledge_center", Json{{"enabled", "yes"}, {"contextual_help", true}}}}},
        {"an android section in common", SettingsProfile::common, Json{{"android_ui", Json::object()}}},
        {"windows with a layout", SettingsProfile::windows,
         Json{{"windows_workflows", windowsWorkflowSettingsToJson({})}, {"layout", Json::object()}}},
        {"workflows with an eighth key", SettingsProfile::windows,
         Json{{"windows_workflows",
               [] {
                   // Starting from a complete section leaves the added key as the only possible
                   // reason for the refusal.
                   Json flags = windowsWorkflowSettingsToJson({});
                   flags["extra"] = true;
                   return flags;
               }()}}},
    };
    for (const auto& c : cases) {
        EXPECT_THROW(parseSettingsProfileDocument(c.profile, c.settings), FormatError) << c.name;
    }
    // The section is admitted in common, but a catalogue holding nothing except its version is
    // refused with a type of its own, so it cannot share the table's assertion.
    EXPECT_THROW(
        parseSettingsProfileDocument(SettingsProfile::common, Json{{"rental_tariffs", Json{{"catalog_version", 1}}}}),
        TariffCatalogInvalidError);
}

TEST(SettingsProfileDocument, AndroidTakesTheBuiltInTariffsAndItsOwnStatusCard) {
    // The same kind of version-only catalogue that throws in common is accepted here, because
    // android ends up with the built-in tariffs whatever the section holds.
    const SettingsProfileDocument android = parseSettingsProfileDocument(
        SettingsProfile::android,
        Json{{"rental_tariffs", Json{{"catalog_version", 7}}},
             {"android_ui", Json{{"compact_status_card", false}, {"settings_status_visible", false}}}});
    EXPECT_EQ(encodeTariffCatalogJson(android.rentalTariffs), encodeTariffCatalogJson(defaultRentalTariffCatalog()));
    EXPECT_FALSE(android.compactStatusCard);
    EXPECT_FALSE(android.settingsStatusVisible);
    // The android default is a compact card, unlike common, so the false above can only have come
    // from the delivery.
    EXPECT_TRUE(defaultSettingsProfileDocument(SettingsProfile::android).compactStatusCard);
    // Stops the test before the index below could run past a shorter list; the phone layout is
    // expected first.
    ASSERT_EQ(android.layouts.profiles.size(), 2u);
    EXPECT_EQ(android.layouts.profiles[0].target(), NurvLayoutTarget::androidPhone);
}

TEST(SettingsProfileDocument, WindowsReadsOnlyItsWorkflows) {
    WindowsWorkflowSettings flags;
    flags.passportScanRequired = true;
    const SettingsProfileDocument windows = parseSettingsProfileDocument(
        SettingsProfile::windows, Json{{"windows_workflows", windowsWorkflowSettingsToJson(flags)}});
    // The whole struct is compared, so a flag lost or swapped on the way through JSON fails here.
    EXPECT_EQ(windows.windowsWorkflows, flags);
    // Windows requires its one section, whereas common accepts a delivery that names just one of
    // its several sections.
    EXPECT_THROW(readSettingsProfileSections(SettingsProfile::windows, Json::object()), ProductSettingsShapeError);
}

TEST(SettingsProfileDocument, EncodingsByProfile) {
    // Collects the names in the object's own order. The common list below is not alphabetical, so
    // these comparisons also fix the order in which sections are written.
    auto keys = [](const Json& object) {
        std::vector<std::string> names;
        for (const auto& [key, value] : object.items()) names.push_back(key);
        return names;
    };
    // An unchanged default document carries no layout key; the key appears only once a layout
    // differs, as shown further down.
    EXPECT_EQ(keys(encodeSettingsProfileForTarget(defaultSettingsProfileDocument(SettingsProfile::common),
                                                  SettingsProfile::common)),
              (std::vector<std::string>{"knowledge_center", "rule_shadow", "rental_tariffs", "ui_preferences"}));
    EXPECT_EQ(keys(encodeSettingsProfileForTarget(defaultSettingsProfileDocument(SettingsProfile::android),
                                                  SettingsProfile::android)),
              (std::vector<std::string>{"android_ui", "knowledge_center", "rule_shadow"}));
    EXPECT_EQ(keys(encodeSettingsProfileForTarget(defaultSettingsProfileDocument(SettingsProfile::windows),
                                                  SettingsProfile::windows)),
              (std::vector<std::string>{"windows_workflows"}));
    // A changed layout is written, and reads back.
    SettingsProfileDocument changed = defaultSettingsProfileDocument(SettingsProfile::common);
    // A profile is changed by copying out its parts, editing them and building a new profile from
    // the result.
    UiLayoutProfileParts parts = changed.layouts.profiles[0].parts();
    parts.hiddenSections = {"cash"};
    changed.layouts.profiles[0] = UiLayoutProfile(parts);
    const Json encoded = encodeSettingsProfileForTarget(changed, SettingsProfile::common);
    ASSERT_TRUE(encoded.contains("layout"));
    // Reading goes through the strict section reader, so the encoder may write only sections that
    // the reader admits for the same profile.
    EXPECT_EQ(readSettingsProfileSections(SettingsProfile::common, encoded).layouts.profiles[0].hiddenSections(),
              changed.layouts.profiles[0].hiddenSections());
}

}  // namespace
}  // namespace nurv
