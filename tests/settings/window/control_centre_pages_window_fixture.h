#pragma once
// The control centre of a super-administrator over the fake server with its
// settings control and catalogue pages: the common profile published at
// revision 4 without drafts, the catalogue engine trusted, and the status
// catalogue published with «Аннулирован»; the settings screens mounted.

#include "settings/screens/catalogs/control_centre_catalogues.h"
#include "settings/screens/control/settings_control_wiring.h"
#include "settings/screens/workspace/settings_section_screens.h"
#include "ui/status_labels.h"

#include "rental_settings_window_fixture.h"
#include "support/catalog_engine_routes.h"

namespace nurv::testing {

class ControlCentrePagesWindowTest : public RentalSettingsWindowTest {
protected:
    void SetUp() override {
        RentalSettingsWindowTest::SetUp();
        installSettingsControlScreens(*view);
        installControlCentreCataloguePages(*view);
        server.route(
            "GET", "/api/nurv-settings/control/heads/common",
            FakeResponse::json(200, Json{{"profile", "common"},
                                         {"head", {{"envelope_sha256", std::string(64, '4')}, {"revision", 4}}},
                                         {"current_profile", nullptr},
                                         {"drafts", Json::array()},
                                         {"history", Json::array()}}));
        view->runtime().catalogEngine.loadKeyring = [this]() -> std::optional<PinnedRuleKeyring> {
            return signer.keyring();
        };
        Json status =
            catalogRecord("st_annulled", "Аннулирован", true, Json{{"entity", "rental"}, {"stage", "annulled"}});
        status["parent_id"] = nullptr;
        status["system"] = true;
        engine.publish(catalogDocumentJson("status", 1, Json::array({status})));
    }
    void TearDown() override {
        RentalSettingsWindowTest::TearDown();
        // The status words in force are the process's: the next test starts without them.
        setStatusLabelTable(StatusLabelTable{});
    }

    void addSectionScreens(SectionScreenRegistry& registry) override { registerSettingsSectionScreens(registry); }

    CatalogSigner signer;
    FakeCatalogEngineRoutes engine{server, signer};
};

}  // namespace nurv::testing
