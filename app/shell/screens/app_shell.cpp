#include "shell/screens/app_shell.h"

#include "core/base/text.h"
#include "core/errors/state_refusal_text.h"
#include "core/screens/demo_epoch_overlay.h"
#include "core/screens/qt_window_manager.h"
#include "core/startup/app_window_calls.h"
#include "core/startup/guided_tour_controller.h"
#include "navigation/frame/section_screen_switch.h"
#include "navigation/frame/workspace_page.h"
#include "navigation/frame/workspace_page_view.h"
#include "navigation/layout/ui_layout_json.h"
#include "navigation/next_frame/global_search_palette.h"
#include "navigation/next_frame/main_window_frame.h"
#include "navigation/next_frame/shell_search_field.h"
#include "navigation/sections/workspace_sections.h"
#include "navigation/workspace/shell_shortcuts.h"
#include "navigation/workspace/workspace_point.h"
#include "session/access/section_access.h"
#include "session/records/role_words.h"
#include "session/screens/login_window.h"
#include "session/signin/password_change.h"
#include "session/signin/session_calls.h"
#include "shell/frame/palette_search_service.h"
#include "shell/frame/top_bar_search.h"
#include "shell/frame/workspace_layout_editing.h"
#include "shell/home/theme_choice.h"
#include "shell/screens/kept_screen_holder.h"
#include "shell/screens/legacy_workspace_page.h"
#include "shell/screens/online_request_cards.h"
#include "shell/screens/operation_error_dialog.h"
#include "shell/screens/password_change_dialog.h"
#include "shell/screens/quick_action_operations.h"
#include "shell/screens/quick_actions_button.h"
#include "shell/screens/root_layer_stack.h"
#include "shell/screens/shell_work_desk.h"
#include "shell/screens/sign_out_confirmation.h"
#include "shell/screens/tasks_dialog.h"
#include "shell/search/workspace_search.h"
#include "shell/state/found_rental_opening.h"
#include "shell/state/found_repair_opening.h"
#include "shell/state/section_opening.h"
#include "shell/state/workspace_reload.h"
#include "shell/tours/guided_tour_overlay.h"
#include "sync/screens/refresh_shortcut_handler.h"
#include "sync/status/send_queue_state.h"
#include "sync/status/stuck_front_event.h"
#include "ui/dialogs/mandatory_update_screen.h"
#include "ui/dialogs/screen_dialog.h"
#include "ui/dialogs/update_offer_dialog.h"
#include "ui/theme/app_colors.h"
#include "ui/window/window_control_buttons.h"
#include "ui/window/window_drag_area.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

#include <utility>

namespace nurv {

namespace {

// Marks the view once the bootstrap has ended, whatever its outcome.
// A failure of the initialisation itself (the bootstrap reports its own) is
// logged and shown in the status line.
QCoro::Task<void> finishInitialization(QPointer<AppShell> view, QCoro::Task<void> running, bool* done) {
    std::exception_ptr failure;
    try {
        co_await std::move(running);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!view) co_return;
    *done = true;
    if (!failure) co_return;
    AppShellState& shell = view->state();
    shell.appendDebugLog("shell:initialize_error " + failureText(failure));
    shell.applyChange([&shell, &failure] { shell.postStatus(personRefusalShown(failure, {}, nullptr)); });
}

QCoro::Task<std::optional<bool>> offerUpdate(QPointer<QWidget> context, UpdateManifest manifest) {
    if (!context) co_return std::nullopt;
    co_return showUpdateOfferDialog(manifest, context);
}

QCoro::Task<void> showMandatoryScreen(QPointer<QWidget> context, AppUpdateService* updates, UpdateManifest manifest) {
    if (!context || !updates) co_return;
    MandatoryInstallAction install = [updates, manifest](UpdateProgressListener listener) {
        return updates->installUpdate(manifest, true, std::move(listener));
    };
    ScreenDialog<MandatoryUpdateScreen> screen(context.data(), manifest, std::move(install));
    screen.exec();
}

FoundRecordSources foundRecordSources(AppShellRuntime& runtime) {
    FoundRecordSources sources;
    sources.database = &runtime.services.syncTransport.get().database();
    sources.cache = &runtime.services.entityCache.get();
    sources.editors.repair = foundRepairEditor(runtime);
    sources.editors.client = runtime.foundClientEditor;
    sources.editors.inventory = runtime.foundInventoryEditor;
    sources.editors.service = runtime.foundServiceEditor;
    sources.editors.part = runtime.foundPartEditor;
    return sources;
}

// A rental suggestion opens the rentals section with the rental's card;
// every other one the found record.
void openSearchResult(AppShellRuntime* runtime, const ShellSearchResult& result) {
    AppShellState* shell = &runtime->state;
    if (result.kind == Nurv3SearchKind::rental) {
        static_cast<void>(openFoundRental(runtime, result.id));
    } else if (result.hit) {
        static_cast<void>(openFoundRecord(shell, foundRecordSources(*runtime), toLocalSearchHit(*result.hit)));
    }
}

// The sections the navigation shows the user, in navigation order.
std::vector<AppSection> navigationSections(const AppShellState& shell) {
    std::vector<AppSection> sections;
    for (const NavGroupEntry& group : shellNavigationGroups(shell))
        for (const std::string& key : group.sectionKeys)
            if (const std::optional<AppSection> section = appSectionFromKey(key)) sections.push_back(*section);
    return sections;
}

// Unsent operations and photos, and the events the server refused for good.
// A sign-out asked for while actions wait to be sent asks first; a forced
// one does not.
QCoro::Task<void> signOutAfterQueueQuestion(AppShellRuntime* runtime, QPointer<QWidget> window, bool force) {
    const long long queued = runtime->state.pendingOperationsCount;
    if (!force && queued > 0 && !co_await confirmSignOutWithQueuedActions(window, queued)) co_return;
    co_await runtime->session.signOut(force);
}

// The chip's counts read from the queue itself on the next backend: a count
// kept beside it lags behind what was just stored or sent.
SendQueueCounters queueCountersOf(AppShellRuntime& runtime) {
    SendQueueCounters counters;
    counters.unsentChanges = runtime.state.pendingOperationsCount;
    if (!runtime.services.syncTransport.isSet() || runtime.state.backend != BackendKind::next) return counters;
    try {
        const std::shared_ptr<SqliteDatabase> db = runtime.services.syncTransport.get().database().open();
        const SendQueueState queue = readSendQueueState(*db);
        counters.unsentChanges = queue.waiting;
        counters.sendingChanges = queue.inFlight;
        counters.rejectedChanges = queue.refused;
        counters.unseenRefusals = queue.unseenRefusals;
        counters.stuckFront = readStuckFrontEvent(*db).has_value();
    } catch (const std::exception& error) {
        // The counters are a hint: a failed read shows the kept count.
        runtime.state.appendDebugLog(std::string("shell:queue_counters_error ") + error.what());
    }
    return counters;
}

}  // namespace

AppShell::AppShell(AppShellViewInputs inputs, QWidget* parent)
    : QWidget(parent), runtime_(std::make_unique<AppShellRuntime>(*inputs.clock)) {
    setObjectName(QStringLiteral("appShell"));
    setProperty("initialSection", toQString(enumValueName(inputs.initialSection)));
    inputs.runtime.firstSection = inputs.initialSection;
    AppShellState* armed = &runtime_->state;
    inputs.runtime.armShiftAutoClose = [armed, close = std::move(inputs.shiftAutoClose)] {
        scheduleShiftAutoCloseNotice(*armed, close);
    };
    pendingInputs_ = std::move(inputs.runtime);
    DemoEpochState* epoch =
        pendingInputs_.services.demoEpoch ? pendingInputs_.services.demoEpoch : &DemoEpochState::process();
    pendingInputs_.services.demoEpoch = epoch;

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    demoEdition_ = inputs.demoEdition;
    if (inputs.demoEdition) layout->addWidget(new DemoBanner(std::move(inputs.guideActions), this));
    content_ = new QWidget(this);
    content_->setObjectName(QStringLiteral("appShellContent"));
    auto* contentLayout = new QVBoxLayout(content_);
    contentLayout->setContentsMargins(0, 0, 0, 0);
    if (!inputs.windowManager) {
        ownWindowManager_ = std::make_unique<QtWindowManager>(nullptr);
        inputs.windowManager = ownWindowManager_.get();
    }
    windowManager_ = inputs.windowManager;
    windowChannel_ = inputs.windowChannel;
    runtime_->state.windowChannel = inputs.windowChannel;
    runtime_->state.hostCalls = inputs.hostCalls;
    attachAppWindowChannel(inputs.windowChannel, inputs.hostCalls, &runtime_->state);
    login_ = new LoginWindow(inputs.windowChannel, *inputs.windowManager, content_);
    contentLayout->addWidget(login_, 1);
    status_ = new QLabel(content_);
    status_->setObjectName(QStringLiteral("appShellStatus"));
    status_->setAlignment(Qt::AlignCenter);
    status_->setWordWrap(true);
    contentLayout->addWidget(status_);
    contentHost_ = content_;
    if (inputs.tours != nullptr) contentHost_ = new GuidedTourOverlay(*inputs.tours, content_, this, *inputs.clock);
    layout->addWidget(contentHost_, 1);
    demoEpochOverlay_ = new DemoEpochOverlay(epoch->demoEpochChanged(), std::move(inputs.restartApplication), content_);
    if (!inputs.sectionScreens.empty()) {
        screens_ = std::make_shared<const std::map<AppSection, SectionScreenBuilder>>(
            inputs.sectionScreens.buildersOver(*runtime_));
    }

    AppShellState& shell = runtime_->state;
    layoutEditing_ = std::make_unique<WorkspaceLayoutEditing>(*runtime_);
    // Opening a regular section closes the custom one on screen.
    if (!shell.sectionHooks.closeCustomSection)
        shell.sectionHooks.closeCustomSection = [state = &shell] { state->workspace.openCustomSection.reset(); };
    shell.setMounted(false);
    shell.requestRebuild = [this](const std::function<void()>& change) {
        change();
        render();
    };
    shell.session.rebuild = [this] { render(); };
    QPointer<QWidget> self(this);
    shell.showErrorDialog = [self](std::string message, std::string title) {
        return showErrorDialog(self, std::move(message), std::move(title));
    };
    runtime_->sync.routeIsCurrent = [] {
        return QApplication::activeModalWidget() == nullptr && QApplication::activePopupWidget() == nullptr;
    };
    runtime_->updateBindings.offerView = [self](const UpdateManifest& manifest) { return offerUpdate(self, manifest); };
    AppShellRuntime* runtime = runtime_.get();
    runtime_->updateBindings.mandatoryScreenView = [self, runtime](const UpdateManifest& manifest) {
        return showMandatoryScreen(self, runtime->updates(), manifest);
    };
    bindLoginWindow();
    // A theme switch restyles the frame and the section in place (the
    // colour set's switch does it for every open window): what is typed in
    // the section stays.
    styleDemoEpochVeil();
    darkListener_ = appDarkMode().addListener([this](const bool&) {
        styleDemoEpochVeil();
        render();
    });
    // Ctrl+K: the search palette over the frame's search field (the title
    // bar's on the legacy backend).
    shortcuts_ = new ShellShortcutFilter([runtime] { return runtime->state.loginRecord().has_value(); },
                                         [this] { return openSearchPalette(); }, this);
    // The layers over the whole view (the remote screen of a point computer).
    rootLayers_ = new RootLayerStack(this);
    shell.rootLayers = rootLayers_;
    render();
}

AppShell::~AppShell() {
    // The kept screen goes with its frame, or now when it sits in none.
    releaseKeptScreen(sectionContent_);
    appDarkMode().removeListener(darkListener_);
    if (started_) qApp->removeEventFilter(shortcuts_);
    refreshShortcutHandler()->unregisterRefreshShortcut();
    runtime_->dispose();
    runtime_->state.rootLayers = nullptr;
}

RefreshShortcutHandler* AppShell::refreshShortcutHandler() {
    if (refreshShortcut_ == nullptr) {
        AppShellRuntime* runtime = runtime_.get();
        refreshShortcut_ = new RefreshShortcutHandler([runtime] { return runtime->canRunRefreshKey(); },
                                                      [runtime] { runtime->startManualSync(); }, this);
    }
    return refreshShortcut_;
}

bool AppShell::openSearchPalette() {
    AppShellState& shell = runtime_->state;
    if (shell.backend == BackendKind::legacy) return legacyPage_ != nullptr && legacyPage_->openSearchPalette();
    if (!frame_ || !frame_->isVisible() || shell.backend != BackendKind::next) return false;
    LocalSearchService* search = runtime_->localSearch();
    if (search == nullptr) return false;
    if (!palette_)
        palette_ = std::make_unique<ShellPaletteSearchService>(shell, *search, foundRecordSources(*runtime_));
    return openGlobalSearchPalette(frame_->searchField(), shell.busy, navigationSections(shell), shell.clock(),
                                   *palette_);
}

void AppShell::bindLoginWindow() {
    AppShellState* shell = &runtime_->state;
    login_->onLoginEdited = [shell](const QString& text) { shell->loginInput = text.toStdString(); };
    login_->onPasswordEdited = [shell](const QString& text) { shell->passwordInput = text.toStdString(); };
    login_->onRememberLoginChanged = [shell](bool remember) { shell->loginRemembered = remember; };
    ShellSignIn* session = &runtime_->session;
    login_->onSignIn = [session] { static_cast<void>(session->signIn()); };
    session->dropFocus = [this] {
        if (QWidget* focused = QApplication::focusWidget(); focused && isAncestorOf(focused)) focused->clearFocus();
    };
}

void AppShell::render() {
    const AppShellState& shell = runtime_->state;
    const QString status = toQString(shell.statusMessage());
    status_->setText(status);
    const bool signedIn = shell.loginRecord().has_value();
    const bool loginWasHidden = login_->isHidden();
    login_->setLogin(toQString(shell.loginInput));
    login_->setPassword(toQString(shell.passwordInput));
    login_->setRememberLogin(shell.loginRemembered);
    login_->setBusy(shell.busy);
    login_->setStatusMessage(status);
    login_->setVisible(!signedIn);
    // A partner's page is his cabinet, not the framed workspace.
    const bool framed = signedIn && shell.backend == BackendKind::next && !isPartnerRole(shell.loginRecord()->role);
    status_->setVisible(signedIn && !framed);
    if (framed) {
        scheduleWorkspaceFrame();
    } else if (frame_) {
        // Signed out from inside the frame: it goes once its handler is done.
        frame_->hide();
        frame_->deleteLater();
        frame_ = nullptr;
        shownSection_.reset();
    }
    if (!framed && corner_) corner_->clearCards();
    renderLegacyWorkspacePage(signedIn && !framed);
    // The login window takes the keyboard when it appears: the login field,
    // or the password when the login is filled in already.
    if (!signedIn && loginWasHidden && isVisible()) focusLoginWindow();
}

void AppShell::renderLegacyWorkspacePage(bool shown) {
    if (!shown) {
        if (legacyPage_) legacyPage_->clear();
        return;
    }
    if (!legacyPage_) {
        LegacyWorkspaceSources sources;
        sources.screens = screens_;
        sources.workDesk = [this] { return buildWorkDesk(); };
        sources.mount = [this](QWidget* page) {
            static_cast<QVBoxLayout*>(content_->layout())->insertWidget(1, page, 1);
            raiseLayers();
        };
        sources.windowManager = windowManager_;
        sources.windowChannel = windowChannel_;
        sources.demoEdition = demoEdition_;
        sources.quickActionViews = [this] { return quickActionViews; };
        legacyPage_ = std::make_unique<LegacyWorkspacePage>(*runtime_, std::move(sources));
    }
    legacyPage_->schedule();
}

void AppShell::styleDemoEpochVeil() {
    // The veil's card in the active set's colours (core draws it without
    // them): readable in both modes.
    const AppColors& c = currentAppColors();
    demoEpochOverlay_->setStyleSheet(
        QStringLiteral("QFrame#nurv-demo-epoch-card { background: %1; border: 1px solid %2; border-radius: 12px; }"
                       "QFrame#nurv-demo-epoch-card QLabel { color: %3; background: transparent; }")
            .arg(c.surface.name(), c.border.name(), c.text.name()));
}

void AppShell::scheduleWorkspaceFrame() {
    if (frameScheduled_) return;
    frameScheduled_ = true;
    QTimer::singleShot(0, this, [this] {
        frameScheduled_ = false;
        // The frame and the kept screen's holder are rebuilt around the
        // field being typed in: it keeps the keyboard.
        keptFocus_.rebuild(*this, [this] { renderWorkspaceFrame(); });
    });
}

WorkspaceFrameSources AppShell::workspaceFrameSources() {
    WorkspaceFrameSources sources;
    AppShellRuntime* runtime = runtime_.get();
    sources.signOut = [runtime, window = QPointer<QWidget>(this)](bool force) {
        static_cast<void>(signOutAfterQueueQuestion(runtime, window, force));
    };
    sources.runManualSync = [runtime] { runtime->startManualSync(); };
    sources.openJournal = [self = QPointer<AppShell>(this), runtime] {
        if (self) quickActionMenuHandlers(runtime, QPointer<QWidget>(self), self->quickActionViews).openJournal();
    };
    ShellSignIn* session = &runtime->session;
    if (session->preferences != nullptr && session->themeChoice != nullptr) {
        sources.toggleTheme = [session] { toggleThemeFromHome(*session->themeChoice, *session->preferences); };
    }
    sources.demoEdition = demoEdition_;
    if (LocalSearchService* search = runtime->localSearch()) {
        sources.search = [runtime, search](std::string query) {
            return searchTopBar(runtime->state.lists.workspace.runningRentals, search, std::move(query));
        };
        sources.openSearchResult = [runtime](const ShellSearchResult& result) { openSearchResult(runtime, result); };
    }
    sources.queueCounters = queueCountersOf(*runtime);
    if (runtime->shiftCard) sources.shift = runtime->shiftCard();
    sources.sessionRefused = runtime->sync.syncFields().sessionRefused;
    if (std::optional<QuickActionsMenuModel> menu = quickActionsMenuModel()) {
        sources.quickActionsShown = quickActionsMenuShownText(*menu);
        sources.quickActionsMenu = [this, menu = std::move(*menu)] { return buildQuickActionsMenu(menu); };
    }
    QPointer<AppShell> self(this);
    sources.runProtectedShellTask = [self] {
        QTimer::singleShot(0, self, [self] {
            if (self) self->showPasswordChangeDialog();
        });
    };
    // The frame's title strip moves the window and carries its buttons, as
    // the login window's strip does.
    WindowManager* manager = windowManager_;
    AppWindowChannel* channel = windowChannel_;
    sources.windowButtons = [manager]() -> QWidget* { return new WindowControlButtons(*manager, true); };
    sources.wrapInWindowDragArea = [manager, channel](QWidget* strip) -> QWidget* {
        return new WindowDragArea(strip, channel, *manager);
    };
    return sources;
}

void AppShell::showPasswordChangeDialog() {
    AppShellRuntime* runtime = runtime_.get();
    AppShellState& shell = runtime->state;
    const std::optional<LoginRecord>& login = shell.loginRecord();
    if (!isPasswordChangeOffered(login ? &*login : nullptr, shell.backend)) return;
    PasswordChangeDialogModel::SubmitOperation submit = [runtime](std::string current, std::string next) {
        SyncDeviceRegistrar* registrar = &runtime->services.deviceRegistrar.get();
        SessionTokenCall withToken = [registrar](std::function<QCoro::Task<Json>(std::string)> call) {
            return callWithSessionToken<Json>(registrar, std::move(call));
        };
        return changePasswordOfSession(&runtime->services.authSessions.get(), &runtime->services.mainApi.get(),
                                       std::move(withToken), std::move(current), std::move(next));
    };
    ScreenDialog<PasswordChangeDialog> dialog(this, std::move(submit));
    if (dialog.exec() != QDialog::Accepted) return;
    shell.applyChange([&shell] { shell.postStatus(password_dialog::kChangedNotice); });
}

std::optional<QuickActionsMenuModel> AppShell::quickActionsMenuModel() const {
    const AppShellState& shell = runtime_->state;
    const std::optional<LoginRecord>& login = shell.loginRecord();
    if (!login) return std::nullopt;
    QuickActionsMenuInputs inputs;
    inputs.login = &*login;
    inputs.backend = shell.backend;
    inputs.currentSet = shell.quickActions;
    inputs.busy = shell.busy;
    inputs.openTasks = openShellTaskCount(runtime_.get());
    if (quickActionViews.passportNotices.notices)
        inputs.passportNotices = static_cast<int>(quickActionViews.passportNotices.notices().size());
    if (quickActionViews.pendingPartnerWithdrawals) inputs.payoutAlerts = quickActionViews.pendingPartnerWithdrawals();
    return nurv::buildQuickActionsMenu(inputs);
}

QWidget* AppShell::buildQuickActionsMenu(const QuickActionsMenuModel& menu) {
    AppShellRuntime* runtime = runtime_.get();
    QPointer<QWidget> context(this);
    // The views as they are at the choice: the menu is kept while it shows
    // the same.
    auto choose = [this, runtime, context](const QString& value) {
        const QuickActionsMenuHandlers handlers = quickActionMenuHandlers(runtime, context, quickActionViews);
        const std::optional<LoginRecord>& signedIn = runtime->state.loginRecord();
        handleQuickActionsMenuChoice(signedIn ? &*signedIn : nullptr, runtime->state.backend, value, handlers);
    };
    return new QuickActionsButton(menu, std::move(choose));
}

WorkDeskPanel* AppShell::buildWorkDesk(QWidget* parent) { return buildShellWorkDesk(*runtime_, parent); }

QWidget* AppShell::buildSectionContent() {
    AppShellState& shell = runtime_->state;
    if (shell.selectedSection == AppSection::home) return buildWorkDesk();
    WindowsSectionFrame record;
    record.login = shell.loginRecord();
    record.selectedSection = shell.selectedSection;
    record.nextBackend = shell.backend == BackendKind::next;
    record.busy = shell.busy;
    record.screens = screens_;
    if (runtime_->cashPrimaryActions) record.cash = runtime_->cashPrimaryActions();
    if (shell.sectionHooks.payrollLoadState) record.payroll = shell.sectionHooks.payrollLoadState();
    record.payroll.busy = shell.busy;
    AppShellState* state = &shell;
    record.openSection = [state](AppSection section) { static_cast<void>(openSection(state, section)); };
    record.reloadLocalWorkspaceData = [state] { static_cast<void>(reloadLocalWorkspaceData(state)); };
    return buildSectionScreen(record);
}

QWidget* AppShell::buildFramedSectionContent() {
    AppShellState& shell = runtime_->state;
    AppShellState* state = &shell;
    const LoginRecord& login = *shell.loginRecord();
    const BackendKind backend = shell.backend;
    WorkspacePageInputs inputs;
    inputs.login = login;
    inputs.userIdText = shell.actorUserId;
    inputs.loginGeneration = shell.loginGeneration();
    inputs.nextBackend = true;
    inputs.layoutEditorOpen = shell.workspace.layoutEditing;
    inputs.layoutPublishing = layoutEditing_->publishing();
    inputs.shellSection = shell.selectedSection;
    const LoginRecord* who = &login;
    inputs.userCanAccessSection = [who, backend](AppSection s) { return userCanAccessSection(who, s, backend); };
    WorkspaceLayoutEditing* editing = layoutEditing_.get();
    inputs.enterLayoutEditingMode = [editing] { editing->enterLayoutEditingMode(); };
    if (inputs.layoutEditorOpen) inputs.editorActions = editing->editorActions();

    WindowsSectionFrame& frame = inputs.frame;
    frame.login = login;
    frame.selectedCustomSection = shell.workspace.openCustomSection;
    frame.layout = shell.workspace.activeLayout;
    frame.busy = shell.busy;
    frame.superAdminRoleWord = isSuperAdminRoleWord(login.role);
    frame.openSection = [state](AppSection section) { static_cast<void>(openSection(state, section)); };
    frame.openCustomSection = [state](const std::string& id) { static_cast<void>(openCustomSection(state, id)); };
    frame.savePanelOverride = [editing](const PanelOverride& panel) { editing->storePanelOverride(panel); };
    // The kept screen, built whole by the shell, in whichever section the
    // frame shows.
    QPointer<QWidget> kept = sectionContent_;
    frame.ownScreen = [kept](const WindowsSectionFrame&) -> QWidget* {
        return kept ? new KeptScreenHolder(kept) : nullptr;
    };
    QWidget* column = buildWorkspaceColumn(inputs);
    // The editor's dialogs open over the window.
    editing->setDialogParent(this);
    return column;
}

void AppShell::editSectionButtons() {
    AppShellState* state = &runtime_->state;
    if (state->backend != BackendKind::next) {
        if (legacyPage_) legacyPage_->editSectionButtons();
        return;
    }
    layoutEditing_->setDialogParent(this);
    layoutEditing_->editSectionButtons([state](AppSection chosen) { static_cast<void>(openSection(state, chosen)); });
}

void AppShell::renderWorkspaceFrame() {
    AppShellState& shell = runtime_->state;
    const std::optional<LoginRecord>& login = shell.loginRecord();
    if (!login || shell.backend != BackendKind::next) return;
    // The settings screen offers the editor of the section buttons through
    // this hook; a legacy page made before sets one of its own.
    runtime_->openSectionButtonEditor = [self = QPointer<AppShell>(this)] {
        if (self) self->editSectionButtons();
    };
    // A new section, point or login gives the section a new screen.
    const std::string contentKey = std::to_string(shell.loginGeneration()) + ":" + shell.selectedPointKey() + ":" +
                                   std::to_string(shell.pointGeneration);
    // A client shadow controller that starts or stops with the session's
    // device registration, and a catalogue applied (the rows' words and
    // the register's entries), reach the screen as fresh lists do: a screen
    // that reads them again takes them in place, keeping what is typed.
    const bool listsChanged = shownListsGeneration_ != shell.workspaceListsGeneration ||
                              shownShadowGeneration_ != shell.session.clientShadowGeneration ||
                              shownCatalogGeneration_ != shell.workspace.catalogGeneration;
    shownListsGeneration_ = shell.workspaceListsGeneration;
    shownShadowGeneration_ = shell.session.clientShadowGeneration;
    shownCatalogGeneration_ = shell.workspace.catalogGeneration;
    const bool busyChanged = shownBusy_ != shell.busy;
    shownBusy_ = shell.busy;
    // Fresh lists reach a screen that takes them in place; another is built
    // anew.
    bool screenChanged = false;
    if (!sectionContent_ || shownSection_ != shell.selectedSection || shownContentKey_ != contentKey ||
        (listsChanged && !refreshSectionScreen(sectionContent_))) {
        releaseKeptScreen(sectionContent_);
        sectionContent_ = buildSectionContent();
        if (sectionContent_) sectionContent_->setProperty(kKeptSectionScreenProperty, true);
        shownSection_ = shell.selectedSection;
        shownContentKey_ = contentKey;
        screenChanged = true;
    } else if (busyChanged && !listsChanged) {
        // A screen that takes changes in place shows the end of a guarded
        // action too (its buttons were built disabled while it ran).
        refreshSectionScreen(sectionContent_);
    }
    // The frame around the screen follows the layout, the editor and the
    // custom section on screen.
    const std::string framedKey =
        appSectionKey(shell.selectedSection) + "|" + keyPart(shell.workspace.openCustomSection) + "|" +
        (shell.workspace.layoutEditing ? "editing" : "") + (layoutEditing_->publishing() ? "publishing" : "") + "|" +
        uiLayoutProfileText(shell.workspace.activeLayout) + "|" + contentKey;
    if (screenChanged || !framedContent_ || framedKey != framedKey_) {
        framedContent_ = buildFramedSectionContent();
        framedKey_ = framedKey;
    }
    QWidget* framed = wrapInWorkspaceFrame(shell, frameMemory_, workspaceFrameSources(), *login, shell.selectedPoint,
                                           framedContent_, frame_);
    if (framed->parentWidget() != content_) {
        auto* column = static_cast<QVBoxLayout*>(content_->layout());
        column->insertWidget(1, framed, 1);
    }
    framed->show();
    // The corner cards of new web-site requests lie over the frame.
    if (!corner_) corner_ = new OnlineRequestCorner(content_);
    corner_->showCardsOf(shell);
    // A section mounted after the demo epoch changed would lie over the veil.
    raiseLayers();
}

void AppShell::addContentLayer(QWidget* layer) {
    if (layer == nullptr) return;
    contentLayers_.emplace_back(layer);
    raiseLayers();
}

void AppShell::raiseLayers() {
    for (const QPointer<QWidget>& layer : contentLayers_)
        if (!layer.isNull()) layer->raise();
    demoEpochOverlay_->raise();
}

void AppShell::focusLoginWindow() {
    const QString name = login_->login().trimmed().isEmpty() ? QStringLiteral("login-window-login")
                                                             : QStringLiteral("login-window-password");
    if (auto* field = login_->findChild<QWidget*>(name)) field->setFocus(Qt::OtherFocusReason);
}

bool AppShell::focusNextPrevChild(bool next) {
    if (keptFocus_.declinesFocusMove()) return true;
    return QWidget::focusNextPrevChild(next);
}

void AppShell::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    initializeOnce();
}

void AppShell::initializeOnce() {
    if (started_) return;
    started_ = true;
    runtime_->state.setMounted(true);
    refreshShortcutHandler()->registerRefreshShortcut();
    qApp->installEventFilter(shortcuts_);
    QCoro::Task<void> running = runtime_->initialize(std::move(pendingInputs_));
    render();
    if (!runtime_->state.loginRecord()) focusLoginWindow();
    static_cast<void>(finishInitialization(QPointer<AppShell>(this), std::move(running), &initialized_));
}

}  // namespace nurv
