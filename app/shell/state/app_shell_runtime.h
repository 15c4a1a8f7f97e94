#pragma once
// Everything the shell's view owns for the life of the main window: the
// shell state, its service set, the bindings of the sync engine and the
// self-update to that state, the sync triggers and the update service, with
// the initialisation that creates and starts them and their disposal.

#include "cache/records/client_record.h"
#include "cache/records/created_form_client.h"
#include "cache/records/projections/stored_inventory_category_registry.h"
#include "core/base/json.h"
#include "core/enums/enums_navigation.h"
#include "core/update/app_update_service.h"
#include "navigation/catalog/catalog_editor_list.h"
#include "navigation/frame/windows_section_frame.h"
#include "navigation/next_frame/main_window_top_bar.h"
#include "navigation/settings/control_centre_page.h"
#include "shell/categories/inventory_category_server.h"
#include "shell/home/dashboard_tasks.h"
#include "shell/search/local_search_service.h"
#include "shell/state/app_shell_initialization.h"
#include "shell/state/app_shell_services.h"
#include "shell/state/app_shell_state.h"
#include "shell/state/found_record_opening.h"
#include "shell/state/initial_workspace_load.h"
#include "shell/state/rentals_refresh.h"
#include "shell/state/rule_runtime_start.h"
#include "shell/state/shell_catalog_engine.h"
#include "shell/state/shell_sign_in.h"
#include "shell/state/shell_sign_in_slot.h"
#include "shell/state/shell_sync_bindings.h"
#include "shell/state/shell_update_bindings.h"
#include "shell/state/shell_workspace_handlers.h"
#include "shell/state/shell_workspace_layout.h"
#include "shell/state/shell_workspace_lists.h"
#include "support/devices/support_devices_page.h"
#include "sync/triggers/sync_triggers.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace nurv {

class MainDatabase;
class PhotoStore;
class RentalPromotionsService;
class RentalPromotionsClient;
class OrganizationSettingsService;
class CustomerDisplayPlatform;

// The rental pages of the control centre, which the catalogue pages reuse:
// the rental management page, the same page without its documents tab, the
// rental documents page (may be empty) and the details dialog of a rental
// category record (may be empty).
struct ControlCentreRentalPages {
    std::function<QWidget*()> management;
    std::function<QWidget*()> managementWithoutDocuments;
    std::function<QWidget*()> documents;
    CatalogDetailsEditor rentalCategoryDetails;
};

struct AppShellRuntimeInputs {
    // The service inputs; the sync run services, the running flag and the
    // cash drawer mark are the runtime's own.
    AppShellServiceInputs services;
    AppSection firstSection = AppSection::home;
    // The update service's platform parts (hand-off, backups folder and
    // limits); none: no update service.
    std::optional<AppUpdateServiceParts> updateParts;
    StartupBootstrapSteps bootstrap;
    WorkspaceTickSteps workspaceTick;
    // Arms the legacy backend's daily shift close; may be empty.
    std::function<void()> armShiftAutoClose;
    // The signed-rule runtime's platform; empty: no keyring, no rule runtime.
    RuleRuntimePlatform rules;
};

class AppShellRuntime {
public:
    explicit AppShellRuntime(Clock& clock = Clock::system());
    ~AppShellRuntime();
    AppShellRuntime(const AppShellRuntime&) = delete;
    AppShellRuntime& operator=(const AppShellRuntime&) = delete;

    AppShellState state;
    AppShellServices services;
    ShellSignInSlot signIn;
    ShellSyncBindings sync;
    ShellUpdateBindings updateBindings;
    SyncTriggers triggers;
    // Sign-in and sign-out over this state; fills the sign-in slot.
    ShellSignIn session;
    // The workspace lists over this state: the scoped and full refreshes,
    // the report cache and the history pages.
    ShellWorkspaceLists lists{state, services};
    // The layout handlers of the workspace view.
    ShellWorkspaceLayout layout{state};
    // The client photo file and sale register handlers of the workspace view.
    ShellWorkspaceHandlers handlers{state};
    // The catalogue engine of the signed-in user: the state's catalogue
    // delivery source while it has a client.
    ShellCatalogEngine catalogEngine{state, services};

    // The tick of the duration wheels, the given count of ticks on the
    // process's sound player; none: the wheels turn silently.
    std::function<void(int count)> wheelTick;
    // Starts a quick action whose road lives outside the shell (the new
    // rental); false lets the shell run its own.
    std::function<bool(QuickActionId)> quickActionRoad;
    // Starts the sale of goods (the home's «Продажи») when the shop's sale
    // dialogs are installed; false lets the shell do without it.
    std::function<bool()> shopSaleRoad;
    // The server save of the expense categories, which lives with the cash
    // subsystem above the shell; none: the save is not offered.
    std::function<QCoro::Task<void>(std::vector<std::string>)> saveExpenseCategories;
    // Opens the repair editor (none: a new repair) when the repair screens
    // are installed; false lets the shell do without it.
    std::function<bool(std::optional<RepairRecord>)> repairEditorRoad;
    // A repair of the work desk: the editor with the edit right, the
    // read-only card with the view right alone; false lets the shell do
    // without it.
    std::function<bool(const RepairRecord&)> repairDeskRoad;
    // The card of a rental group and, when chosen, its edit (the work desk's
    // "Прокат" and a found rental), set by the rental screens; it starts the
    // audited run and returns. False lets the shell only open the section.
    std::function<bool(std::vector<RentalRecord>)> rentalGroupRoad;
    // The cash section's actions and the account menu's shift card, from
    // the cash shifts above the shell; none: the section offers no action
    // and the menu no card.
    std::function<CashPrimaryActions()> cashPrimaryActions;
    std::function<std::optional<ShellShiftState>()> shiftCard;
    // The cash section's screen below its actions; none: the placeholder.
    std::function<QWidget*()> cashSectionScreen;
    // The evening report after a matching close; none: not offered.
    std::function<QCoro::Task<void>()> runEveningReportOnce;
    // The club card activation (customer page and dialog) over the access
    // state just read, set by the client screens; the updated client, none
    // when nothing changed. Empty: a card that needs action goes on as is.
    std::function<QCoro::Task<std::optional<ClientRecord>>(ClientRecord client, std::optional<Json> initialState)>
        clubCardActivation;
    // The client editor's club card switch reprices the new-rental fields'
    // selected bike for the client and the flag, set by the rental screens;
    // the reason when that price cannot be computed. Empty: nothing to price.
    std::function<std::optional<std::string>(std::optional<ClientRecord> client, bool clubCard)> rentalPriceForClubCard;
    // The quick creation of a client from another form (the acquisition
    // source, the new client form, the save) over the form's window and at
    // its point (its server id; empty: the workspace's), set by the client
    // screens; the created or found client with the promo code and passport
    // scan the form took, none when cancelled or failed (the failure is
    // shown). Empty: the forms offer no new client.
    std::function<QCoro::Task<std::optional<CreatedFormClient>>(QPointer<QWidget> context, std::string formPointId)>
        newClientRoad;
    // The client card of a global search hit, set by the client screens;
    // empty: such a hit opens nothing.
    std::function<QCoro::Task<void>(FoundRecord record)> foundClientEditor;
    // The one store of photo thumbnails and previews (clients' and bikes'):
    // the service set's; none before initialisation.
    std::function<PhotoStore*()> photoStore;
    // A chosen client's photo rows for the new-rental form (the queue's, with
    // the server's on the current backend), set by the client screens;
    // empty: the form keeps the rows it opened with.
    std::function<QCoro::Task<std::vector<ClientPhotoOutboxRow>>(ClientRecord client)> loadClientPhotoRows;
    // Selects the client (its form and photos) and shows the clients
    // section, set by the client screens; empty: not offered.
    std::function<void(ClientRecord client)> openClientInSection;
    // The bike card of a global search hit, set by the inventory screens;
    // empty: such a hit opens only its section.
    std::function<QCoro::Task<void>(FoundRecord record)> foundInventoryEditor;
    // The service card of a global search hit, set by the repair screens;
    // empty: such a hit opens only its section.
    std::function<QCoro::Task<void>(FoundRecord record)> foundServiceEditor;
    // The part card of a global search hit, set by the stock screens;
    // empty: such a hit opens only its section.
    std::function<QCoro::Task<void>(FoundRecord record)> foundPartEditor;
    // The unfinished promo reservations panel of the rental forms, set by
    // the client screens; empty: no panel.
    std::function<QWidget*(RentalPromotionsService& service, MainDatabase& database)> promoReservationsPanel;
    // The control centre's loyalty page (promo codes, their uses and
    // reservations), set by the client screens; empty: no such page.
    std::function<QWidget*()> loyaltyPage;
    // The control centre's diagnostics page (this computer's queue and
    // cache), set by the support screens; empty: no such page.
    std::function<QWidget*()> diagnosticsPage;
    // The control centre's point computers page over the centre's device
    // loader and last list, set by the support screens; empty: the page is
    // not offered.
    std::function<QWidget*(SupportDevicesPageInputs)> controlCentreDevicesPage;
    // The control centre's partners page, set by the partner screens;
    // empty: the page is not offered.
    std::function<QWidget*()> controlCentrePartnersPage;
    // Opens the remote screen of a point computer as its controller; done
    // when that screen has closed (it shows its own failures). Set by the
    // remote screen; empty: the devices page offers no connecting.
    std::function<QCoro::Task<void>(SupportDevice device)> openRemoteScreen;
    // «Кнопки в разделах»: the super-administrator picks a section and the
    // workspace shows it with the layout editor on. Set by the page that
    // holds the layout editor; empty where there is none.
    std::function<void()> openSectionButtonEditor;
    // The control centre's catalogue and settings pages («Справочники»,
    // «Касса и смены», «Клиенты и документы») over its rental pages, set by
    // the settings screens; empty: the rental screens' own catalogue page.
    std::function<std::vector<ControlCentrePage>(ControlCentreRentalPages)> controlCentreCataloguePages;
    // The organisation settings editor for a topic ("rental", "loyalty", …),
    // set by the settings screens; empty, or none returned: no editor.
    std::function<QWidget*(std::string topic)> settingsControlPanel;
    // The passport change notices step of the 45 s tick, set by the client
    // screens; empty: nothing is fetched.
    std::function<void()> passportNoticesTick;
    // The partner withdrawal alerts' step of the same timer, set when the
    // partner screens are installed.
    std::function<void()> partnerWithdrawalAlertsTick;
    // Told the withdrawal requests a partner's card has just read, set with
    // the alerts: a request read as settled leaves the pending count.
    std::function<void(const std::vector<Json>& requests)> partnerWithdrawalsRead;
    // The confirmation of a staged business operation to the user (push,
    // then its server answer in the status line), set by the cash shifts;
    // true when the server applied it. Empty: it leaves with the next sync.
    std::function<QCoro::Task<bool>(std::string title, std::string operationId, std::string successText)>
        confirmBusinessOperation;
    // The open-shift requirement before a money action of rentals and
    // repairs (the settlement of refused cash commands first, the snack bar
    // offering "Открыть смену" after a refusal), set by the cash shifts;
    // true when the action may go on. Used on the next backend; empty: the
    // plain shift check.
    std::function<QCoro::Task<bool>(std::optional<RentalPoint> point, std::string actionWords)>
        requireOpenShiftForAction;
    // The request function of the one partner rentals client, which the
    // application's entry makes for this runtime over partnerRouteRequest;
    // empty: partnerRouteRequest itself.
    std::function<QCoro::Task<Json>(std::string method, std::string path, std::optional<Json> body)> partnerRequest;
    // The partner cabinet's workspace for its key, set by the partner
    // screens; empty or none returned: an empty cabinet page.
    std::function<QWidget*(const std::string& key)> partnerWorkspace;
    // The builders of the workspace services above the shell (the cash
    // repository, the analytics facts), set by the entry before the shell
    // is initialised.
    WorkspaceServiceBuilders workspaceBuilders;
    // The services of the customer display (the client's own browser window);
    // none: this machine's, made at the first use.
    std::shared_ptr<CustomerDisplayPlatform> customerDisplay;

    // None before initialisation or without an update channel's parts.
    AppUpdateService* updates() const { return services.updates.get(); }
    // The configured server base address; empty before initialisation.
    const std::string& serverBaseAddress() const { return serverBaseAddress_; }

    // Creates the services, starts the bootstrap and the timers; returns the
    // running bootstrap. A second call fails with LateInitializationError.
    QCoro::Task<void> initialize(AppShellRuntimeInputs inputs);
    // Unmounts the state and cancels every timer; safe without initialisation.
    void dispose();

    // What was just stored goes out on the loop's next turn (once for many
    // stores of one turn), not at the next flush; the listener a business
    // operation store of this shell calls after each staging. Neither does
    // anything once the shell is disposed.
    void sendStoredOperationsSoon();
    std::function<void()> storedOperationListener();

    // F5: a manual sync when the shell is mounted, a user is signed in,
    // no pull after login runs and nothing lies above the shell's view;
    // false lets the key pass.
    bool canRunRefreshKey();
    void startManualSync();
    bool handleRefreshKey();
    // The rental data's "Обновить" (rentals, bookings, inventory, the bike
    // card) as one guarded action: see rentals_refresh.h.
    QCoro::Task<void> refreshRentalsFromServer();
    RentalsRefreshSteps rentalsRefreshSteps();
    // The user's "load the data" as one guarded action: the legacy imports
    // of every table, or the next backend's server bootstrap.
    QCoro::Task<void> loadInitialWorkspace();
    InitialLoadSteps initialLoadSteps();

    // The mandatory update check that remote support orders.
    QCoro::Task<void> runSupportUpdateCheck();

    // The global search over the local data, made at its first use over a
    // holder of its own of the main database and the sign-in's preference
    // store; none before initialisation or without that store.
    LocalSearchService* localSearch();
    // The point tasks of the entity cache; needs the initialised services.
    DashboardTaskRepository& dashboardTasks();
    // One step of the point tasks (add, complete, delete) as the guarded
    // action: nothing while another one runs; the step's notice, or the
    // failure's text, goes to the status line and home is marked stale.
    // Nothing in it waits, so it has ended when the call returns; true when
    // the step ran and succeeded.
    using DashboardTaskStep = std::function<std::string(const LoginRecord*, DashboardTaskRepository&)>;
    bool runDashboardTaskStep(const DashboardTaskStep& step);

    // The inventory category registry held from the settings table; none
    // before initialisation.
    StoredInventoryCategoryRegistry* categoryRegistry() const { return categories_.get(); }
    std::shared_ptr<StoredInventoryCategoryRegistry> sharedCategoryRegistry() const { return categories_; }
    // The registry read again from the server now (the workspace's
    // "Обновить"); failures reach the caller.
    QCoro::Task<void> refreshCategoryRegistryNow();
    // The registry's way to the server for the signed-in user.
    InventoryCategoryServer inventoryCategoryServer();
    // Saves one category of the registry (see saveInventoryCategory).
    QCoro::Task<void> saveInventoryCategory(InventoryCategory category);
    // The refresh of the organisation's settings that the workspace reload
    // and the background sync start: on the next backend for a signed-in
    // user other than a partner, at most once in 30 s, the registry refresh
    // and the odometer capability probe, neither awaited (failures logged).
    void refreshInventoryCategoriesThrottled();
    // The organisation's promotion settings, loaded from the stored copy at
    // start and refreshed with the registry; none before initialisation.
    OrganizationSettingsService* organizationSettings() const { return organizationSettings_.get(); }

private:
    // A request under "/api/rental-promotions" with the rule-centre device
    // credentials: the organisation settings service's request function.
    QCoro::Task<Json> requestRentalPromotionsApi(std::string method, std::string path, std::optional<Json> body);
    // Once the database is ready: the stored category registry and the
    // category contract rules become current (a failure is only logged).
    void loadStoredCategories();

    std::shared_ptr<StoredInventoryCategoryRegistry> categories_;
    std::shared_ptr<OrganizationSettingsService> organizationSettings_;
    std::shared_ptr<RentalPromotionsClient> settingsClient_;
    std::unique_ptr<ShellSignedSettings> signedSettings_;
    std::unique_ptr<LocalSearchService> search_;
    std::unique_ptr<DashboardTaskRepository> tasks_;
    std::string serverBaseAddress_;
    // The signed-in administrator hook this shell registered.
    std::uint64_t administratorHook_ = 0;
    bool disposed_ = false;
    ScheduledCall sendSoon_;
    // Held while the shell lives: a store's listener reaches the shell only
    // through it.
    std::shared_ptr<AppShellRuntime*> self_ = std::make_shared<AppShellRuntime*>(this);
};

}  // namespace nurv
