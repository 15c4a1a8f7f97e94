/*
 * Reads the active layout from the shell's workspace state and replaces it through applyChange,
 * building a new profile from the current one and a set of changes instead of editing fields in
 * place.
 */
#include "shell/state/shell_workspace_layout.h"

#include "session/records/role_words.h"
#include "shell/state/app_shell_state.h"

#include <utility>

namespace nurv {

bool ShellWorkspaceLayout::layoutEditorOpen() { return shell_.workspace.layoutEditing; }

bool ShellWorkspaceLayout::signedInAsSuperAdmin() {
    return shell_.loginRecord() && isSuperAdminRole(shell_.loginRecord()->role);
}

// One basis point is a hundredth of a percent, so 2500 means 25 percent; the replacing method
// takes the same unit.
int ShellWorkspaceLayout::layoutSidebarWidth() { return shell_.workspace.activeLayout.sidebarWidthBasisPoints(); }

void ShellWorkspaceLayout::replaceLayoutSidebarWidth(int basisPoints) {
    shell_.applyChange([this, basisPoints] {
        UiLayoutProfileChanges changes;
        changes.sidebarWidthBasisPoints = basisPoints;
        shell_.workspace.activeLayout = copyUiLayoutProfile(shell_.workspace.activeLayout, std::move(changes));
    });
}

void ShellWorkspaceLayout::replaceLayoutPanelOverrides(std::vector<PanelOverride> overrides) {
    // The list is captured by reference and moved from, so the change has to run before this
    // method returns.
    shell_.applyChange([this, &overrides] {
        UiLayoutProfileChanges changes;
        changes.panelOverrides = std::move(overrides);
        shell_.workspace.activeLayout = copyUiLayoutProfile(shell_.workspace.activeLayout, std::move(changes));
    });
}

}  // namespace nurv
