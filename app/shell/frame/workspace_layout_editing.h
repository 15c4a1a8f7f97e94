#pragma once
// The layout editing of the workspace (either backend) for a
// super-administrator: entering the editor on a copy of the layout in force,
// the editor bar's actions (the menu editor, cancel, reset, save for me,
// publish for everyone over the settings control), the section picker of
// «Кнопки в разделах», the panel sizes and sidebar width the section frame
// offers, and the two navigation handlers that open a custom section and
// store a dragged section order.

#include "core/enums/enums_navigation.h"
#include "navigation/editor/workspace_layout_editor_panel.h"
#include "navigation/layout/ui_layout_profile.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace nurv {

class AppShellRuntime;
class LayoutPublicationForEveryone;
class SettingsControlClient;
class WorkspaceLayoutActions;
struct SettingsControlCredentials;

class WorkspaceLayoutEditing {
public:
    explicit WorkspaceLayoutEditing(AppShellRuntime& runtime);
    ~WorkspaceLayoutEditing();
    WorkspaceLayoutEditing(const WorkspaceLayoutEditing&) = delete;
    WorkspaceLayoutEditing& operator=(const WorkspaceLayoutEditing&) = delete;

    // A save or publication runs.
    bool publishing() const;
    // For a super-administrator with the editor closed: the layout in force
    // becomes the working copy kept as the layout at editor entry.
    void enterLayoutEditingMode();
    // The bar's actions; none without the user's preference store.
    WorkspaceLayoutEditorActions editorActions();
    // The dialogs open over this widget's window.
    void setDialogParent(QWidget* widget) { anchor_ = widget; }

    // The section picker of «Кнопки в разделах»; the chosen section is
    // opened through `selectSection` with the editor on.
    void editSectionButtons(std::function<void(AppSection)> selectSection);
    // A size the section frame offers: kept in the working layout while the
    // editor is open, for a super-administrator, outside the partners
    // section.
    void storePanelOverride(const PanelOverride& panel);
    // The sidebar width while the editor is open, for a super-administrator,
    // within 1200..4200 and only when it changes.
    void storeSidebarWidth(int basisPoints);

    // The custom section is opened once the open screens agree to be left,
    // when the working layout has it shown.
    QCoro::Task<void> openCustomWorkspaceSection(std::string id);
    // While editing, for a super-administrator: the shown entries' new order
    // becomes the working layout's section order.
    void reorderWorkspaceSections(const std::vector<std::string>& shownOrder);

private:
    // None without the signed-in user's preference store.
    WorkspaceLayoutActions* actions();
    LayoutPublicationForEveryone* publication();
    void runGuarded(const std::function<void()>& step);
    QCoro::Task<void> publishGuarded(bool reset);

    AppShellRuntime& runtime_;
    QPointer<QWidget> anchor_;
    void* boundStore_ = nullptr;
    std::unique_ptr<WorkspaceLayoutActions> actions_;
    std::unique_ptr<SettingsControlClient> client_;
    std::unique_ptr<LayoutPublicationForEveryone> publication_;
    // Gone with this object: a modal picker still open finds it out.
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace nurv
