/*
 * Connects the layout editor bar, its dialogs and the section frame to the workspace state that
 * the shell keeps. Work on the stored layout goes through an actions object bound to the user's
 * preference store, and publishing adds a flow built on top of those actions; both are made on
 * first need and dropped when the store changes. Edits that touch only the working copy go
 * straight through the shell's applyChange, behind a check of the editing flag and the
 * super-administrator role. Exceptions from the guarded steps become a status line instead of
 * reaching the widget that called.
 */
#include "shell/frame/workspace_layout_editing.h"

#include "core/base/errors.h"
#include "navigation/editor/layout_change_reason_dialog.h"
#include "navigation/editor/layout_confirm_dialog.h"
#include "navigation/editor/layout_reset_choice_dialog.h"
#include "navigation/editor/menu_layout_editor.h"
#include "navigation/editor/toolbar_customisation.h"
#include "navigation/frame/workspace_layout_scope.h"
#include "navigation/layout/menu_layout_operations.h"
#include "navigation/publication/layout_publication_for_everyone.h"
#include "navigation/publication/settings_control_client.h"
#include "navigation/workspace/layout_publication.h"
#include "rentals/operations/promotions/rental_promotions_client.h"
#include "session/records/role_words.h"
#include "session/store/auth_session_store.h"
#include "shell/state/app_shell_runtime.h"
#include "shell/state/section_opening.h"
#include "shell/state/shell_rule_centre_session.h"
#include "shell/state/shell_shown_failure.h"
#include "ui/dialogs/screen_dialog.h"

#include <algorithm>
#include <exception>
#include <utility>

namespace nurv {

WorkspaceLayoutEditing::WorkspaceLayoutEditing(AppShellRuntime& runtime) : runtime_(runtime) {}

WorkspaceLayoutEditing::~WorkspaceLayoutEditing() = default;

// Asks only actions that already exist and creates none, so before the first use the answer is
// false.
bool WorkspaceLayoutEditing::publishing() const { return actions_ && actions_->layoutBusy(); }

// Callers fetch the pointer through this method each time instead of keeping it, because a change
// of store replaces the object behind it.
WorkspaceLayoutActions* WorkspaceLayoutEditing::actions() {
    UiPreferenceStore* store = runtime_.session.preferences;
    if (store == nullptr) return nullptr;
    // A new store (another sign-in's) gets actions of its own.
    if (actions_ && boundStore_ == store) return actions_.get();
    // The publication was built from the client and the old actions, so it goes first, then the
    // client; the old actions are replaced last. The member order in the class gives the same
    // sequence on destruction.
    publication_.reset();
    client_.reset();
    boundStore_ = store;
    AppShellState* shell = &runtime_.state;
    // The hooks hold the address of the anchor member, not the widget it has now, so a parent set
    // later is used by the next dialog. The QPointer turns null when the widget is deleted, and
    // the dialog then gets no parent.
    QPointer<QWidget>* anchor = &anchor_;
    LayoutActionHooks hooks;
    hooks.isMounted = [shell] { return shell->mounted(); };
    hooks.rebuild = [shell](const std::function<void()>& change) { shell->applyChange(change); };
    // The shell has one status line: the later notice replaces the earlier.
    hooks.setStatusNotice = [shell](const std::string& text) { shell->postStatus(text); };
    hooks.showTransientNotice = [shell](const std::string& text) { shell->postStatus(text); };
    hooks.confirmLayoutChange = [anchor](const std::string& title, const std::string& text, const std::string& label) {
        return confirmLayoutChange(*anchor ? (*anchor)->window() : nullptr, title, text, label);
    };
    // The login is read on each call, so the answer follows the role of whoever is signed in at
    // that moment, not the one at the time the hooks were made.
    hooks.isSuperAdmin = [shell] { return isSuperAdminLogin(shell->loginRecord() ? &*shell->loginRecord() : nullptr); };
    actions_ = std::make_unique<WorkspaceLayoutActions>(*store, shell->workspace, std::move(hooks));
    return actions_.get();
}

// Asking for the actions comes before the test of the kept publication: that call drops a
// publication made for an earlier store, so the test below can only find one that belongs to the
// present store.
LayoutPublicationForEveryone* WorkspaceLayoutEditing::publication() {
    WorkspaceLayoutActions* layoutActions = actions();
    if (layoutActions == nullptr) return nullptr;
    if (publication_) return publication_.get();
    AppShellState* shell = &runtime_.state;
    SyncDeviceRegistrar* registrar = &runtime_.services.deviceRegistrar.get();
    QPointer<QWidget>* anchor = &anchor_;
    // The client is a member because the publication made below works with it across suspended
    // requests and both must last equally long.
    client_ = std::make_unique<SettingsControlClient>(registrar->api());
    LayoutPublicationHooks hooks;
    hooks.askLayoutChangeReason = [anchor](const std::string& prefill) {
        return askLayoutChangeReason(*anchor ? (*anchor)->window() : nullptr, prefill);
    };
    hooks.chooseResetScope = [anchor] { return chooseLayoutResetScope(*anchor ? (*anchor)->window() : nullptr); };
    ShellSignIn* signIn = &runtime_.session;
    AuthSessionStore* sessions = &runtime_.services.authSessions.get();
    hooks.ensureDeviceSession = [signIn, sessions] { return shellSettingsControlCredentials(signIn, sessions); };
    hooks.log = [shell](const std::string& line) { shell->appendDebugLog(line); };
    hooks.database = &registrar->store().database();
    publication_ = std::make_unique<LayoutPublicationForEveryone>(
        *runtime_.session.preferences, shell->workspace, *layoutActions, *client_, shell->clock(), std::move(hooks));
    return publication_.get();
}

// The role is checked here, not only in the controls that lead here. A call while the editor is
// open does nothing; otherwise the layout at entry would be overwritten by the already edited
// working copy, and the state before the edits would be lost.
void WorkspaceLayoutEditing::enterLayoutEditingMode() {
    AppShellState& shell = runtime_.state;
    if (!isSuperAdminLogin(shell.loginRecord() ? &*shell.loginRecord() : nullptr) || shell.workspace.layoutEditing)
        return;
    shell.applyChange([&shell] {
        shell.workspace.layoutAtEditorEntry = shell.workspace.activeLayout;
        shell.workspace.layoutEditing = true;
    });
}

void WorkspaceLayoutEditing::runGuarded(const std::function<void()>& step) {
    // A failed write is shown; the working copy stays as it was.
    try {
        step();
    } catch (const std::exception& error) {
        AppShellState* shell = &runtime_.state;
        const std::string text = shellShownFailure(*shell, error, "layout:edit failed:");
        // The failure text is made in any case, but the status is posted only while the shell is
        // mounted, inside applyChange as the other state changes are.
        if (shell->mounted()) shell->applyChange([shell, &text] { shell->postStatus(text); });
    }
}

// Runs one of the two publication flows: true resets, false publishes the common layout. The bar
// discards the returned task, so an exception leaving this coroutine would have nobody to handle
// it; it is turned into text here and posted after the flow has ended. Without a preference store
// it ends at once.
QCoro::Task<void> WorkspaceLayoutEditing::publishGuarded(bool reset) {
    LayoutPublicationForEveryone* flow = publication();
    if (flow == nullptr) co_return;
    std::string failure;
    try {
        if (reset)
            co_await flow->resetWindowsLayout();
        else
            co_await flow->publishCommonLayout();
    } catch (const std::exception& error) {
        failure = shellShownFailure(runtime_.state, error, "layout:publish failed:");
    }
    AppShellState* shell = &runtime_.state;
    if (!failure.empty() && shell->mounted()) shell->applyChange([shell, &failure] { shell->postStatus(failure); });
}

// Without a store the bar comes back with its callbacks unset. Otherwise each callback looks the
// actions or the publication up again when pressed, since the store may have changed after the bar
// was built.
WorkspaceLayoutEditorActions WorkspaceLayoutEditing::editorActions() {
    WorkspaceLayoutEditorActions bar;
    if (actions() == nullptr) return bar;
    AppShellState* shell = &runtime_.state;
    bar.manageSections = [this, shell] {
        WorkspaceLayoutActions* layoutActions = actions();
        // The bar may outlast the state it was drawn for, so the editing flag and the role are
        // tested again at the press.
        if (layoutActions == nullptr || !shell->workspace.layoutEditing || !layoutActions->hooks().isSuperAdmin())
            return;
        ScreenDialog<MenuLayoutEditor> editor(anchor_.data(), shell->workspace.activeLayout, std::set<std::string>{},
                                              [shell](const std::string& text) { shell->postStatus(text); });
        // On the next backend the home section is kept out of the menu editor's list.
        if (shell->backend == BackendKind::next) editor->leaveOut({appSectionKey(AppSection::home)});
        editor.exec();
        // A dialog left without an answer changes nothing. An answer goes to the actions as it is,
        // including an empty result.
        if (!editor.answered()) return;
        const std::optional<UiLayoutProfile> result = editor->result();
        runGuarded([layoutActions, &result] { layoutActions->applyMenuEditorResult(result); });
    };
    bar.cancel = [this] {
        if (WorkspaceLayoutActions* layoutActions = actions())
            runGuarded([layoutActions] { static_cast<void>(layoutActions->cancelLayoutChanges()); });
    };
    bar.saveForMe = [this] {
        if (WorkspaceLayoutActions* layoutActions = actions())
            runGuarded([layoutActions] { layoutActions->saveLayoutForMe(); });
    };
    bar.saveForEveryone = [this] { static_cast<void>(publishGuarded(false)); };
    bar.reset = [this] { static_cast<void>(publishGuarded(true)); };
    return bar;
}

// Passes on the shell state and not this object, so the returned task does not depend on the
// editing object staying alive.
QCoro::Task<void> WorkspaceLayoutEditing::openCustomWorkspaceSection(std::string id) {
    return openCustomSection(&runtime_.state, std::move(id));
}

void WorkspaceLayoutEditing::reorderWorkspaceSections(const std::vector<std::string>& shownOrder) {
    AppShellState& shell = runtime_.state;
    if (!shell.workspace.layoutEditing || !isSuperAdminLogin(shell.loginRecord() ? &*shell.loginRecord() : nullptr))
        return;
    // The shown order covers visible entries only, so the helper works it into the full section
    // order. When it returns no layout, the working copy stays and no rebuild is asked for.
    std::optional<UiLayoutProfile> reordered = withVisibleSectionOrder(shell.workspace.activeLayout, shownOrder);
    if (!reordered) return;
    shell.applyChange([&shell, &reordered] { shell.workspace.activeLayout = std::move(*reordered); });
}

void WorkspaceLayoutEditing::editSectionButtons(std::function<void(AppSection)> selectSection) {
    AppShellState* state = &runtime_.state;
    // The picker is modal: this object may go while it is open, so every
    // step after it asks whether it is still there.
    const std::weak_ptr<int> alive = alive_;
    ButtonsInSectionsShell shell;
    shell.login = [state]() -> const LoginRecord* {
        const std::optional<LoginRecord>& login = state->loginRecord();
        return login ? &*login : nullptr;
    };
    shell.backend = state->backend;
    // Once this object is gone the answer is busy. The expiry test must stand before publishing(),
    // which reads members; the same order holds in the other callbacks that capture this.
    shell.layoutBusy = [this, alive] { return alive.expired() || publishing(); };
    shell.loginGeneration = [state] { return state->loginGeneration(); };
    shell.mounted = [alive, state] { return !alive.expired() && state->mounted(); };
    shell.enterLayoutEditingMode = [this, alive] {
        if (!alive.expired()) enterLayoutEditingMode();
    };
    shell.closeCustomSection = [state] {
        if (state->sectionHooks.closeCustomSection) state->sectionHooks.closeCustomSection();
    };
    shell.selectSection = std::move(selectSection);
    shell.pick = [this, alive](const std::vector<SectionToolbarRow>& rows) -> std::optional<AppSection> {
        if (alive.expired()) return std::nullopt;
        return pickToolbarSection(anchor_.isNull() ? nullptr : anchor_.data(), rows);
    };
    manageSectionButtons(shell);
}

// The size rule gets the editing flag and the role and decides whether the panel may change. No
// layout, or one equal to the working layout, ends the call, so a repeated offer of the same size
// writes nothing. From the new layout only the panel overrides are passed on.
void WorkspaceLayoutEditing::storePanelOverride(const PanelOverride& panel) {
    AppShellState& shell = runtime_.state;
    const LoginRecord* login = shell.loginRecord() ? &*shell.loginRecord() : nullptr;
    std::optional<UiLayoutProfile> next = layoutBlockSizeRule(shell.workspace.activeLayout, panel,
                                                              shell.workspace.layoutEditing, isSuperAdminLogin(login));
    if (!next || *next == shell.workspace.activeLayout) return;
    setLayoutPanelOverrides(runtime_.layout, next->panelOverrides());
}

// The value is handed on without a check here; an exception from the setter ends up in the status
// line through runGuarded.
void WorkspaceLayoutEditing::storeSidebarWidth(int basisPoints) {
    runGuarded([this, basisPoints] { setLayoutSidebarWidth(runtime_.layout, basisPoints); });
}

}  // namespace nurv
