#pragma once
// The shell's layout handlers of the workspace view: the sidebar width and
// the panel overrides of the active layout, over the shell's workspace
// state and its signed-in user.

#include "cache/workspace/workspace_handlers.h"
#include "navigation/layout/ui_layout_profile.h"

#include <vector>

namespace nurv {

class AppShellState;

class ShellWorkspaceLayout final : public WorkspaceLayoutShell<std::vector<PanelOverride>> {
public:
    explicit ShellWorkspaceLayout(AppShellState& shell) : shell_(shell) {}

    bool layoutEditorOpen() override;
    bool signedInAsSuperAdmin() override;
    int layoutSidebarWidth() override;
    void replaceLayoutSidebarWidth(int basisPoints) override;
    void replaceLayoutPanelOverrides(std::vector<PanelOverride> overrides) override;

private:
    AppShellState& shell_;
};

}  // namespace nurv
