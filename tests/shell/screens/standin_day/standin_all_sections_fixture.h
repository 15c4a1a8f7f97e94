#pragma once
// The day's fixture with every section and every control-centre page
// mounted as the application mounts them (the staff, payroll, schedule,
// points, parts, analytics and diagnostics too), the partners, point
// computers, loyalty and journal pages with their sources.

#include "analytics/screens/section/analytics_section.h"
#include "clients/screens/client_loyalty_wiring.h"
#include "core/net/app_http_client.h"
#include "partners/client/partner_rentals_api_client.h"
#include "partners/screens/partner_section.h"
#include "settings/screens/catalogs/control_centre_catalogues.h"
#include "settings/screens/control/settings_control_wiring.h"
#include "settings/screens/control_centre/control_centre_registration.h"
#include "settings/screens/control_centre/control_centre_screen.h"
#include "settings/screens/workspace/settings_section_screens.h"
#include "shell/state/shell_partner_route.h"
#include "shop/screens/shop_section_screen.h"
#include "staff/screens/payroll/payroll_section_screen.h"
#include "staff/screens/payroll/payroll_shell_wiring.h"
#include "staff/screens/points/points_section.h"
#include "staff/screens/schedule_section.h"
#include "staff/screens/staff_section_screen.h"
#include "stock/screens/list/parts_section_screen.h"
#include "support/screens/devices/support_devices_page_wiring.h"
#include "support/screens/diagnostics_section.h"

#include "standin_analytics_wiring.h"
#include "standin_day_fixture.h"

#include <memory>
#include <vector>

namespace nurv::testing {

class StandinAllSectionsTest : public StandinDayTest {
protected:
    void SetUp() override {
        withReports = true;
        StandinDayTest::SetUp();
    }
    // Every page of the control centre has its source, as the application
    // hands them in: the partners, point computers, loyalty and journal.
    void moreDaySections(AppShellViewInputs& in) override {
        registerShopSectionScreens(in.sectionScreens);
        registerControlCentreScreen(in.sectionScreens);
        registerSettingsSectionScreens(in.sectionScreens);
        registerStaffSectionScreens(in.sectionScreens);
        registerDiagnosticsSectionScreens(in.sectionScreens);
        registerScheduleSectionScreen(in.sectionScreens);
        registerPointsSectionScreen(in.sectionScreens);
        registerPayrollSectionScreen(in.sectionScreens);
        registerPartsSectionScreen(in.sectionScreens);
        registerAnalyticsSectionScreen(in.sectionScreens);
        partners = std::make_shared<PartnerSectionClient>();
        registerPartnerSectionScreens(in.sectionScreens, partners);
    }
    void moreDayServices() override {
        installSettingsControlScreens(*view);
        installControlCentreCataloguePages(*view);
        installControlCentreJournal(*view);
        installClientLoyaltyScreens(*view);
        installSupportDevicesPage(*view);
        installPayrollServices(cash, view.get());
        analytics = installStandinAnalytics(view->runtime(), preferences.get(), true);
        AppShellRuntime* runtime = &view->runtime();
        partners->client = std::make_shared<PartnerRentalsApiClient>(
            [runtime](std::string method, std::string path, std::optional<Json> body) {
                return partnerRouteRequest(runtime, std::move(method), std::move(path), std::move(body));
            },
            database.get(), [runtime] { return runtime->state.actorUserId.value_or(std::string()); }, standin.baseUrl(),
            [runtime] { return shellPartnerLoginScope(*runtime); },
            [runtime] { return shellPartnerActorName(*runtime); });
    }
    void TearDown() override {
        StandinDayTest::TearDown();
        partners.reset();
        analytics.reset();
    }
    std::shared_ptr<PartnerSectionClient> partners;
    std::shared_ptr<AnalyticsSectionWiring> analytics;
    // Opens the section without moving the clock; whether it was opened.
    bool open(AppSection section) {
        StartedTask<void> opening(openSection(&view->state(), section));
        if (!spinUntil([&opening] { return opening.done(); })) return false;
        // The new screen's first turns send its calls.
        for (int turn = 0; turn < 50; ++turn) spinPending();
        return view->state().selectedSection == section;
    }
    // The control centre's screen once it is laid out; none when not shown.
    ControlCentreScreen* shownCentre() {
        ControlCentreScreen* centre = nullptr;
        runWhileServed(
            [&] {
                for (ControlCentreScreen* shown : host->findChildren<ControlCentreScreen*>())
                    if (shown->isVisible()) centre = shown;
                return centre != nullptr;
            },
            50);
        return centre;
    }
    // The centre opened and the page chosen as its strip chooses it; whether
    // the centre was shown.
    bool openPage(ControlCentreSection page) {
        if (!open(AppSection::superAdminCenter)) return false;
        ControlCentreScreen* centre = shownCentre();
        if (centre == nullptr) return false;
        centre->switchControlCentreSection(page);
        for (int turn = 0; turn < 50; ++turn) spinPending();
        return true;
    }
    // The pages of the centre but its overview (the section itself).
    std::vector<ControlCentreSection> centrePages() {
        std::vector<ControlCentreSection> pages;
        if (!open(AppSection::superAdminCenter)) return pages;
        if (ControlCentreScreen* centre = shownCentre())
            for (const ControlCentreSection page : centre->offeredSections())
                if (page != ControlCentreSection::overview) pages.push_back(page);
        return pages;
    }
    // Nothing busy, no call out, and the analytics figures computed.
    bool settled() {
        return runWhileServed(
            [this] {
                return !view->state().busy && !view->state().analyticsLoading &&
                       AppHttpClient::requestsInFlightInProcess() == 0;
            },
            600);
    }
};

}  // namespace nurv::testing
