#include "support/screens/diagnostics_section.h"

#include "navigation/frame/section_screen_switch.h"
#include "shell/frame/section_screen_registry.h"
#include "shell/state/app_shell_runtime.h"
#include "support/screens/diagnostics_screen.h"

#include <QPointer>

namespace nurv {

namespace {

// Fresh lists reach the shown screen in place, so the details stay open.
QWidget* diagnosticsScreenOver(AppShellRuntime& runtime) {
    AppShellRuntime* shell = &runtime;
    auto* screen = new DiagnosticsScreen([shell] { return diagnosticsReportPanelOf(*shell); });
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
        runtime.diagnosticsPage = [shell]() -> QWidget* { return diagnosticsScreenOver(*shell); };
        return [shell](const WindowsSectionFrame&) -> QWidget* { return diagnosticsScreenOver(*shell); };
    });
}

}  // namespace nurv
