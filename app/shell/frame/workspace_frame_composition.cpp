/*
 * Builds the model of the main window's frame from the shell's state and carries the frame's
 * clicks back into the shell. Each build works out the navigation groups, places the section on
 * screen in one of them and binds callbacks for opening, point choice and layout changes. The
 * frame memory is shared between builds: it holds the last section of a group, the navigation edit
 * switch and the mark of an opening under way. The callbacks keep plain pointers to shell and
 * memory, so both must outlive the model. Layout changes replace the active profile as a whole
 * through the shell's applyChange.
 */
#include "shell/frame/workspace_frame_composition.h"

#include "core/base/text.h"
#include "navigation/frame/section_frame_layout.h"
#include "navigation/layout/layout_navigation.h"
#include "navigation/layout/ui_layout_profile.h"
#include "navigation/next_frame/main_window_frame.h"
#include "navigation/next_frame/navigation_groups.h"
#include "navigation/sections/workspace_sections.h"
#include "session/access/section_access.h"
#include "session/records/role_words.h"
#include "shell/state/app_shell_state.h"
#include "shell/state/section_opening.h"
#include "shell/state/shell_shown_failure.h"
#include "shell/state/workspace_point_switch.h"

#include <algorithm>
#include <iterator>
#include <memory>
#include <set>
#include <utility>

namespace nurv {

namespace {

// The test refers to the shell instead of copying it, so it is made for immediate use.
VisibleSectionTest visibleTest(const AppShellState& shell) {
    return [&shell](const std::string& key) { return isNavigationSectionVisible(shell, key); };
}

// Both the switch and a super admin login are needed. The layout changes ask this again when they
// run, because the switch or the login may have changed since the buttons were drawn.
bool mayEditNavigation(const AppShellState& shell, const WorkspaceFrameMemory& memory) {
    const LoginRecord* login = shell.loginRecord() ? &*shell.loginRecord() : nullptr;
    return memory.navigationEditSwitch && isSuperAdminLogin(login);
}

// A refused layout (the profile's own rules) is reported, never thrown into
// the button that asked for it.
template <typename Make>
void replaceLayout(AppShellState& shell, Make make) {
    try {
        // The new profile is finished before the change begins, so a make that throws leaves the
        // old layout in place. It also lets make read the active layout by reference while it
        // builds the replacement.
        UiLayoutProfile profile = make();
        shell.applyChange([&shell, &profile] { shell.workspace.activeLayout = std::move(profile); });
    } catch (const std::exception& error) {
        const std::string text = shellShownFailure(shell, error, "layout:replace failed:");
        shell.applyChange([&shell, &text] { shell.postStatus(text); });
    }
}

// The frame's openings run on their own; a refusal (a screen that may not be
// left) reaches the status line.
QCoro::Task<void> openFromFrame(AppShellState* shell, std::string key) {
    std::string failure;
    try {
        co_await openSectionByKey(shell, std::move(key));
    } catch (const std::exception& error) {
        failure = shellShownFailure(*shell, error, "frame:open failed:");
    }
    // Asked after the wait, as the shell may have been unmounted while the section was opening.
    if (!failure.empty() && shell->mounted()) shell->applyChange([shell, &failure] { shell->postStatus(failure); });
}

// The value is what framePointMenuEntries put in the menu: "all", or a point's id in decimal. The
// scope is read anew at the choice, so a point withdrawn since the menu was built is refused.
QCoro::Task<void> switchPointByValue(AppShellState* shell, std::string value) {
    if (value == "all") {
        co_await switchWorkspacePoint(shell, std::nullopt);
        co_return;
    }
    std::optional<RentalPoint> chosen;
    for (const RentalPoint& point : pointsInUserScope(shell->pointScope()))
        if (std::to_string(point.id) == value) chosen = point;
    if (!chosen) {
        // An id outside the scope is a refusal, never the choice of all points.
        shell->applyChange([shell] { shell->postStatus(kNoAccessToPointText); });
        co_return;
    }
    co_await switchWorkspacePoint(shell, std::move(chosen));
}

}  // namespace

// An unknown key and the home section are not visible for anyone; for the rest the login and the
// backend decide. Custom sections do not pass through here, their groups are built from the layout
// alone.
bool isNavigationSectionVisible(const AppShellState& shell, const std::string& key) {
    const std::optional<AppSection> section = appSectionFromKey(key);
    if (!section || *section == AppSection::home) return false;
    const LoginRecord* login = shell.loginRecord() ? &*shell.loginRecord() : nullptr;
    return userCanAccessSection(login, *section, shell.backend);
}

// Sections are gathered by group title in the layout's order, and a group takes the id of its
// first section that is not hidden. Sections a in X, b in Y and c in X give group a with a and c,
// then group b with b; with a hidden, the groups are b and c.
std::vector<NavGroupEntry> customNavigationGroups(const UiLayoutProfile& layout) {
    std::vector<NavGroupEntry> groups;
    for (const CustomSection& section : layout.customSections()) {
        if (layout.hiddenSections().contains(section.id)) continue;
        auto same = std::find_if(groups.begin(), groups.end(),
                                 [&section](const NavGroupEntry& group) { return group.title == section.group; });
        if (same == groups.end()) {
            groups.push_back(NavGroupEntry{section.id, section.group, {}, {}});
            // Looked up again after the insertion, since growing the vector can invalidate the
            // iterator.
            same = std::prev(groups.end());
        }
        same->sectionKeys.push_back(section.id);
        same->sectionTitles[section.id] = section.title;
    }
    return groups;
}

// A menu catalog replaces the default groups, and the layout's hidden sections and order are then
// not passed on. The custom groups come last in both cases.
std::vector<NavGroupEntry> shellNavigationGroups(const AppShellState& shell) {
    const UiLayoutProfile& layout = shell.workspace.activeLayout;
    std::vector<NavGroupEntry> groups =
        shell.workspace.menuCatalog
            ? menuCatalogNavigationGroups(*shell.workspace.menuCatalog, visibleTest(shell))
            : defaultNavigationGroups(visibleTest(shell), layout.hiddenSections(), layout.sectionOrder());
    for (NavGroupEntry& custom : customNavigationGroups(layout)) groups.push_back(std::move(custom));
    return groups;
}

// A blank point name counts as no point. The caption for all points needs both the access to all
// of them and the selection key "*".
std::string framePointCaption(const AppShellState& shell, const std::optional<RentalPoint>& captionPoint) {
    if (captionPoint) {
        std::string name = trimText(captionPoint->name);
        if (!name.empty()) return name;
    }
    if (userHasAllPointsAccess(shell.pointScope()) && shell.selectedPointKey() == "*") return "Все точки";
    return "Точка не выбрана";
}

std::vector<PointMenuEntry> framePointMenuEntries(const AppShellState& shell) {
    const ShellPointScope scope = shell.pointScope();
    const std::vector<RentalPoint> points = pointsInUserScope(scope);
    const bool allAccess = userHasAllPointsAccess(scope);
    std::vector<PointMenuEntry> entries;
    // With a single point, or none, and no access to all points there is nothing to choose, so the
    // menu stays empty.
    if (points.size() <= 1 && !allAccess) return entries;
    if (allAccess) entries.push_back({"all", "Все точки", false});
    bool selectedValid = false;
    if (shell.selectedPoint) {
        // A user with access to all points may hold a selection outside the listed ones, so it
        // counts as valid without a match.
        selectedValid = allAccess;
        for (const RentalPoint& point : points)
            if (pointMatchesSelection(point, *shell.selectedPoint)) selectedValid = true;
    }
    for (std::size_t i = 0; i < points.size(); ++i) {
        // A valid selection marks the entry with its id. Without one, a user limited to some
        // points gets the first marked: for ids 4 and 7 that is 4. A user with access to all
        // points gets no mark.
        bool marked = false;
        if (selectedValid)
            marked = points[i].id == shell.selectedPoint->id;
        else if (!allAccess)
            marked = i == 0;
        entries.push_back({std::to_string(points[i].id), points[i].name, marked});
    }
    return entries;
}

// The order of the tests is the priority: offline hides a refused session, and a refused session
// hides online. So online with a refused session asks for a sign-in, and the remaining statuses
// show as checking.
Nurv3ShellConnection frameConnectionState(ApiConnectionStatus status, bool sessionRefused) {
    if (status == ApiConnectionStatus::offline) return Nurv3ShellConnection::offline;
    if (sessionRefused) return Nurv3ShellConnection::signInRequired;
    if (status == ApiConnectionStatus::online) return Nurv3ShellConnection::online;
    return Nurv3ShellConnection::checking;
}

QCoro::Task<void> openSectionByKey(AppShellState* shell, std::string key) {
    // Custom ids are tried first, as appSectionFromKey serves the built-in sections. A key that is
    // neither ends the task without a message.
    if (shell->workspace.activeLayout.isCustomSection(key)) {
        co_await openCustomSection(shell, std::move(key));
        co_return;
    }
    const std::optional<AppSection> section = appSectionFromKey(key);
    if (!section) co_return;
    co_await openSection(shell, *section);
}

void setNavigationGroupHidden(AppShellState& shell, const WorkspaceFrameMemory& memory, const std::string& groupId,
                              bool hide) {
    if (!mayEditNavigation(shell, memory)) return;
    // Only hiding is barred for these groups; showing one again is let through.
    if (hide && nonHideableNavigationGroups().count(groupId) != 0) return;
    const UiLayoutProfile& layout = shell.workspace.activeLayout;
    const std::vector<std::string> keys = navigationGroupSectionKeys(groupId);
    if (!hide) {
        const std::set<std::string> shown(keys.begin(), keys.end());
        replaceLayout(shell, [&] { return withSectionsUnhidden(layout, shown); });
        return;
    }
    // A set joins the two lists without doubles: a and b already hidden, with a group of b and c,
    // give a, b and c.
    std::set<std::string> hidden = layout.hiddenSections();
    hidden.insert(keys.begin(), keys.end());
    replaceLayout(shell, [&] {
        return copyUiLayoutProfile(layout, {.hiddenSections = std::vector<std::string>(hidden.begin(), hidden.end())});
    });
}

void moveNavigationGroup(AppShellState& shell, const WorkspaceFrameMemory& memory,
                         const std::vector<NavGroupEntry>& shown, const std::string& groupId, int offset) {
    if (!mayEditNavigation(shell, memory)) return;
    const UiLayoutProfile& layout = shell.workspace.activeLayout;
    std::optional<std::vector<std::string>> order =
        movedNavigationSectionOrder(shown, groupId, offset, layout.sectionOrder(), buildSectionKeyList(layout));
    // No order means there is no move to make, and the layout stays as it is.
    if (!order) return;
    replaceLayout(shell, [&] { return copyUiLayoutProfile(layout, {.sectionOrder = std::move(*order)}); });
}

// Building is not a pure read: it updates the remembered sections and may set off the opening of
// another section.
MainWindowTopBar buildMainWindowTopBar(AppShellState& shell, WorkspaceFrameMemory& memory,
                                       const WorkspaceFrameSources& sources, const LoginRecord& login,
                                       const std::optional<RentalPoint>& captionPoint, QWidget* content) {
    AppShellState* self = &shell;
    WorkspaceFrameMemory* kept = &memory;
    MainWindowTopBar model;
    model.groups = shellNavigationGroups(shell);
    const CatalogDocument* menu = shell.workspace.menuCatalog ? &*shell.workspace.menuCatalog : nullptr;

    // The selected group and its remembered section; a custom section on
    // screen stands for the selected one.
    const std::string selectedKey = shownCustomSection(shell.workspace.activeLayout, shell.workspace.openCustomSection)
                                        ? *shell.workspace.openCustomSection
                                        : appSectionKey(shell.selectedSection);
    const NavGroupEntry* group = navigationGroupOfSection(model.groups, selectedKey);
    // Set when the catalog places the screen in a group that navigationGroupOfSection did not
    // find. The group is then shown as selected, and the screen is not exchanged for one of the
    // group's own sections.
    bool fromCatalog = false;
    if (!group && menu && isNavigationSectionVisible(shell, selectedKey)) {
        group = menuCatalogGroupOfScreen(*menu, model.groups, selectedKey);
        fromCatalog = group != nullptr;
    }
    // A section no group holds that the user may open (the help, the
    // partners) stays shown under no group; only the home desk, which the
    // frame never offers, leads on to a group's section.
    std::optional<NavGroupEntry> alone;
    if (!group && isNavigationSectionVisible(shell, selectedKey))
        alone = NavGroupEntry{selectedKey, std::string(), {selectedKey}, {}};
    if (!group && !alone) group = fallbackNavigationGroup(model.groups);
    const bool holdsSelected = group && std::find(group->sectionKeys.begin(), group->sectionKeys.end(), selectedKey) !=
                                            group->sectionKeys.end();
    // Remembered at each build, so choosing the group later returns to the section last shown in
    // it.
    if (group && holdsSelected) {
        memory.rememberedSections[group->groupId] = selectedKey;
    } else if (group && !fromCatalog && !memory.openingPending) {
        // Set before the step is handed on, so that further builds in the meantime do not ask for
        // a second opening. The step clears it first, even if the shell is no longer mounted.
        memory.openingPending = true;
        const std::string key = rememberedSectionOfGroup(*group, memory.rememberedSections);
        auto step = [self, kept, key] {
            kept->openingPending = false;
            if (self->mounted()) static_cast<void>(openFromFrame(self, key));
        };
        // The opening is handed on instead of being started here, in the middle of building the
        // model. Without a hook from the sources a call with zero delay does it, and the memory
        // holds that call because it must outlast this function.
        if (sources.afterFrame)
            sources.afterFrame(step);
        else
            memory.pendingOpening = ScheduledCall(shell.clock(), Duration::zero(), step);
    }
    // Stays unset for a section shown alone, so no group is highlighted.
    if (group) model.selectedGroupId = group->groupId;

    model.selectGroup = [self, kept](const NavGroupEntry& chosen) {
        static_cast<void>(openFromFrame(self, rememberedSectionOfGroup(chosen, kept->rememberedSections)));
    };
    model.openSectionByKey = [self](const std::string& key) { static_cast<void>(openFromFrame(self, key)); };
    model.wrapTitleStrip = sources.wrapInWindowDragArea;

    model.pointCaption = framePointCaption(shell, captionPoint);
    model.userCaption = login.fullName.empty() ? login.login : login.fullName;
    model.connection = frameConnectionState(shell.apiStatus, sources.sessionRefused);
    model.queueCounters = sources.queueCounters;
    model.search = sources.search;
    model.openSearchResult = sources.openSearchResult;
    model.toggleTheme = sources.toggleTheme;
    model.signOut = sources.signOut;
    // The task is offered only on the next backend and not to partner roles; otherwise the model's
    // field keeps its default.
    if (shell.backend == BackendKind::next && !isPartnerRole(login.role))
        model.protectedShellTask = sources.runProtectedShellTask;
    model.statusMessage = shell.statusMessage();
    model.statusChangeCount = shell.statusChangeCount();

    // Only a group brings a callback for changing sections within it. A section shown alone gets
    // an entry with itself as the sole key and nothing to switch to.
    if (group) {
        model.content = {content, *group, selectedKey,
                         [self](const std::string& key) { static_cast<void>(openFromFrame(self, key)); }};
    } else if (alone) {
        model.content = {content, *alone, selectedKey, {}};
    } else {
        model.content = {content, std::nullopt, selectedKey, {}};
    }
    model.runManualSync = sources.runManualSync;
    model.openJournal = sources.openJournal;
    model.syncRunning = shell.syncRunning;

    model.pointMenuEntries = framePointMenuEntries(shell);
    // While the shell is busy the entries are still listed, but no callback is bound to choose
    // one.
    if (!shell.busy)
        model.choosePoint = [self](const std::string& value) { static_cast<void>(switchPointByValue(self, value)); };
    model.shift = sources.shift;
    model.quickActionsMenu = sources.quickActionsMenu;
    model.quickActionsShown = sources.quickActionsShown;
    model.windowButtons = sources.windowButtons;

    // A menu catalog turns the edit mode off, since the groups then come from the catalog and not
    // from the layout's order.
    model.navigationEditMode = !menu && memory.navigationEditSwitch && isSuperAdminLogin(&login);
    if (model.navigationEditMode)
        model.hiddenGroups = hiddenNavigationGroups(visibleTest(shell), shell.workspace.activeLayout.hiddenSections());
    model.neverHiddenGroupIds = nonHideableNavigationGroups();
    // A copy, so that a move is worked out against the groups the user saw, even if the shell's
    // groups have changed since.
    const std::vector<NavGroupEntry> shown = model.groups;
    model.moveGroup = [self, kept, shown](const std::string& id, int offset) {
        moveNavigationGroup(*self, *kept, shown, id, offset);
    };
    model.setGroupHidden = [self, kept](const std::string& id, bool hide) {
        setNavigationGroupHidden(*self, *kept, id, hide);
    };
    model.demoEdition = sources.demoEdition;
    model.demoBanner = sources.demoBanner;
    return model;
}

// Other backends get their content back without a frame. Otherwise one frame is kept from build to
// build and only its model is exchanged.
QWidget* wrapInWorkspaceFrame(AppShellState& shell, WorkspaceFrameMemory& memory, const WorkspaceFrameSources& sources,
                              const LoginRecord& login, const std::optional<RentalPoint>& captionPoint,
                              QWidget* content, QPointer<MainWindowFrame>& kept) {
    if (shell.backend != BackendKind::next) return content;
    MainWindowTopBar model = buildMainWindowTopBar(shell, memory, sources, login, captionPoint, content);
    // The QPointer becomes null by itself when Qt destroys the frame, and the next call then makes
    // a new one.
    if (kept) {
        kept->setModel(std::move(model));
        return kept;
    }
    kept = new MainWindowFrame(std::move(model), shell.clock());
    return kept;
}

}  // namespace nurv
