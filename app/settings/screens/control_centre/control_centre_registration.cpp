/*
 * Connects the control centre to the running shell. A screen build reads the shell's state into a
 * set of inputs: the pages, the loaders, the ways into other sections and the figures; a refresh
 * repeats that reading and hands the result to the screen already shown. The closures made here
 * hold the runtime or state pointer and read through it when called, so the runtime must outlive
 * them. What has to survive a rebuilt screen, such as the chosen page, sits in one shared memory
 * object. The quick actions' journal is built from the same server, record and preference helpers.
 */
#include "settings/screens/control_centre/control_centre_registration.h"

#include "core/base/errors.h"
#include "core/database/ui_preference_store.h"
#include "navigation/catalog/catalog_tables.h"
#include "navigation/frame/section_screen_switch.h"
#include "navigation/workspace/open_record_by_reference.h"
#include "rentals/tariffs/screens/rental_management_screen.h"
#include "session/access/section_access.h"
#include "session/scope/point_scope.h"
#include "settings/screens/control_centre/control_centre_requests.h"
#include "settings/screens/control_centre/control_centre_screen.h"
#include "shell/screens/app_shell.h"
#include "shell/state/app_shell_runtime.h"
#include "shell/state/section_opening.h"
#include "shell/state/shell_shown_failure.h"
#include "shell/state/workspace_reload.h"

#include <QCoroTask>

namespace nurv {
namespace control_centre_registration_parts {

// Without a signed-in login the list is empty, and every check built on it then refuses. The
// result follows the login's present role and permissions, as nothing is cached here.
std::vector<ControlCentreSection> loginSections(const AppShellState& state) {
    const std::optional<LoginRecord>& login = state.loginRecord();
    if (!login) return {};
    return visibleControlCentreSections(login->role, login->permissions);
}

// Each member is a function and not a value, so a request sees the client, token, backend and
// rights as they are when it runs, even if the bundle was made before anyone signed in.
ControlCentreServer serverOver(AppShellRuntime* runtime) {
    ControlCentreServer server;
    // Null stands for a server client that is not set yet. The request functions test for it
    // before they use the client.
    server.api = [runtime]() -> ApiClient* {
        return runtime->services.mainApi.isSet() ? &runtime->services.mainApi.get() : nullptr;
    };
    server.accessToken = [runtime] { return runtime->session.sharedAccessToken(); };
    AppShellState* state = &runtime->state;
    server.nextBackend = [state] { return state->backend == BackendKind::next; };
    server.visibleSections = [state] { return loginSections(*state); };
    return server;
}

// Gives the record opener its view of the shell: lists to search, a reload, one way to open each
// kind of record and a report for a missing one. The lists are read at the moment of the search,
// so a search after a reload sees the new ones.
ReferencedRecordSources recordSourcesOver(AppShellRuntime* runtime) {
    AppShellState* state = &runtime->state;
    ReferencedRecordSources sources;
    sources.loadedParts = [state] { return state->lists.workspace.parts; };
    sources.loadedBikes = [state] { return state->lists.workspace.bikes; };
    sources.loadedRepairs = [state] { return state->lists.workspace.repairs; };
    sources.loadedRentalItems = [state] { return state->lists.workspace.rentalList; };
    sources.reloadWorkspace = [state] { return reloadWorkspaceData(state); };
    sources.openPart = [state](const PartStockRecord& part) {
        // The selection is stored before the section is opened, so that the section starts with
        // this record selected. The bike, repair and rental openers below keep the same order.
        state->applyChange([state, &part] { state->selectedPart = part; });
        static_cast<void>(openSection(state, AppSection::parts));
    };
    sources.openBike = [state](const InventoryItemRecord& bike) {
        state->applyChange([state, &bike] { state->selectedInventoryItem = bike; });
        static_cast<void>(openSection(state, AppSection::inventory));
    };
    sources.openRepair = [state](const RepairRecord& repair) {
        state->applyChange([state, &repair] { state->selectedRepair = repair; });
        static_cast<void>(openSection(state, AppSection::repair));
    };
    sources.openRentalItems = [state](const std::vector<RentalRecord>& items) {
        // Of several items the first becomes the selected rental. With an empty list front() would
        // be undefined, so the old selection stays and the rental section is still opened.
        if (!items.empty()) state->applyChange([state, &items] { state->selectedRental = items.front(); });
        static_cast<void>(openSection(state, AppSection::rental));
    };
    sources.reportNotFound = [state](const std::string& title, const std::string& message) {
        // The error display takes an exception, so the plain message is wrapped in a StateError
        // without being thrown.
        static_cast<void>(state->showOperationError(title, std::make_exception_ptr(StateError(message))));
    };
    return sources;
}

// Reduces a journal entry to its entity type and id, which is what the lookup needs. The task is
// not awaited: the press returns at once and the record opens when the search is done.
ActivityJournalEntryOpener operationOpenerOver(AppShellRuntime* runtime) {
    return [runtime](ActivityJournalEntry entry) {
        static_cast<void>(
            openRecordByReference(RecordReference{entry.entityType, entry.entityId}, recordSourcesOver(runtime)));
    };
}

// The signed-in user's stored values, written to the settings table at
// once so that they outlive the session.
std::function<std::optional<std::string>(const std::string&)> preferenceReaderOver(AppShellRuntime* runtime) {
    return [runtime](const std::string& key) -> std::optional<std::string> {
        // The store is looked up at each read because the session may have none; the caller then
        // gets no value, the same answer as for an absent one.
        UiPreferenceStore* store = runtime->session.preferences;
        if (store == nullptr) return std::nullopt;
        try {
            // The key is loaded first and read from the store afterwards. A failed load is only
            // logged, and the read below still runs, so the caller gets whatever the store holds
            // for the key.
            store->loadUserViewPreferences({key});
        } catch (const std::exception& error) {
            runtime->state.appendDebugLog(std::string("control centre preference read failed: ") + error.what());
        }
        return store->readUserViewPreference(key);
    };
}

// The write counterpart of the reader above. Without a store the value is dropped silently; a
// failed save is told to the user in the status line and logged with its cause, and does not reach
// the page that asked for it.
std::function<void(const std::string&, const std::string&)> preferenceWriterOver(AppShellRuntime* runtime) {
    return [runtime](const std::string& key, const std::string& value) {
        UiPreferenceStore* store = runtime->session.preferences;
        if (store == nullptr) return;
        try {
            store->saveUserViewPreferences({{key, value}});
        } catch (const std::exception& error) {
            runtime->state.postStatus("Не удалось сохранить выбор периода. Он действует до выхода из программы.");
            runtime->state.appendDebugLog(std::string("control centre preference write failed: ") + error.what());
        }
    };
}

// Gathers the raw material of the figures. The users, rentals, bookings and parts are passed as
// pointers into the state's own lists, so the result must be used before those lists change or go;
// the counts and texts are taken at once.
ControlCentreSources sourcesOf(const AppShellRuntime& runtime) {
    const AppShellState& state = runtime.state;
    ControlCentreSources sources;
    sources.users = &state.lists.users;
    sources.employees = state.employees.size();
    sources.points = state.points.size();
    sources.currentPointName = state.selectedPoint ? state.selectedPoint->name : std::string();
    sources.allPointsChoice = userHasAllPointsAccess(state.pointScope());
    sources.rentalItems = &state.lists.workspace.rentalList;
    sources.bookings = &state.lists.workspace.bookings;
    sources.openRepairs = state.lists.workspace.openRepairs.size();
    sources.currentPointParts = &state.lists.workspace.parts;
    sources.pendingChanges = state.lists.journal.pendingCount;
    sources.serverState = state.apiStatus;

    sources.serverAddress = runtime.serverBaseAddress();
    sources.deviceId = state.legacyDeviceId;
    return sources;
}

// Builds the complete inputs anew at each call, for the first screen and for every refresh alike.
// No value means that nobody is signed in.
std::optional<ControlCentreScreenInputs> controlCentreInputsOver(AppShellRuntime* runtime,
                                                                 const std::shared_ptr<ControlCentreMemory>& memory) {
    AppShellState& state = runtime->state;
    const std::optional<LoginRecord>& login = state.loginRecord();
    if (!login) return std::nullopt;
    const std::vector<ControlCentreSection> visible = loginSections(state);
    // Another login generation clears what the last login left. The object itself is overwritten
    // and the pointer kept, so a screen holding the same memory sees the reset too. With
    // generation 3 in memory and 4 in the state, the selected page and the device list go back to
    // their defaults.
    if (memory->loginGeneration != state.loginGeneration()) *memory = ControlCentreMemory{state.loginGeneration()};
    const auto sees = [&visible](ControlCentreSection section) {
        return std::find(visible.begin(), visible.end(), section) != visible.end();
    };
    ControlCentreScreenInputs inputs;
    ControlCentreSources sources = sourcesOf(*runtime);
    inputs.layoutEntries = controlCentreTabsForShell(state.workspace.menuCatalog);
    std::map<ControlCentreSection, std::function<QWidget*()>>& pages = inputs.pages;
    // A catalogue page whose key names no section is skipped. The builder is moved out, which is
    // fine because the page list is a temporary of this loop.
    for (ControlCentrePage& page : controlCentreCataloguePagesOf(*runtime))
        if (const std::optional<ControlCentreSection> section = controlCentreSectionByCenterKey(page.key))
            pages[*section] = std::move(page.build);
    // Assigned after the catalogue, so this builder replaces a catalogue page for the same
    // section.
    if (runtime->loyaltyPage) pages[ControlCentreSection::loyalty] = runtime->loyaltyPage;
    // «Партнёры» is a page of the centre unless the delivered menu offers
    // the partners section itself.
    const bool partnersSection = userCanAccessSection(&*login, AppSection::partners, state.backend);
    // Three conditions must hold: the shell has a page builder, the login has the right to the
    // section, and the menu does not already lead there. Otherwise partners would appear twice or
    // without the right.
    if (runtime->controlCentrePartnersPage && partnersSection &&
        !isPartnersSectionOffered(state.backend, state.workspace.menuCatalog, partnersSection))
        pages[ControlCentreSection::partners] = runtime->controlCentrePartnersPage;
    inputs.devicesPage = runtime->controlCentreDevicesPage;
    // A visible section is allowed only if something can draw it. The overview, staff and activity
    // pages are built by the screen itself; devices needs its page builder and the next backend;
    // the others need an entry in the page map. A visible section with none of these gets no page
    // here, though it may still get an opener below.
    for (ControlCentreSection section : visible) {
        const bool ownPage = section == ControlCentreSection::overview || section == ControlCentreSection::staff ||
                             section == ControlCentreSection::activity;
        const bool devicesPage =
            section == ControlCentreSection::devices && inputs.devicesPage && state.backend == BackendKind::next;
        if (ownPage || devicesPage || pages.contains(section)) inputs.allowedSections.insert(section);
    }
    // The list pointers in the sources are used here, while the state they point into is unchanged
    // since they were taken.
    inputs.figures = buildControlCentreInputs(sources);
    inputs.log = shellDebugLog(state);
    inputs.connectionDetail = state.apiStatusText;
    inputs.localJournal = state.lists.journal.journal;
    const ControlCentreServer server = serverOver(runtime);
    // A loader is left empty for a section the login does not see, and the screen tests for that.
    // The request checks the right again when it runs, as the rights may have changed since these
    // inputs were built.
    if (sees(ControlCentreSection::devices)) inputs.loadDevices = [server] { return loadShellSupportDevices(server); };
    if (sees(ControlCentreSection::staff))
        inputs.loadStats = [server](int days) { return fetchEmployeeControlStats(server, days); };
    if (sees(ControlCentreSection::activity)) {
        inputs.loadJournal = activityJournalPagesOf(
            [server](ActivityJournalQuery query) { return fetchActivityJournalAnswer(server, std::move(query)); });
        inputs.openOperation = operationOpenerOver(runtime);
    }
    // Maps an employee id to the id of the user account tied to it, both as text. An employee
    // without an account has no entry, and with several accounts the last in the list wins: users
    // 12 and 15 both tied to employee 7 give "7" the value "15".
    for (const EmployeeRecord& employee : state.employees)
        for (const UserRecord& user : state.lists.users)
            if (user.employee_id && *user.employee_id == employee.id)
                inputs.employeeUsers[std::to_string(employee.id)] = std::to_string(user.id);
    AppShellState* shell = &state;
    // These sections are opened as workspace sections of their own. An opener gives them a chip in
    // the centre, and pressing it leaves the centre's page stack as it is.
    for (const auto& [section, target] : {std::pair{ControlCentreSection::users, AppSection::users},
                                          std::pair{ControlCentreSection::points, AppSection::points},
                                          std::pair{ControlCentreSection::export_, AppSection::export_},
                                          std::pair{ControlCentreSection::diagnostics, AppSection::diagnostics}})
        if (sees(section)) inputs.openers[section] = [shell, target] { static_cast<void>(openSection(shell, target)); };
    inputs.reloadLocalWorkspaceData = [shell] { static_cast<void>(reloadLocalWorkspaceData(shell)); };
    inputs.confirmLeaveGuards = [shell] { return shell->leaveGuards.confirmLeaveGuards(); };
    inputs.readPreference = preferenceReaderOver(runtime);
    inputs.storePreference = preferenceWriterOver(runtime);
    inputs.clock = &state.clock();
    inputs.memory = memory;
    return inputs;
}

// Returns null without a login, so there is no screen to show. The screen is created without a
// parent, and the caller has to place it.
QWidget* controlCentreScreenOver(AppShellRuntime* runtime, const std::shared_ptr<ControlCentreMemory>& memory) {
    std::optional<ControlCentreScreenInputs> inputs = controlCentreInputsOver(runtime, memory);
    if (!inputs) return nullptr;
    auto* screen = new ControlCentreScreen(std::move(*inputs));
    // Fresh lists reach the shown centre in place: its pages keep what is
    // typed in them.
    QPointer<ControlCentreScreen> shown(screen);
    // The refresh may be called after the screen is gone, hence the guarded pointer. If the login
    // has ended, no inputs come back and the screen keeps the ones it had.
    setSectionScreenRefresh(screen, [shown, runtime, memory] {
        if (shown.isNull()) return;
        if (std::optional<ControlCentreScreenInputs> fresh = controlCentreInputsOver(runtime, memory))
            shown->setInputs(std::move(*fresh));
    });
    return screen;
}

}  // namespace control_centre_registration_parts

using namespace control_centre_registration_parts;

void registerControlCentreScreen(SectionScreenRegistry& registry) {
    registry.add(AppSection::superAdminCenter, [](AppShellRuntime& runtime) -> SectionScreenBuilder {
        AppShellRuntime* shell = &runtime;
        // Made once for the builder and captured by it, so each screen it builds later shares the
        // same memory and comes back to the page chosen before.
        auto memory = std::make_shared<ControlCentreMemory>();
        return [shell, memory](const WindowsSectionFrame&) { return controlCentreScreenOver(shell, memory); };
    });
}

// Fills the shell's quick action hooks: a page loader, a record opener and a panel factory. The
// caller's loader and opener are passed into the factory, so the panel is not tied to the two set
// here.
void installControlCentreJournal(AppShell& shell) {
    AppShellRuntime* runtime = &shell.runtime();
    const ControlCentreServer server = serverOver(runtime);
    QuickActionViews& views = shell.quickActionViews;
    // Takes the request without the page check, because this journal is also offered to logins
    // that do not see the centre's activity page.
    views.journalPages = [server](ActivityJournalQuery query) {
        return fetchActivityJournalAnswerUnchecked(server, std::move(query));
    };
    views.openRecord = [runtime](RecordReference reference) {
        static_cast<void>(openRecordByReference(std::move(reference), recordSourcesOver(runtime)));
    };
    views.journalPanel = [runtime](OperationsJournalPanelInputs in) -> QWidget* {
        ActivityJournalPanelInputs panel;
        panel.loadPage = activityJournalPagesOf(in.loadPage);
        panel.log = shellDebugLog(runtime->state);
        // The callback is copied out because the inputs end with this call while the panel lives
        // on. Without a callback the panel gets no entry opener.
        std::function<void(RecordReference)> open = in.openRecord;
        if (open) panel.openEntry = [open](ActivityJournalEntry entry) { open({entry.entityType, entry.entityId}); };
        panel.clock = &runtime->state.clock();
        panel.readPreference = preferenceReaderOver(runtime);
        panel.storePreference = preferenceWriterOver(runtime);
        return new ActivityJournalPanel(std::move(panel));
    };
}

}  // namespace nurv
