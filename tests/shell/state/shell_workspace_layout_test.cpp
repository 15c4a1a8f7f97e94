// The layout editor's sidebar width and block sizes go through the shell's
// layout handlers: only a super-administrator with the layout editor open
// changes the active layout, the width clamped, each change redrawn once.

#include "shell/state/shell_workspace_layout.h"

#include "shell/frame/workspace_layout_editing.h"
#include "shell/state/app_shell_runtime.h"

#include <gtest/gtest.h>

#include "support/fake_clock.h"

#include <string>
#include <vector>

namespace nurv::testing {
namespace {

TEST(ShellWorkspaceLayoutTest, OnlyASuperAdminInTheEditorChangesTheLayout) {
    struct Case {
        const char* name;
        bool editing;
        std::string role;  // empty: nobody signed in
        int requested;
        bool changes;
        int expectedWidth;  // when it changes
    };
    const std::vector<Case> cases = {
        {"super admin, editor open", true, "super_admin", 3000, true, 3000},
        {"clamped below", true, "super_admin", 100, true, kMinSidebarWidthBasisPoints},
        {"clamped above", true, "super_admin", 9000, true, kMaxSidebarWidthBasisPoints},
        {"editor closed", false, "super_admin", 3000, false, 0},
        {"admin", true, "admin", 3000, false, 0},
        {"nobody", true, "", 3000, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeClock clock;
        AppShellRuntime runtime(clock);
        AppShellState& shell = runtime.state;
        int redraws = 0;
        shell.requestRebuild = [&redraws](const std::function<void()>& change) {
            change();
            ++redraws;
        };
        shell.workspace.layoutEditing = c.editing;
        if (!c.role.empty()) {
            shell.session.loginRecord = LoginRecord{};
            shell.session.loginRecord->role = c.role;
        }
        ShellWorkspaceLayout& layout = runtime.layout;
        const int before = layout.layoutSidebarWidth();
        WorkspaceLayoutEditing editing(runtime);
        editing.storeSidebarWidth(c.requested);
        PanelOverride panel;
        panel.id = "rental_list";
        panel.sectionId = "rental";
        panel.widthBasisPoints = 6000;
        editing.storePanelOverride(panel);
        if (c.changes) {
            EXPECT_EQ(layout.layoutSidebarWidth(), c.expectedWidth);
            EXPECT_EQ(shell.workspace.activeLayout.panelOverrides(), std::vector<PanelOverride>{panel});
            EXPECT_EQ(redraws, 2);
        } else {
            EXPECT_EQ(layout.layoutSidebarWidth(), before);
            EXPECT_TRUE(shell.workspace.activeLayout.panelOverrides().empty());
            EXPECT_EQ(redraws, 0);
        }
    }
}

}  // namespace
}  // namespace nurv::testing
