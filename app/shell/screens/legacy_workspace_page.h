#pragma once
// The legacy backend's window content inside the shell screen: the page
// builder's choice (partner cabinet or workspace) with the title bar above
// the section frame, its rail or tabs and the open section's screen. The
// page is rebuilt after the event that changed what it shows; the open
// section's screen is kept across rebuilds (its filters and scroll stay)
// until the section, the point, the login or the theme change, and fresh
// workspace lists reach it in place when it takes them. One fill memory
// serves every rebuilt rail and tab row, so a selection change animates.

#include "navigation/frame/windows_section_frame.h"
#include "shell/frame/shell_section_forwarding.h"
#include "shell/frame/workspace_layout_editing.h"
#include "shell/screens/quick_action_operations.h"
#include "shell/state/found_record_opening.h"

#include <QObject>
#include <QPointer>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

class QWidget;

namespace nurv {

class AppShellRuntime;
class AppWindowChannel;
class NavigationFillMemory;
class ShellPaletteSearchService;
class WindowManager;

struct LegacyWorkspaceSources {
    // The section screens of later subsystems, the same registry the next
    // backend's frame uses.
    std::shared_ptr<const std::map<AppSection, SectionScreenBuilder>> screens;
    // The home section's work desk over the shell's local data.
    std::function<QWidget*()> workDesk;
    // Puts a new page into the shell's content column.
    std::function<void(QWidget* page)> mount;
    WindowManager* windowManager = nullptr;
    AppWindowChannel* windowChannel = nullptr;
    bool demoEdition = false;
    // The views of the quick actions, so that the title bar's journal opens
    // the same panel as the menu's.
    std::function<QuickActionViews()> quickActionViews;
};

class LegacyWorkspacePage : public QObject {
public:
    LegacyWorkspacePage(AppShellRuntime& runtime, LegacyWorkspaceSources sources);
    ~LegacyWorkspacePage() override;

    // Brings the page up to date after the current event has been handled:
    // the widgets that asked for the change are among those a rebuild
    // replaces.
    void schedule();
    // Takes the page down (signed out, or another backend).
    void clear();

    QWidget* page() const { return page_; }
    // The open section's screen while one is kept.
    QWidget* sectionScreen() const { return screen_; }
    const std::shared_ptr<NavigationFillMemory>& navigationFills() const { return fills_; }
    WorkspaceLayoutEditing& layoutEditing() { return editing_; }
    // Ctrl+K: the search palette under the title bar's search field, when
    // the field is enabled; says whether it opened.
    bool openSearchPalette();
    // The section picker of «Кнопки в разделах», then the editor over the
    // chosen section.
    void editSectionButtons();

private:
    void render();
    QWidget* buildPage(AppSection section);
    WindowsSectionFrame frameRecord(AppSection section);
    QWidget* titleBar();
    QWidget* searchTrigger(QWidget* parent);
    std::vector<AppSection> searchSections() const;
    bool openPaletteAt(QWidget* trigger);
    FoundRecordSources foundRecordSources();
    QWidget* keptScreen(const WindowsSectionFrame& frame);
    void dropScreen();

    AppShellRuntime& runtime_;
    LegacyWorkspaceSources sources_;
    ShellSectionForwarding forwarding_;
    WorkspaceLayoutEditing editing_;
    std::unique_ptr<ShellPaletteSearchService> palette_;
    std::shared_ptr<NavigationFillMemory> fills_;
    bool scheduled_ = false;
    QPointer<QWidget> page_;
    std::string shownPageKey_;
    QPointer<QWidget> screen_;
    std::string shownContentKey_;
    std::int64_t shownListsGeneration_ = -1;
    std::int64_t screenEpoch_ = 0;
};

}  // namespace nurv
