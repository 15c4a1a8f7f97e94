#pragma once
// What used to build a shown section screen anew while the signed-in window
// stays open, each as the window meets it: a light/dark switch, «Обновить
// экран», the workspace lists applied again as after a pull, the session's
// client shadow controller started again by its device registration, a
// resize across a layout step. The window tests of editors fire each after
// typing and check that what was typed is still shown.

#include "shell/screens/app_shell.h"
#include "shell/state/workspace_reload.h"
#include "ui/theme/app_colors.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <vector>

#include "support/async_test.h"

namespace nurv::testing {

struct WindowRebuildSource {
    const char* what;
    // The name of what a person uses for it, where the window offers it only
    // on some screens; empty: everywhere.
    QString offeredBy;
    // Fires it and lets the window settle; false when it did not settle.
    std::function<bool()> fire;
};

// `runUntil` is the fixture's own (it moves the test's clock).
inline std::vector<WindowRebuildSource> windowRebuildSources(AppShell& view, QWidget& host,
                                                             std::function<bool(std::function<bool()>)> runUntil) {
    const auto settle = [] {
        for (int turn = 0; turn < 3; ++turn) spinPending();
    };
    AppShellState* shell = &view.state();
    QWidget* window = &host;
    return {
        {"theme switch",
         {},
         [settle, runUntil] {
             setAppDarkMode(!appDarkMode().value());
             settle();
             return runUntil([] { return true; });
         }},
        {"«Обновить экран»",
         {},
         [shell, runUntil] {
             static_cast<void>(reloadLocalWorkspaceData(shell));
             return runUntil([shell] { return !shell->busy && shell->statusMessage() == kLocalDataReloadedNotice; });
         }},
        {"lists applied again",
         {},
         [shell, settle] {
             shell->applyChange([shell] { ++shell->workspaceListsGeneration; });
             settle();
             return true;
         }},
        // As `startClientShadowRefresh` does when the device registration of
        // a refreshed session starts or stops the controller.
        {"session's controller restarted",
         {},
         [shell, settle] {
             shell->applyChange([shell] { ++shell->session.clientShadowGeneration; });
             settle();
             return true;
         }},
        {"resize across a step",
         {},
         [window, settle] {
             const QSize size = window->size();
             window->resize(740, size.height());
             settle();
             window->resize(size);
             settle();
             return true;
         }},
    };
}

}  // namespace nurv::testing
