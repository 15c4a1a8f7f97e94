/*
 * Builds the whole application window for a test and gives it the steps to sign in and move
 * between sections. `SetUp` only stores hooks and then runs the base fixture's own; the section
 * screens are registered through one hook and the services installed through another. The services
 * share the shell's runtime, and several are built on earlier ones, so the order of installation
 * matters. A test then calls `signInBy`, may ask `sectionsOfLogin` what the login can see, and
 * opens each section with `openAndSettle`. `TearDown` lets the fixture's services go last.
 */
#pragma once
// The stand-in fixture with every section and its services mounted as
// app_entry.cpp mounts them (the analytics exports aside, which the module
// holds), so that a test can sign any of the seed's logins in and open each
// section the login may see.

#include "analytics/screens/analytics_section_wiring.h"
#include "analytics/screens/report_snapshot_wiring.h"
#include "analytics/screens/section/analytics_section.h"
#include "analytics/workers/persistent_worker_client.h"
#include "bookings/screens/booking_section.h"
#include "cash/shifts/screens/cash_section_screen.h"
#include "cash/shifts/screens/cash_shift_wiring.h"
#include "cash/shifts/screens/workspace/cash_section_workspace.h"
#include "clients/screens/client_loyalty_wiring.h"
#include "clients/screens/section/client_section_screen.h"
#include "fiscal/screens/shell_kassa_services.h"
#include "fiscal/screens/shell_rental_register_hooks.h"
#include "inventory/screens/section/inventory_section_screen.h"
#include "navigation/frame/section_toolbar_arranger.h"
#include "navigation/frame/workspace_page.h"
#include "partners/client/partner_rentals_api_client.h"
#include "partners/screens/partner_section.h"
#include "partners/screens/shell_partner_withdrawals.h"
#include "rentals/screens/workspace/shell_rental_changes.h"
#include "repairs/screens/editor/payment_composition_dialog.h"
#include "repairs/screens/workspace/repair_editor_wiring.h"
#include "repairs/screens/workspace/repair_section_screen.h"
#include "reports/screens/reports_section_screens.h"
#include "session/access/section_access.h"
#include "settings/screens/catalogs/control_centre_catalogues.h"
#include "settings/screens/control/settings_control_wiring.h"
#include "settings/screens/control_centre/control_centre_registration.h"
#include "settings/screens/workspace/settings_section_screens.h"
#include "shell/state/section_opening.h"
#include "shell/state/shell_partner_route.h"
#include "shop/screens/shell_shop_sale_host.h"
#include "shop/screens/shop_section_screen.h"
#include "staff/screens/payroll/payroll_section_screen.h"
#include "staff/screens/payroll/payroll_shell_wiring.h"
#include "staff/screens/points/points_section.h"
#include "staff/screens/schedule_section.h"
#include "staff/screens/staff_section_screen.h"
#include "stock/screens/actions/shell_stock_actions.h"
#include "stock/screens/list/parts_section_screen.h"
#include "support/screens/devices/support_devices_page_wiring.h"
#include "support/screens/diagnostics_section.h"

#include "app_shell_standin_fixture.h"
#include "support/shown_widget.h"

#include <QDialog>

namespace nurv::testing {

class EverySectionStandinTest : public AppShellStandinTest {
protected:
    // The hooks are assigned before the base `SetUp` is called, so they are in place for whatever
    // it builds. An assignment moved below that call would come too late for it.
    void SetUp() override {
        // The worker's tasks are counted for the whole process, not for this window, so work
        // started by any client in the process counts as in flight.
        othersInFlight = [] { return PersistentWorkerClient::tasksInFlightInProcess() > 0; };
        installWorkspaceToolbarArranger();
        moreSections = [this](AppShellViewInputs& in) {
            rentalChangeFlows = shellRentalChangeFlows(repairPaymentComposition, shellRentalRegisterHooks);
            registerCashSectionScreens(in.sectionScreens);
            registerControlCentreScreen(in.sectionScreens);
            registerBookingSectionScreens(in.sectionScreens);
            registerRepairSectionScreens(in.sectionScreens);
            registerClientSectionScreens(in.sectionScreens);
            registerStaffSectionScreens(in.sectionScreens);
            registerDiagnosticsSectionScreens(in.sectionScreens);
            registerScheduleSectionScreen(in.sectionScreens);
            registerPointsSectionScreen(in.sectionScreens);
            registerPayrollSectionScreen(in.sectionScreens);
            registerSettingsSectionScreens(in.sectionScreens);
            registerShopSectionScreens(in.sectionScreens);
            registerInventorySectionScreens(in.sectionScreens);
            registerPartsSectionScreen(in.sectionScreens);
            registerReportsSectionScreens(in.sectionScreens);
            registerAnalyticsSectionScreen(in.sectionScreens);
            // Hands over the shared slot, which exists since the fixture was constructed, though
            // its `client` is only filled in by `installEveryService`.
            registerPartnerSectionScreens(in.sectionScreens, partnerSection);
        };
        installServices = [this] { installEveryService(); };
        AppShellStandinTest::SetUp();
    }
    // Open dialogs are rejected first and the pending events run, so that code awaiting a dialog
    // can finish while the shell is still there. The services are released only after the base
    // teardown, because hooks on the runtime use them, one of them through a raw pointer.
    void TearDown() override {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* dialog = qobject_cast<QDialog*>(top); dialog != nullptr && dialog->isVisible()) dialog->reject();
        spinPending();
        AppShellStandinTest::TearDown();
        kassa.reset();
        cash.reset();
        analytics.reset();
        partnerSection.reset();
    }

    // Needs `view` to exist, as everything here is attached to its shell and runtime. The order
    // follows the dependencies: the partner client before the alerts and the cabinet, `cash`
    // before report snapshots, cash workspace and payroll, `kassa` before the shop sale.
    void installEveryService() {
        AppShell& shell = *view;
        AppShellRuntime* runtime = &shell.runtime();
        partnerSection->client = std::make_shared<PartnerRentalsApiClient>(
            [runtime](std::string method, std::string path, std::optional<Json> body) {
                return partnerRouteRequest(runtime, std::move(method), std::move(path), std::move(body));
            },
            database.get(), [runtime] { return runtime->state.actorUserId.value_or(std::string()); }, standin.baseUrl(),
            [runtime] { return shellPartnerLoginScope(*runtime); });
        std::shared_ptr<PartnerSectionClient> slot = partnerSection;
        // Captures the slot, not the client, so a request goes to whichever client the slot holds
        // when it is sent. The copied pointer also keeps the slot alive as long as the hook.
        runtime->partnerRequest = [slot](std::string method, std::string path, std::optional<Json> body) {
            return slot->client->send(std::move(method), std::move(path), std::move(body));
        };
        installPartnerWithdrawalAlerts(shell, partnerSection->client);
        installPartnerCabinet(shell, partnerSection);
        cash = installCashShiftServices(*runtime, &shell);
        std::shared_ptr<CashShiftShellServices> drawer = cash;
        installReportSnapshots(*runtime, [drawer] { return drawer->sources(); });
        AnalyticsSectionPlatform platform;
        // Keeps the test off the desktop: opening a link reports failure and copying does nothing,
        // so no browser starts and the clipboard stays as it was.
        platform.openExternalUrl = [](const std::string&) { return false; };
        platform.copyToClipboard = [](const std::string&) {};
        platform.preferences = [this] { return preferences.get(); };
        analytics = installAnalyticsSectionLoading(*runtime, std::move(platform));
        // The two hooks below hold this plain pointer and do not keep the object alive; the
        // fixture's `analytics` member does, which is why it must outlast them.
        AnalyticsSectionWiring* wiring = analytics.get();
        runtime->state.sectionHooks.loadAnalyticsSection = [wiring] { wiring->loadAnalyticsSection(); };
        // Returns what the awaited load gives, so that a switch of point can wait for it; the
        // section hook above starts the load and returns nothing.
        runtime->state.pointSwitch.loadAnalyticsSection = [wiring] { return wiring->loadAnalyticsSectionAwaited(); };
        installCashSectionWorkspace(cash);
        installPayrollServices(cash, &shell);
        kassa = installFiscalServices(*runtime, &shell);
        installRepairEditor(*runtime, &shell);
        std::shared_ptr<ShellKassaServices> registerServices = kassa;
        // The hook holds its own share of the register services, so a sale can still reach them
        // whatever happens to the fixture's member.
        installShopSaleRoads(*runtime, &shell, [registerServices](ShopSalePayment sale, RentalPoint point) {
            return payShopSaleAtRegister(registerServices, std::move(sale), std::move(point));
        });
        installStockActions(*runtime, &shell);
        installSettingsControlScreens(shell);
        installControlCentreCataloguePages(shell);
        installControlCentreJournal(shell);
        installClientLoyaltyScreens(shell);
        installSupportDevicesPage(shell);
    }

    // Signs the login in by keyboard and waits for the workspace (or the
    // partner's cabinet, which has none) and the end of the sign-in's work;
    // the tour offer is put off.
    void signInBy(const QString& login, const QString& password) {
        // A fatal failure inside a helper only returns from that helper; the wrapper makes it end
        // this method too. For the same reason a test calling `signInBy` has to check for a fatal
        // failure itself before going on.
        ASSERT_NO_FATAL_FAILURE(typeLogin(login, password));
        // All conditions must hold at the same moment. A login record alone is not enough: the
        // refresh after login, the workspace load or a request may still be running, and a section
        // opened then would compete with them.
        ASSERT_TRUE(runWhileServed([this] {
            return !view->state().busy && view->state().loginRecord().has_value() &&
                   !view->state().signIn.refreshAfterLoginRunning &&
                   (view->workspaceFrame() != nullptr ||
                    findShownWidget<QWidget>(QStringLiteral("partner_workspace")) != nullptr) &&
                   workspaceLoadEnded() && AppHttpClient::requestsInFlightInProcess() == 0;
        })) << view->state().statusMessage();
        // The offer may not come for every login. If the button is not found within the 100
        // rounds, the method goes on without a failure.
        QWidget* later = nullptr;
        if (runWhileServed([&] { return (later = view->findChild<QWidget*>(QStringLiteral("nurv-guide-list-later"))); },
                           100))
            QTest::mouseClick(later, Qt::LeftButton);
    }
    // The sections the signed-in login may see, in the walk's order.
    std::vector<AppSection> sectionsOfLogin() const {
        // Dereferences the login record without a check, so it may only be called once `signInBy`
        // has succeeded.
        const LoginRecord& login = *view->state().loginRecord();
        const BackendKind backend = view->state().backend;
        return sectionsUserMaySee([&login, backend](AppSection s) { return canShowSection(&login, s, backend); });
    }
    // Opens the section and waits until it is selected, then a while for
    // the end of its guarded action and its loads (the home's report is
    // built by the worker; a section that polls the server may keep a
    // request out): what shows then is checked.
    bool openAndSettle(AppSection section) {
        // The result is dropped on purpose: whether the section opened is judged by the selected
        // section in the state.
        static_cast<void>(openSection(&view->state(), section));
        if (!runWhileServed([&] { return view->state().selectedSection == section; }, 100)) return false;
        // Only a section that never becomes selected gives false. These two waits are best effort:
        // if they run out, the method still returns true, so a caller must not take true to mean
        // that all loading has ended.
        static_cast<void>(runWhileServed([&] { return !view->state().busy && workspaceLoadEnded(); }, 300));
        static_cast<void>(runWhileServed([] { return AppHttpClient::requestsInFlightInProcess() == 0; }, 50));
        return true;
    }

    // Made with the fixture object, unlike the three services below, which stay null until
    // `installEveryService` runs. The framework constructs a new fixture for each test, so the
    // reset in `TearDown` does not leave the next one without a slot.
    std::shared_ptr<PartnerSectionClient> partnerSection = std::make_shared<PartnerSectionClient>();
    std::shared_ptr<CashShiftShellServices> cash;
    std::shared_ptr<ShellKassaServices> kassa;
    std::shared_ptr<AnalyticsSectionWiring> analytics;
};

}  // namespace nurv::testing
