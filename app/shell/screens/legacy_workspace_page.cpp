/*
 * Keeps one workspace page in step with the shell's state by building it anew as a whole while
 * carrying the section's screen from page to page. schedule gathers requests into one render,
 * which compares two text keys: the content key tells whether the kept screen still fits, the page
 * key whether the page around it must be rebuilt. buildPage, frameRecord and titleBar fill the new
 * page with values copied from the state and with callbacks that lead back to the shell, the
 * runtime and the layout editing. The search palette opens from the title bar's trigger or through
 * openSearchPalette.
 */
#include "shell/screens/legacy_workspace_page.h"

#include "cache/lists/booking_projection.h"
#include "core/base/text.h"
#include "navigation/frame/navigation_fill_memory.h"
#include "navigation/frame/section_screen_switch.h"
#include "navigation/frame/workspace_page.h"
#include "navigation/frame/workspace_page_view.h"
#include "navigation/layout/ui_layout_json.h"
#include "navigation/next_frame/global_search_palette.h"
#include "navigation/next_frame/sign_in_notices.h"
#include "navigation/next_frame/sync_buttons.h"
#include "navigation/rail/sidebar_section_list.h"
#include "navigation/sections/workspace_sections.h"
#include "navigation/workspace/navigation_sidebar_state.h"
#include "navigation/workspace/workspace_point.h"
#include "session/access/section_access.h"
#include "session/access/section_permissions.h"
#include "session/records/role_words.h"
#include "shell/frame/palette_search_service.h"
#include "shell/screens/kept_screen_holder.h"
#include "shell/screens/online_request_cards.h"
#include "shell/screens/quick_action_operations.h"
#include "shell/screens/tasks_dialog.h"
#include "shell/state/app_shell_runtime.h"
#include "shell/state/found_record_opening.h"
#include "shell/state/found_repair_opening.h"
#include "shell/state/section_opening.h"
#include "shell/state/shell_shown_failure.h"
#include "shell/state/workspace_point_switch.h"
#include "shell/state/workspace_reload.h"
#include "ui/window/window_title_bar.h"

#include <QApplication>
#include <QPointer>

#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace nurv {

namespace {

// The page's openings run on their own; a refusal (a screen that may not be
// left) reaches the status line.
QCoro::Task<void> openFromPage(AppShellState* shell, AppSection section) {
    // The text is made inside the catch, while the exception is alive, and posted after it. An
    // empty text means that the opening went through.
    std::string failure;
    try {
        co_await openSection(shell, section);
    } catch (const std::exception& error) {
        failure = shellShownFailure(*shell, error, "page:open failed:");
    }
    // The shell may have been unmounted while the opening was awaited, so this is checked again
    // before the state is changed.
    if (!failure.empty() && shell->mounted()) shell->applyChange([shell, &failure] { shell->postStatus(failure); });
}

// An administrator role name, or the view right of any of users, points,
// export and diagnostics.
bool mayOpenAdministration(const LoginRecord& login) {
    if (isAdministratorRoleName(login.role)) return true;
    for (const AppSection section :
         {AppSection::users, AppSection::points, AppSection::export_, AppSection::diagnostics}) {
        // A section without a permission key cannot grant access here; it is passed over and the
        // next one is tried.
        const std::optional<std::string_view> key = sectionPermissionKey(section);
        if (key && canViewSection(&login, *key)) return true;
    }
    return false;
}

int openBookingCount(const std::vector<BookingRecord>& bookings) {
    // The same count goes into the page key and the frame, so a booking that opens or closes
    // brings a page with the new number.
    return static_cast<int>(std::count_if(bookings.begin(), bookings.end(),
                                          [](const BookingRecord& booking) { return isOpenBookingStatus(booking); }));
}

}  // namespace

LegacyWorkspacePage::LegacyWorkspacePage(AppShellRuntime& runtime, LegacyWorkspaceSources sources)
    : runtime_(runtime),
      sources_(std::move(sources)),
      forwarding_(runtime),
      editing_(runtime),
      fills_(std::make_shared<NavigationFillMemory>()) {
    // Opening a regular section closes the custom one on screen.
    AppShellState* state = &runtime_.state;
    // Set only when nobody has set it yet. The hook captures the shell state and not the page, so
    // it goes on working after this page is gone.
    if (!state->sectionHooks.closeCustomSection)
        state->sectionHooks.closeCustomSection = [state] { state->workspace.openCustomSection.reset(); };
    // A later page replaces the hook; once this page is gone it does nothing.
    runtime_.openSectionButtonEditor = [self = QPointer<LegacyWorkspacePage>(this)] {
        if (!self.isNull()) self->editSectionButtons();
    };
}

LegacyWorkspacePage::~LegacyWorkspacePage() {
    if (!screen_) return;
    // The screen goes with its page; one between two pages belongs to
    // nobody else.
    screen_->setProperty(kKeptSectionScreenProperty, false);
    // A screen that has a parent is left for that parent to delete; without one, nothing else
    // would free it.
    if (screen_->parentWidget() == nullptr) delete screen_;
}

void LegacyWorkspacePage::schedule() {
    // Several calls before the event loop turns lead to one render, which sees the state after all
    // of them.
    if (scheduled_) return;
    scheduled_ = true;
    QTimer::singleShot(0, this, [this] {
        // Cleared before render, so that a change made while rendering can schedule another pass
        // instead of being swallowed. The timer is bound to this page and does not fire once the
        // page is destroyed.
        scheduled_ = false;
        render();
    });
}

void LegacyWorkspacePage::clear() {
    dropScreen();
    // With both keys empty, the next sign-in matches nothing remembered from the last one, even if
    // its values are the same.
    shownContentKey_.clear();
    shownPageKey_.clear();
    if (page_) {
        // Signed out from inside the page: it goes once its handler is done.
        page_->hide();
        page_->deleteLater();
        page_ = nullptr;
    }
}

void LegacyWorkspacePage::dropScreen() {
    if (!screen_) return;
    QWidget* screen = screen_;
    screen_ = nullptr;
    // The epoch is part of the page key. Going from 3 to 4 makes the next render build a page even
    // if every other value is unchanged, and that page asks keptScreen for a new screen.
    ++screenEpoch_;
    screen->setProperty(kKeptSectionScreenProperty, false);
    // One between two pages goes now; one in a page goes with it, or once
    // the event that dropped it has been handled.
    if (screen->parentWidget() == nullptr) {
        delete screen;
        return;
    }
    screen->hide();
    screen->deleteLater();
}

// Works in a fixed order: check the login, settle the section, drop a screen that no longer fits,
// compare the page key, and only then build and swap. buildPage and what it calls dereference the
// login record, so the check at the top is their precondition.
void LegacyWorkspacePage::render() {
    AppShellState& shell = runtime_.state;
    const std::optional<LoginRecord>& login = shell.loginRecord();
    // On the next backend only a partner's cabinet is this page's.
    if (!login || (shell.backend == BackendKind::next && !isPartnerRole(login->role))) {
        clear();
        return;
    }
    const LoginRecord* who = &*login;
    const BackendKind backend = shell.backend;
    // The section returned here goes into the key and the frame; the shell's own selection is
    // passed to the page separately and may differ from it.
    const AppSection section = selectedWorkspaceSection(
        shell.selectedSection, [who, backend](AppSection s) { return userCanAccessSection(who, s, backend); });
    // A new section, point or login gives the section a new screen (a theme
    // switch restyles it in place); fresh lists reach a screen that takes
    // them in place, another is built anew.
    const std::string contentKey = appSectionKey(section) + ":" + std::to_string(shell.loginGeneration()) + ":" +
                                   shell.selectedPointKey() + ":" + std::to_string(shell.pointGeneration);
    // Done before the lists are looked at: once the screen is dropped, the refresh below is
    // skipped, since the new screen is built from scratch anyway.
    if (contentKey != shownContentKey_) dropScreen();
    shownContentKey_ = contentKey;
    const bool listsChanged = shownListsGeneration_ != shell.workspaceListsGeneration;
    // Recorded whether or not a screen is there, so one change of the lists is offered to a screen
    // at most once.
    shownListsGeneration_ = shell.workspaceListsGeneration;
    // The order of the conditions matters: the screen is asked to refresh only when the lists
    // changed and it exists. If it takes them, the epoch stays and the page may stay too; if it
    // refuses, dropping it forces a rebuild.
    if (listsChanged && screen_ && !refreshSectionScreen(screen_)) dropScreen();

    // Everything else the page shows; the same values keep the page.
    const std::string pageKey =
        contentKey + "|" + std::to_string(screenEpoch_) + "|" + (shell.busy ? "busy" : "idle") + "|" +
        std::string(enumValueName(shell.apiStatus)) + "|" + shell.apiStatusText + "|" +
        std::to_string(shell.pendingOperationsCount) + "|" + std::to_string(openBookingCount(shell.bookings)) + "|" +
        std::to_string(shell.points.size()) + "|" + keyPart(shell.workspace.openCustomSection) + "|" +
        (shell.workspace.layoutEditing ? "editing" : "") + (editing_.publishing() ? "publishing" : "") + "|" +
        (shell.syncRunning ? "syncing" : "") + "|" + uiLayoutProfileText(shell.workspace.activeLayout) + "|" +
        onlineRequestCardsKey(shell);
    // Values copied at build time, such as the send queue's length, are renewed only by a new
    // page. A queue going from 3 to 4 changes the key and passes this line; a render with equal
    // values ends here and leaves the widgets alone.
    if (page_ && pageKey == shownPageKey_) return;
    shownPageKey_ = pageKey;

    // A keyboard inside the old page stays on its widget when that lives on
    // in the new page (a kept section screen), else goes to the new page's
    // key handler: never to whichever text field comes next in the window,
    // which would swallow the search shortcut.
    QPointer<QWidget> focused = QApplication::focusWidget();
    // Settled before buildPage, because building puts the kept screen into a new holder, and the
    // widget with the keyboard may then no longer be inside the old page.
    const bool focusInPage = page_ && focused && (focused == page_ || page_->isAncestorOf(focused));
    QWidget* next = buildPage(section);
    if (page_) {
        page_->hide();
        page_->deleteLater();
    }
    page_ = next;
    // A widget shown without a parent becomes a window of its own, so mounting has its turn before
    // show.
    if (sources_.mount) sources_.mount(next);
    next->show();
    if (focusInPage) {
        // The pointer is null if the widget was destroyed in the meantime. Visibility can be
        // tested only now, since nothing inside the new page is visible before show.
        if (focused && next->isAncestorOf(focused) && focused->isVisible()) {
            focused->setFocus(Qt::OtherFocusReason);
        } else {
            next->setFocus(Qt::OtherFocusReason);
        }
    }
}

// Gathers what the page needs and builds it; render does the mounting and the removal of the old
// page. Needs a signed-in user.
QWidget* LegacyWorkspacePage::buildPage(AppSection section) {
    AppShellState& shell = runtime_.state;
    AppShellRuntime* runtime = &runtime_;
    WorkspacePageInputs inputs;
    inputs.login = shell.loginRecord();
    inputs.userIdText = shell.actorUserId;
    inputs.loginGeneration = shell.loginGeneration();
    inputs.nextBackend = false;
    inputs.layoutEditorOpen = shell.workspace.layoutEditing;
    inputs.shellSection = shell.selectedSection;
    // This points to the shell's own login record, not a copy, so the record has to stay in place
    // for as long as the page may call the check.
    const LoginRecord* who = &*shell.loginRecord();
    const BackendKind backend = shell.backend;
    inputs.userCanAccessSection = [who, backend](AppSection s) { return userCanAccessSection(who, s, backend); };
    inputs.frame = frameRecord(section);
    inputs.signOut = [runtime] { static_cast<void>(runtime->session.signOut(false)); };
    inputs.builders.windowTitleBar = [this] { return titleBar(); };
    inputs.builders.partnerWorkspace = runtime->partnerWorkspace;
    AppShellState* state = &shell;
    inputs.builders.onlineRepairRequestAlert = [state] { return onlineRepairRequestCard(state); };
    inputs.builders.onlineBookingAlert = [state] { return onlineBookingRequestCard(state); };
    inputs.layoutPublishing = editing_.publishing();
    WorkspaceLayoutEditing* editing = &editing_;
    inputs.enterLayoutEditingMode = [editing] { editing->enterLayoutEditingMode(); };
    if (inputs.layoutEditorOpen) inputs.editorActions = editing_.editorActions();
    QWidget* page = buildWindowContent(inputs);
    // The editor's dialogs open over the window the page sits in.
    editing_.setDialogParent(page);
    return page;
}

// Runs outside a render, from the runtime's hook, so the dialogs' parent is set to the page that
// is current now.
void LegacyWorkspacePage::editSectionButtons() {
    AppShellState* state = &runtime_.state;
    editing_.setDialogParent(page_);
    // The discarded task still runs: a QCoro task starts at once and goes on without being
    // awaited. That suits openFromPage, which turns exceptions into a status text itself.
    editing_.editSectionButtons([state](AppSection chosen) { static_cast<void>(openFromPage(state, chosen)); });
}

// Collects the data and callbacks for the frame around the section; needs a signed-in user. The
// layout callbacks point to editing_, a member of this page, and the screen builder captures the
// page, so neither may be used after the page is destroyed.
WindowsSectionFrame LegacyWorkspacePage::frameRecord(AppSection section) {
    AppShellState& shell = runtime_.state;
    AppShellState* state = &shell;
    const LoginRecord& login = *shell.loginRecord();
    const BackendKind backend = shell.backend;
    WindowsSectionFrame frame;
    frame.login = login;
    // Without a current point, currentPointId keeps its default value.
    if (const std::optional<RentalPoint> point = currentWorkspacePoint(shell.pointScope()))
        frame.currentPointId = point->id;
    frame.selectedCustomSection = shell.workspace.openCustomSection;
    // The navigation asks canShowSection, while the search palette's list asks
    // userCanAccessSection, so the two lists need not be the same.
    frame.visibleSections =
        sectionsUserMaySee([&login, backend](AppSection s) { return canShowSection(&login, s, backend); });
    frame.layout = shell.workspace.activeLayout;
    frame.busy = shell.busy;
    frame.canOpenAdministration = mayOpenAdministration(login);
    frame.superAdminRoleWord = isSuperAdminRoleWord(login.role);
    frame.openBookingCount = openBookingCount(shell.bookings);
    frame.openSection = [state](AppSection chosen) { static_cast<void>(openFromPage(state, chosen)); };
    WorkspaceLayoutEditing* editing = &editing_;
    frame.openCustomSection = [editing](const std::string& id) {
        static_cast<void>(editing->openCustomWorkspaceSection(id));
    };
    frame.applyVisibleSectionOrder = [editing](const std::vector<std::string>& order) {
        editing->reorderWorkspaceSections(order);
    };
    frame.savePanelOverride = [editing](const PanelOverride& panel) { editing->storePanelOverride(panel); };
    frame.storeSidebarWidth = [editing](int basisPoints) { editing->storeSidebarWidth(basisPoints); };
    frame.reloadLocalWorkspaceData = [state] { static_cast<void>(reloadLocalWorkspaceData(state)); };
    if (shell.sectionHooks.payrollLoadState) frame.payroll = shell.sectionHooks.payrollLoadState();
    // Comes after the hook, whose result replaces the whole payroll record; set earlier, the busy
    // flag would be overwritten.
    frame.payroll.busy = shell.busy;
    frame.forwarding = shellSectionForwardingCallbacks(forwarding_);

    // Only the selected section is built; its screen is the kept one.
    auto screens = std::make_shared<std::map<AppSection, SectionScreenBuilder>>();
    (*screens)[section] = [this](const WindowsSectionFrame& shown) { return keptScreen(shown); };
    frame.screens = std::move(screens);

    // Without a preference store the sidebar builder stays unset; the compact navigation below
    // does not depend on it.
    if (UiPreferenceStore* preferences = runtime_.session.preferences) {
        SidebarServices services;
        services.store = preferences;
        services.clock = &shell.clock();
        services.showTransientMessage = [state](const std::string& text) {
            state->applyChange([state, &text] { state->postStatus(text); });
        };
        frame.navigationSidebar = sidebarSectionListBuilder(std::move(services));
    }
    frame.compactNavigation = sectionTabsBarBuilder();
    // Each page gets the same shared object, so what it remembers outlasts the pages built around
    // it.
    frame.navigationFills = fills_;
    return frame;
}

// Builds the section's screen on first use and afterwards only wraps it in a new holder. When the
// send queue grows, for instance, the page is rebuilt but the content key stays, so the user gets
// the same screen widget back with whatever was typed into it.
QWidget* LegacyWorkspacePage::keptScreen(const WindowsSectionFrame& frame) {
    if (!screen_) {
        QWidget* built = nullptr;
        // The home section has its own source; the others are looked up in the table of builders,
        // where a missing or empty entry leaves built null.
        if (frame.selectedSection == AppSection::home) {
            if (sources_.workDesk) built = sources_.workDesk();
        } else if (sources_.screens) {
            const auto found = sources_.screens->find(frame.selectedSection);
            if (found != sources_.screens->end() && found->second) built = found->second(frame);
        }
        // screen_ stays empty here, so the next page tries the builders again.
        if (built == nullptr) return nullptr;
        built->setProperty(kKeptSectionScreenProperty, true);
        screen_ = built;
    }
    return new KeptScreenHolder(screen_);
}

// Makes a new bar for each page. Counts, names and flags are copied as they stand now, while the
// handlers go to the live state when pressed.
QWidget* LegacyWorkspacePage::titleBar() {
    AppShellState& shell = runtime_.state;
    AppShellState* state = &shell;
    AppShellRuntime* runtime = &runtime_;
    const ShellPointScope scope = shell.pointScope();
    WindowTitleBarInputs inputs;
    inputs.user = *shell.loginRecord();
    inputs.connection = shell.apiStatus;
    inputs.connectionDetail = toQString(shell.apiStatusText);
    inputs.sendQueue = shell.pendingOperationsCount;
    inputs.points = pointsInUserScope(scope);
    inputs.selectedPoint = currentWorkspacePoint(scope);
    inputs.allowAllPoints = userHasAllPointsAccess(scope);
    inputs.busy = shell.busy;
    inputs.demoEdition = sources_.demoEdition;
    inputs.railWidth = &navigationRailWidth();
    // The brand block moves the window and the window buttons work on it.
    inputs.windowManager = sources_.windowManager;
    inputs.channel = sources_.windowChannel;
    inputs.handlers.switchPoint = [state](std::optional<RentalPoint> point) {
        static_cast<void>(switchWorkspacePoint(state, std::move(point)));
    };
    inputs.handlers.openSection = [state](AppSection chosen) { static_cast<void>(openFromPage(state, chosen)); };
    inputs.handlers.signOut = [runtime](bool force) { static_cast<void>(runtime->session.signOut(force)); };
    // The tasks, the journal and the connection check start what the quick
    // actions menu starts, over the page shown at the time of the press.
    const auto started = [this] {
        // Made at each press and not once, so page_ is the page of that moment. Without a source
        // of views, an empty set is passed.
        return quickActionMenuHandlers(&runtime_, page_,
                                       sources_.quickActionViews ? sources_.quickActionViews() : QuickActionViews{});
    };
    inputs.handlers.openTasks = [started] { started().openTasks(); };
    inputs.handlers.openJournal = [started] { started().openJournal(); };
    inputs.handlers.checkConnection = [started] { started().actions.at(QuickActionId::checkApi)(); };
    inputs.openTasks = openShellTaskCount(runtime);
    inputs.unpaidRentals = static_cast<int>(std::count_if(shell.lists.workspace.rentalList.begin(),
                                                          shell.lists.workspace.rentalList.end(), isUnpaidRental));
    inputs.searchTrigger = [this](QWidget* parent) { return searchTrigger(parent); };
    // Copied into the builder, so the indicator shows the state this bar was built from, whenever
    // the bar calls it.
    const bool syncing = shell.syncRunning;
    const long long queue = shell.pendingOperationsCount;
    const bool busy = shell.busy;
    inputs.syncIndicator = [runtime, syncing, queue, busy](QWidget* parent) -> QWidget* {
        return new SyncQueueIndicator(
            syncing, queue, busy, [runtime] { runtime->startManualSync(); }, parent);
    };
    return new WindowTitleBar(std::move(inputs));
}

}  // namespace nurv

namespace nurv {

std::vector<AppSection> LegacyWorkspacePage::searchSections() const {
    const AppShellState& shell = runtime_.state;
    // With nobody signed in this is null, and the access check is called with a null login.
    const LoginRecord* who = shell.loginRecord() ? &*shell.loginRecord() : nullptr;
    const BackendKind backend = shell.backend;
    return sectionsUserMaySee([who, backend](AppSection s) { return userCanAccessSection(who, s, backend); });
}

QWidget* LegacyWorkspacePage::searchTrigger(QWidget* parent) {
    // Without a local search the bar has no trigger, and openSearchPalette, which looks for one,
    // then returns false.
    if (runtime_.localSearch() == nullptr) return nullptr;
    // The bar is built anew on every change: the trigger carries the
    // sections and the busy flag of this build.
    auto shown = std::make_shared<QPointer<QWidget>>();
    // The press handler needs the trigger it belongs to, which does not exist yet when the lambda
    // is made. The shared pointer is therefore filled right after construction; it turns null when
    // the trigger is destroyed, and openPaletteAt refuses a null trigger.
    auto* trigger = new SearchPaletteTrigger(
        searchSections(), runtime_.state.busy, [this, shown] { static_cast<void>(openPaletteAt(shown->data())); },
        parent);
    *shown = trigger;
    return trigger;
}

bool LegacyWorkspacePage::openSearchPalette() {
    // Finds the trigger by its object name in the current page, so the name here has to match the
    // one the trigger carries.
    auto* trigger = page_ ? page_->findChild<SearchPaletteTrigger*>(QStringLiteral("header-command-palette")) : nullptr;
    // Returns false with no page, no trigger or a disabled one; otherwise it takes the same path
    // as a press on the trigger.
    return trigger != nullptr && trigger->enabledForPalette() && openPaletteAt(trigger);
}

bool LegacyWorkspacePage::openPaletteAt(QWidget* trigger) {
    AppShellState& state = runtime_.state;
    LocalSearchService* search = runtime_.localSearch();
    if (trigger == nullptr || search == nullptr) return false;
    // Created at the first opening and then kept by this page, so the record sources are collected
    // once, with the editors the runtime holds at that time.
    if (!palette_) palette_ = std::make_unique<ShellPaletteSearchService>(state, *search, foundRecordSources());
    // Sections and the busy flag are taken from the state at this moment, not from the copies the
    // trigger was built with.
    return openGlobalSearchPalette(trigger, state.busy, searchSections(), state.clock(), *palette_);
}

FoundRecordSources LegacyWorkspacePage::foundRecordSources() {
    FoundRecordSources sources;
    // These are addresses of objects the runtime's services hold; nothing is owned here, so the
    // services have to outlive the palette service that receives them.
    sources.database = &runtime_.services.syncTransport.get().database();
    sources.cache = &runtime_.services.entityCache.get();
    sources.editors.repair = foundRepairEditor(runtime_);
    sources.editors.client = runtime_.foundClientEditor;
    sources.editors.inventory = runtime_.foundInventoryEditor;
    sources.editors.service = runtime_.foundServiceEditor;
    sources.editors.part = runtime_.foundPartEditor;
    return sources;
}

}  // namespace nurv
