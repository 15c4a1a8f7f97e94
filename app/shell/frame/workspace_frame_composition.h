#pragma once
// How the shell composes the next backend's workspace frame on every
// rebuild: the visible navigation groups, the selected group with its
// remembered section, the point menu and caption, the connection state, the
// navigation edits of a super-administrator and the callbacks into the
// shell. The frame view draws the model; the shell keeps the small memory
// across rebuilds.

#include "cache/store/rental_point.h"
#include "core/base/clock.h"
#include "core/enums/enums_core.h"
#include "navigation/layout/ui_layout_profile.h"
#include "navigation/next_frame/main_window_top_bar.h"
#include "session/records/login_record.h"

#include <QCoroTask>
#include <QPointer>

#include <functional>
#include <map>
#include <optional>
#include <string>

class QWidget;

namespace nurv {

class AppShellState;
class MainWindowFrame;

// Kept by the shell across rebuilds.
struct WorkspaceFrameMemory {
    std::map<std::string, std::string> rememberedSections;  // group id -> section key
    bool openingPending = false;
    // The pending opening on the clock's next turn, cancelled with the shell
    // that keeps this memory.
    ScheduledCall pendingOpening;
    bool navigationEditSwitch = false;
};

// What the shell lends the frame besides its state.
struct WorkspaceFrameSources {
    std::optional<SendQueueCounters> queueCounters;
    // The server refused the signed-in session (the sync's mark).
    bool sessionRefused = false;
    ShellSearchCall search;
    std::function<void(const ShellSearchResult&)> openSearchResult;
    std::function<void()> toggleTheme;
    std::function<void(bool force)> signOut;
    std::function<void()> runProtectedShellTask;  // the password change
    std::function<void()> runManualSync;
    std::function<void()> openJournal;  // the operations journal
    std::optional<ShellShiftState> shift;
    std::function<QWidget*()> quickActionsMenu;
    std::string quickActionsShown;  // what the menu shows
    std::function<QWidget*()> windowButtons;
    std::function<QWidget*(QWidget*)> wrapInWindowDragArea;
    bool demoEdition = false;
    std::function<QWidget*()> demoBanner;
    // Runs the step after the current frame is drawn (the clock's next turn
    // when absent).
    std::function<void(std::function<void()>)> afterFrame;
};

// A section key the navigation may show: it names a section, not home, and
// the user may open it.
bool isNavigationSectionVisible(const AppShellState& shell, const std::string& key);

// The groups of the menu catalogue when one is held, else the default groups
// in the saved order without the hidden sections; then the layout's custom
// sections that are not hidden, one entry per menu group title (keyed by its
// first section's id) in the layout's order.
std::vector<NavGroupEntry> shellNavigationGroups(const AppShellState& shell);
std::vector<NavGroupEntry> customNavigationGroups(const UiLayoutProfile& layout);

// The caption point's trimmed name; else "Все точки" for an all-points user
// on the all-points key; else "Точка не выбрана".
std::string framePointCaption(const AppShellState& shell, const std::optional<RentalPoint>& captionPoint);
// "all" first for an all-points user, then the points in scope; empty for
// one point without all-points access.
std::vector<PointMenuEntry> framePointMenuEntries(const AppShellState& shell);
// Offline first; a session the server refused asks for a new sign-in
// whatever the health check says.
Nurv3ShellConnection frameConnectionState(ApiConnectionStatus status, bool sessionRefused = false);

// Opens the key's section, or the working layout's custom section of that
// id; a key that names neither does nothing.
QCoro::Task<void> openSectionByKey(AppShellState* shell, std::string key);
// The navigation edits; each needs the edit switch and a super-administrator.
void setNavigationGroupHidden(AppShellState& shell, const WorkspaceFrameMemory& memory, const std::string& groupId,
                              bool hide);
void moveNavigationGroup(AppShellState& shell, const WorkspaceFrameMemory& memory,
                         const std::vector<NavGroupEntry>& shown, const std::string& groupId, int offset);

// The frame's model for the signed-in login, the caption point and the
// section content. May schedule one opening of the selected group's section.
MainWindowTopBar buildMainWindowTopBar(AppShellState& shell, WorkspaceFrameMemory& memory,
                                       const WorkspaceFrameSources& sources, const LoginRecord& login,
                                       const std::optional<RentalPoint>& captionPoint, QWidget* content);

// On the next backend the frame around the content: the kept frame takes the
// new model (so that its search text and notice survive), or a new one is
// made and kept. On the legacy backend the content unchanged.
QWidget* wrapInWorkspaceFrame(AppShellState& shell, WorkspaceFrameMemory& memory, const WorkspaceFrameSources& sources,
                              const LoginRecord& login, const std::optional<RentalPoint>& captionPoint,
                              QWidget* content, QPointer<MainWindowFrame>& kept);

}  // namespace nurv
