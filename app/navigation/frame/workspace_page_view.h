#pragma once
// The page builder of the shell: on every rebuild it makes the window
// content from the shell's state: the partner cabinet, the login page or the
// workspace column (title bar on the legacy backend, the layout editor
// surface, the workbench). Views of other subsystems come in as builders.

#include "navigation/editor/workspace_layout_editor_panel.h"
#include "navigation/frame/windows_section_frame.h"

#include <QWidget>

#include <functional>
#include <optional>
#include <string>

class QKeyEvent;

namespace nurv {

struct WorkspacePageBuilders {
    // The partner workspace of the cabinet, given its key.
    std::function<QWidget*(const std::string& key)> partnerWorkspace;
    std::function<QWidget*()> loginPanel;
    std::function<QWidget*()> windowTitleBar;
    // The next backend's page around the finished column.
    std::function<QWidget*(QWidget* column)> nextModePage;
    // Each gives none while there is nothing to show.
    std::function<QWidget*()> onlineRepairRequestAlert;
    std::function<QWidget*()> onlineBookingAlert;
};

struct WorkspacePageInputs {
    std::optional<LoginRecord> login;
    std::optional<std::string> userIdText;
    std::int64_t loginGeneration = 0;
    bool nextBackend = false;
    bool layoutEditorOpen = false;
    bool layoutPublishing = false;
    // The section the shell holds (before the fallback) and the access test.
    AppSection shellSection = AppSection::home;
    std::function<bool(AppSection)> userCanAccessSection;
    // The frame record with everything but the selected section filled.
    WindowsSectionFrame frame;
    WorkspaceLayoutEditorActions editorActions;
    // Copies the layout in force as the working copy and opens the editor.
    std::function<void()> enterLayoutEditingMode;
    std::function<void()> signOut;
    // Every key event of the page; true when the shell handled it.
    std::function<bool(QKeyEvent*)> handleShellShortcutKey;
    WorkspacePageBuilders builders;
};

// The whole window content for the shell's state.
QWidget* buildWindowContent(const WorkspacePageInputs& inputs);
// The signed-in workspace alone: the title bar (legacy backend), the layout
// editor surface and the workbench; through `nextModePage` on the next
// backend when given.
QWidget* buildWorkspaceColumn(const WorkspacePageInputs& inputs);

}  // namespace nurv
