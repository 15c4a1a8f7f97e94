/*
 * Builds the settings screens over a shell runtime and keeps them current as the shell changes. A
 * screen starts with inputs gathered from the runtime, and a shared per-runtime object remembers
 * it through a guarded pointer. That object hooks into the state's rebuild callback, so after a
 * change has run, the inputs are gathered anew and handed to the screens still alive. Actions
 * travel the other way, through callbacks in the inputs that reach the runtime, its forwarded
 * operations or the quick-action save. Those callbacks hold plain pointers to the runtime and its
 * state, so both must outlive the screens.
 */
#include "settings/screens/workspace/settings_section_screens.h"

#include "core/database/main_database.h"
#include "fiscal/screens/shell_system_status.h"
#include "navigation/frame/section_screen_switch.h"
#include "session/access/quick_actions.h"
#include "session/records/role_words.h"
#include "settings/screens/knowledge_base_body.h"
#include "settings/screens/sections/settings_cards.h"
#include "shell/frame/section_screen_registry.h"
#include "shell/frame/shell_section_forwarding.h"
#include "shell/home/quick_actions_menu.h"
#include "shell/screens/knowledge_topics.h"
#include "shell/state/app_shell_runtime.h"
#include "shell/state/workspace_reload.h"

#include <QPointer>

#include <map>
#include <memory>
#include <vector>

namespace nurv {

namespace {

// The shell's side of the settings screens, one per runtime: the forwarded
// operations, the quick-action set's save and the screens on show, which
// take new inputs after every change of the shell. The runtime's state owns
// it through its rebuild hook; it is found by its runtime while it lives and
// no longer once it is gone, so that a later runtime at the same address
// gets a side of its own.
struct SettingsShellSide {
    explicit SettingsShellSide(AppShellRuntime& runtime)
        : runtime(runtime),
          forwarding(runtime),
          keeper([&runtime](const std::string& key, const std::vector<std::string>& codes) {
              QuickActionButtonStore(runtime.services.syncTransport.get().database())
                  .saveQuickActionButtonsRow(key, codes);
          }) {}
    // Runs once the last shared owner is gone, so this side's own map entry has expired by now. If
    // a new runtime at the same address has already registered its side, the entry is not expired
    // and stays. The body uses the runtime's address as a key and reads nothing from the runtime,
    // whose state may be in the middle of destruction.
    ~SettingsShellSide() {
        const auto entry = livingSides().find(&runtime);
        if (entry != livingSides().end() && entry->second.expired()) livingSides().erase(entry);
    }
    SettingsShellSide(const SettingsShellSide&) = delete;
    SettingsShellSide& operator=(const SettingsShellSide&) = delete;

    // The living sides by their runtime.
    static std::map<const AppShellRuntime*, std::weak_ptr<SettingsShellSide>>& livingSides() {
        static std::map<const AppShellRuntime*, std::weak_ptr<SettingsShellSide>> sides;
        return sides;
    }

    AppShellRuntime& runtime;
    ShellSectionForwarding forwarding;
    QuickActionSetKeeper keeper;
    // Turns away a second save while one is running; the screens also receive it in their inputs.
    bool quickActionsSaving = false;
    // Guarded pointers that do not own: a deleted screen reads as null here and is dropped at the
    // next refresh.
    std::vector<QPointer<SettingsScreen>> screens;

    void follow(SettingsScreen* screen) { screens.emplace_back(screen); }
    // Rebuilds the list while refreshing: with screens A, a deleted one and B, A and B get new
    // inputs and the list shrinks from three entries to two.
    void refreshScreens() {
        std::vector<QPointer<SettingsScreen>> live;
        for (const QPointer<SettingsScreen>& screen : screens) {
            if (screen.isNull()) continue;
            live.push_back(screen);
            const SettingsScreenInputs& shown = screen->inputs();
            // Area and section name are what the screen was opened on, so they are carried over;
            // the rest is read again from the runtime. The name is passed by value, so it is
            // copied before setInputs replaces the inputs it came from.
            screen->setInputs(settingsScreenInputs(runtime, shown.area, shown.sectionName));
        }
        screens = std::move(live);
    }
    // Saves for `builtFor`, the login the screen was built for: nothing when
    // another login is signed in by then.
    void saveQuickActions(std::vector<QuickActionId> chosen, const LoginRecord& builtFor);
};

// Returns the runtime's side, creating and hooking it on first use. Refreshing a screen comes back
// here through settingsScreenInputs; it then finds the living side and does not chain the hook
// again.
std::shared_ptr<SettingsShellSide> sideOf(AppShellRuntime& runtime) {
    std::map<const AppShellRuntime*, std::weak_ptr<SettingsShellSide>>& sides = SettingsShellSide::livingSides();
    if (const auto found = sides.find(&runtime); found != sides.end())
        if (std::shared_ptr<SettingsShellSide> side = found->second.lock()) return side;
    auto side = std::make_shared<SettingsShellSide>(runtime);
    sides[&runtime] = side;
    // The shown screens follow every change of the shell. The hook holds the
    // side, so the side lives as long as the runtime's state and the hook is
    // chained once per runtime.
    AppShellState& state = runtime.state;
    // The earlier hook is copied out before the assignment below; calling state.requestRebuild
    // from inside the new hook would recurse without end.
    std::function<void(const std::function<void()>&)> previous = state.requestRebuild;
    state.requestRebuild = [previous, side](const std::function<void()>& change) {
        if (previous) {
            previous(change);
        } else if (change) {
            // With no earlier hook nobody else would run the change, so it is run here.
            change();
        }
        // Comes after the change, so the gathered inputs already show its result.
        side->refreshScreens();
    };
    return side;
}

void SettingsShellSide::saveQuickActions(std::vector<QuickActionId> chosen, const LoginRecord& builtFor) {
    AppShellState& shell = runtime.state;
    const std::optional<LoginRecord>& login = shell.loginRecord();
    if (!login || quickActionsSaving) return;
    quickActionsSaving = true;
    keeper.setCurrentSet(shell.quickActions);
    AppShellState* state = &shell;
    // The login generation is passed as a callable, so the keeper can read the current value
    // whenever it asks, not just the one at the start.
    const std::optional<QuickActionSetKeeper::Outcome> outcome = keeper.saveQuickActionButtons(
        chosen, builtFor, &*login, shell.backend, [state] { return state->loginGeneration(); });
    // Cleared before applyChange, so that inputs gathered from that change on no longer say a save
    // is running.
    quickActionsSaving = false;
    // Without an outcome the shell's pinned set stays as it was and no message is shown.
    if (!outcome) return;
    const std::vector<QuickActionId> saved = keeper.currentSet();
    const QuickActionSetKeeper::Outcome result = *outcome;
    // The last living screen in the list carries the short message; with none left, the message is
    // dropped, while a notice still goes to the status.
    QWidget* over = nullptr;
    for (const QPointer<SettingsScreen>& screen : screens)
        if (!screen.isNull()) over = screen;
    shell.applyChange([state, saved, result] {
        state->quickActions = saved;
        if (!result.notice.empty()) state->postStatus(result.notice);
    });
    if (!result.transient.empty() && over != nullptr) showSettingsMessage(over, shell.clock(), result.transient);
}

}  // namespace

QCoro::Task<SyncStatusSnapshot> loadSyncStatusSnapshot(AppShellRuntime* runtime) {
    return buildSystemStatusSnapshot(runtime);
}

SettingsScreenInputs settingsScreenInputs(AppShellRuntime& runtime, SettingsArea area,
                                          std::optional<std::string> sectionName) {
    std::shared_ptr<SettingsShellSide> side = sideOf(runtime);
    AppShellState& shell = runtime.state;
    AppShellRuntime* rt = &runtime;
    const std::optional<LoginRecord>& login = shell.loginRecord();
    const LoginRecord* who = login ? &*login : nullptr;

    SettingsScreenInputs in;
    in.area = area;
    in.sectionName = std::move(sectionName);
    in.facts = settingsVisibilityFacts(who);
    // Needs both a super-administrator and a panel factory in the runtime; the factory itself is
    // handed over further down under this same condition.
    in.facts.settingsControlClient = in.facts.superAdmin && static_cast<bool>(runtime.settingsControlPanel);
    in.busy = shell.busy;
    in.clock = &shell.clock();
    in.leaveGuards = &shell.leaveGuards;
    in.deskOffered = shell.backend != BackendKind::next;

    // A plain pointer into the side: it stays valid for the callbacks below because the rebuild
    // hook keeps the side alive as long as the runtime's state.
    ShellSectionForwarding* forwarding = &side->forwarding;
    if (forwarding->updatesAvailable())
        in.checkForUpdate = [forwarding] { static_cast<void>(forwarding->manualUpdateCheck()); };
    in.reloadLocalData = [rt] { static_cast<void>(reloadLocalWorkspaceData(&rt->state)); };
    in.status.loadSnapshot = [rt] { return loadSyncStatusSnapshot(rt); };
    in.status.runManualSync = [rt] { rt->startManualSync(); };
    in.knowledgeArticles = static_cast<int>(visibleKnowledgeTopics().size());
    in.openKnowledgeBase = [](QPointer<QWidget> context, std::optional<NurvKnowledgeCategory> category) {
        static_cast<void>(showKnowledgeBase(std::move(context), std::nullopt, category));
    };
    in.preferences = runtime.session.preferences;
    in.themeChoice = runtime.session.themeChoice;
    in.uiScale = runtime.session.uiScale;

    in.quickActions.pinned = shell.quickActions;
    in.quickActions.offered = quickActionsForUser(who, shell.backend);
    in.quickActions.busy = shell.busy;
    in.quickActions.saving = side->quickActionsSaving;
    // Held weakly, so a screen's inputs do not prolong the side's life; a save arriving after the
    // side is gone does nothing, and a running one keeps it alive until it returns.
    std::weak_ptr<SettingsShellSide> weak = side;
    // The login is copied into the callback, since the save compares it with whoever is signed in
    // at that later moment. Signed out, the callback stays empty.
    if (who != nullptr)
        in.quickActions.save = [weak, builtFor = *who](std::vector<QuickActionId> chosen) {
            if (std::shared_ptr<SettingsShellSide> held = weak.lock())
                held->saveQuickActions(std::move(chosen), builtFor);
        };

    // Only a super-administrator is given the section buttons editor.
    if (isSuperAdminLogin(who) && runtime.openSectionButtonEditor)
        in.quickActions.openSectionButtonEditor = [rt] {
            // Checked again at the click, because the runtime's callback is read then and may have
            // changed since the inputs were built.
            if (rt->openSectionButtonEditor) rt->openSectionButtonEditor();
        };

    in.expenseCategories = shell.workspace.expenseCategories;
    if (runtime.saveExpenseCategories) in.saveExpenseCategories = runtime.saveExpenseCategories;
    if (runtime.services.mainApi.isSet()) in.api = &runtime.services.mainApi.get();
    in.accessToken = [forwarding] { return forwarding->sharedAccessTokenRequest(); };
    in.refreshCatalogCategories = [forwarding] { return forwarding->refreshCatalogCategories(); };
    in.catalogueLookup =
        [state = &shell](std::string kind) -> std::function<QCoro::Task<std::optional<CatalogDelivery>>()> {
        // The engine client is asked for at each lookup, so an engine that appears or goes after
        // the inputs were built is noticed. Without one the result is an empty function, which
        // callers must test before calling.
        CatalogEngineClientPtr client = state->catalogEngineClient ? state->catalogEngineClient() : nullptr;
        if (!client) return {};
        return catalogRevisionOperations(client, std::move(kind)).loadCurrentCatalog;
    };
    if (in.facts.settingsControlClient) in.settingsControlPanel = runtime.settingsControlPanel;
    return in;
}

namespace {

// The screen is created without a parent, so the caller has to take ownership of it; the side
// merely follows it.
SettingsScreen* settingsScreenOver(AppShellRuntime& runtime, SettingsArea area, std::optional<std::string> name) {
    std::shared_ptr<SettingsShellSide> side = sideOf(runtime);
    auto* screen = new SettingsScreen(settingsScreenInputs(runtime, area, std::move(name)));
    side->follow(screen);
    return screen;
}

}  // namespace

QWidget* buildSettingsBusinessPage(AppShellRuntime& runtime, std::string sectionName) {
    return settingsScreenOver(runtime, SettingsArea::business, std::move(sectionName));
}

void registerSettingsSectionScreens(SectionScreenRegistry& registry) {
    for (const auto& [section, area] :
         {std::pair{AppSection::settings, SettingsArea::program}, std::pair{AppSection::help, SettingsArea::help}}) {
        // A plain copy, because a lambda cannot capture a structured binding before C++20.
        const SettingsArea shownArea = area;
        registry.add(section, [shownArea](AppShellRuntime& runtime) -> SectionScreenBuilder {
            AppShellRuntime* rt = &runtime;
            return [rt, shownArea](const WindowsSectionFrame&) -> QWidget* {
                SettingsScreen* screen = settingsScreenOver(*rt, shownArea, std::nullopt);
                QPointer<SettingsScreen> shown(screen);
                // The refresh may be called after the screen is deleted, hence the guarded
                // pointer. It passes no section name, as these screens were opened on a whole
                // area.
                setSectionScreenRefresh(screen, [shown, rt] {
                    if (!shown.isNull())
                        shown->setInputs(settingsScreenInputs(*rt, shown->inputs().area, std::nullopt));
                });
                return screen;
            };
        });
    }
}

}  // namespace nurv
