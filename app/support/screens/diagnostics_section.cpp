#include "support/screens/diagnostics_section.h"

#include "navigation/frame/section_screen_switch.h"
#include "shell/frame/section_screen_registry.h"
#include "shell/state/app_shell_runtime.h"
#include "support/screens/diagnostics_screen.h"

#include <QPointer>

#include <memory>

namespace nurv {

namespace {

// Fresh lists reach the shown screen in place, so the details stay open.
QWidget* diagnosticsScreenOver(AppShellRuntime& runtime, const std::shared_ptr<bool>& expanded) {
    AppShellRuntime* shell = &runtime;
    auto* screen = new DiagnosticsScreen([shell] { return diagnosticsReportPanelOf(*shell); }, expanded);
    QPointer<DiagnosticsScreen> shown(screen);
    setSectionScreenRefresh(screen, [shown] {
        if (!shown.isNull()) shown->refreshFromSource();
    });
    return screen;
}

}  // namespace

void registerDiagnosticsSectionScreens(SectionScreenRegistry& registry) {
    registry.add(AppSection::diagnostics, [](AppShellRuntime& runtime) -> SectionScreenBuilder {
        AppShellRuntime* shell = &runtime;
        // One memory of the open details per window, for the section and the page.
        auto expanded = std::make_shared<bool>(false);
        runtime.diagnosticsPage = [shell, expanded]() -> QWidget* { return diagnosticsScreenOver(*shell, expanded); };
        return [shell, expanded](const WindowsSectionFrame&) -> QWidget* {
            return diagnosticsScreenOver(*shell, expanded);
        };
    });
}

}  // namespace nurv
