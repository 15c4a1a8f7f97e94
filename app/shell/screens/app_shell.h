#pragma once
// The one screen of the main window: owns the shell's runtime for the life
// of the window, initialises it when first shown, shows the demo banner
// above the content and the demo epoch overlay over it, keeps the status
// line in step with the state, answers F5 with a manual sync and shows the
// error and update dialogs the state asks for. Once a user is signed in on
// the next backend the content is the workspace frame around the open
// section's screen: the work desk at home, the screens the application
// registers, a placeholder for the rest; on the legacy backend it is the
// legacy page (title bar, rail or tabs, the open section's screen). The
// tour layer lies over it all.

#include "core/enums/enums_navigation.h"
#include "core/screens/demo_banner.h"
#include "navigation/frame/windows_section_frame.h"
#include "navigation/next_frame/main_window_frame.h"
#include "shell/frame/section_screen_registry.h"
#include "shell/frame/workspace_frame_composition.h"
#include "shell/screens/quick_action_operations.h"
#include "shell/session/shift_auto_close_timer.h"
#include "shell/state/app_shell_runtime.h"
#include "ui/controls/kept_focus.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class QLabel;

namespace nurv {

class AppWindowChannel;
class DemoEpochOverlay;
class GuidedTourController;
class LegacyWorkspacePage;
class WorkspaceLayoutEditing;
class LoginWindow;
class RefreshShortcutHandler;
class RootLayerStack;
class OnlineRequestCorner;
class ShellPaletteSearchService;
class ShellShortcutFilter;
class WindowChannelHandler;
class WindowManager;
class WorkDeskPanel;

struct AppShellViewInputs {
    AppSection initialSection = AppSection::home;
    AppShellRuntimeInputs runtime;
    Clock* clock = &Clock::system();
    // The demo edition shows the banner with the training tours.
    bool demoEdition = true;
    DemoGuideActions guideActions;
    // The overlay's "Перезапустить".
    std::function<void()> restartApplication;
    // The host window the login window's strip moves and its buttons work
    // on; none: a manager of the shell's own top-level window.
    WindowManager* windowManager = nullptr;
    AppWindowChannel* windowChannel = nullptr;
    // Serves the host's calls on the channel while the shell lives.
    WindowChannelHandler* hostCalls = nullptr;
    // The legacy backend's close of the day's open cash shifts, run by the
    // daily timer at 23:59:05; empty: the timer closes nothing.
    ShiftAutoCloseAction shiftAutoClose;
    // The training tours shown over the content; none: no tour layer.
    GuidedTourController* tours = nullptr;
    // The screens of sections that later subsystems own.
    SectionScreenRegistry sectionScreens;
};

class AppShell : public QWidget {
    Q_OBJECT
public:
    explicit AppShell(AppShellViewInputs inputs, QWidget* parent = nullptr);
    ~AppShell() override;

    AppShellRuntime& runtime() { return *runtime_; }
    AppShellState& state() { return runtime_->state; }
    QWidget* content() const { return content_; }
    // Shown in the content while nobody is signed in.
    LoginWindow* loginWindow() const { return login_; }
    // Completes when the bootstrap started by the first show has ended.
    bool initialized() const { return initialized_; }
    // The workspace frame while it is shown.
    MainWindowFrame* workspaceFrame() const { return frame_; }
    // The open section's screen inside the frame.
    QWidget* sectionScreen() const { return sectionContent_; }
    // The layers over the whole view.
    RootLayerStack* rootLayers() const { return rootLayers_; }
    // The legacy backend's page once a user has signed in there.
    LegacyWorkspacePage* legacyWorkspacePage() const { return legacyPage_.get(); }
    // The home section's work desk over the shell's local data, as the
    // frame shows it (fresh workspace lists refresh it in place); the caller
    // owns it.
    WorkDeskPanel* buildWorkDesk(QWidget* parent = nullptr);
    // The quick actions' views that later subsystems hand in (the passport
    // change notices among them); empty ones show a placeholder.
    QuickActionViews quickActionViews;
    // Lays a widget of a later subsystem (a child of `content()`) over the
    // content: it stays above every page the content mounts, below the demo
    // epoch veil.
    void addContentLayer(QWidget* layer);

protected:
    void showEvent(QShowEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    void render();
    // Signed in on the legacy backend: the page with the title bar and the
    // section frame; else none.
    void renderLegacyWorkspacePage(bool shown);
    void initializeOnce();
    void bindLoginWindow();
    void focusLoginWindow();
    // The frame is rebuilt after the event that changed the state has been
    // handled: its buttons are among the widgets a rebuild replaces.
    void scheduleWorkspaceFrame();
    void styleDemoEpochVeil();
    void renderWorkspaceFrame();
    WorkspaceFrameSources workspaceFrameSources();
    QWidget* buildSectionContent();
    // The next backend's section content in the layout's frame: the layout
    // editor surface and the section content frame around the kept screen
    // (or the custom section on screen).
    QWidget* buildFramedSectionContent();
    // The section picker of «Кнопки в разделах» on the next backend.
    void editSectionButtons();
    // The quick actions menu as the signed-in user has it, or none.
    std::optional<QuickActionsMenuModel> quickActionsMenuModel() const;
    QWidget* buildQuickActionsMenu(const QuickActionsMenuModel& menu);
    // Made on first use; registered from the shell's start to its teardown.
    RefreshShortcutHandler* refreshShortcutHandler();
    bool openSearchPalette();
    // The account menu's password change, opened after the menu's handler
    // has returned.
    void showPasswordChangeDialog();
    // The content layers, then the veil, above a page just mounted.
    void raiseLayers();

    std::unique_ptr<AppShellRuntime> runtime_;
    AppShellRuntimeInputs pendingInputs_;
    QWidget* content_ = nullptr;
    QLabel* status_ = nullptr;
    LoginWindow* login_ = nullptr;
    std::unique_ptr<WindowManager> ownWindowManager_;
    RefreshShortcutHandler* refreshShortcut_ = nullptr;
    ShellShortcutFilter* shortcuts_ = nullptr;
    bool started_ = false;
    bool initialized_ = false;
    bool demoEdition_ = true;
    bool frameScheduled_ = false;
    WorkspaceFrameMemory frameMemory_;
    QPointer<MainWindowFrame> frame_;
    // A render moves the kept screen between parents; the keyboard stays.
    KeptFocus keptFocus_;
    QPointer<QWidget> sectionContent_;
    // The frame around it, kept while the layout, the editor and the
    // section on screen stay the same.
    QPointer<QWidget> framedContent_;
    std::string framedKey_;
    std::unique_ptr<WorkspaceLayoutEditing> layoutEditing_;
    std::optional<AppSection> shownSection_;
    std::string shownContentKey_;
    std::int64_t shownListsGeneration_ = 0;
    std::int64_t shownShadowGeneration_ = 0;
    std::int64_t shownCatalogGeneration_ = 0;
    bool shownBusy_ = false;
    std::shared_ptr<const std::map<AppSection, SectionScreenBuilder>> screens_;
    std::unique_ptr<ShellPaletteSearchService> palette_;
    QWidget* contentHost_ = nullptr;
    WindowManager* windowManager_ = nullptr;
    AppWindowChannel* windowChannel_ = nullptr;
    int darkListener_ = -1;
    std::unique_ptr<LegacyWorkspacePage> legacyPage_;
    // The next frame's cards of new web-site requests.
    QPointer<OnlineRequestCorner> corner_;
    // The veil of a new demo epoch: above every page the content area mounts.
    DemoEpochOverlay* demoEpochOverlay_ = nullptr;
    std::vector<QPointer<QWidget>> contentLayers_;
    RootLayerStack* rootLayers_ = nullptr;
};

}  // namespace nurv
