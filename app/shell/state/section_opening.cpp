#include "shell/state/section_opening.h"

#include "session/access/section_access.h"
#include "shell/state/app_shell_state.h"

namespace nurv {

namespace {

void start(const std::function<void()>& load) {
    if (load) load();
}

}  // namespace

QCoro::Task<void> openSection(AppShellState* shell, AppSection section) { co_await openSectionIfLeft(shell, section); }

QCoro::Task<bool> openSectionIfLeft(AppShellState* shell, AppSection section) {
    const bool mayLeave = co_await shell->leaveGuards.confirmLeaveGuards();
    if (!mayLeave || !shell->mounted()) co_return false;

    const SectionOpeningHooks& hooks = shell->sectionHooks;
    shell->applyChange([shell, section, &hooks]() {
        start(hooks.closeCustomSection);
        const LoginRecord* login = shell->loginRecord() ? &*shell->loginRecord() : nullptr;
        if (userCanAccessSection(login, section, shell->backend)) {
            shell->selectedSection = section;
            return;
        }
        shell->selectedSection = section == AppSection::cash ? AppSection::reports : AppSection::home;
        shell->postStatus(section == AppSection::analytics ? kAnalyticsForSuperAdminText : kSectionForbiddenText);
    });

    const AppSection shown = shell->selectedSection;
    if (shown == AppSection::analytics) start(hooks.loadAnalyticsSection);
    if (shown == AppSection::payroll) start(hooks.loadPayrollSectionData);
    if (shell->backend == BackendKind::next && (shown == AppSection::home || shown == AppSection::reports) &&
        shell->homeDataStale) {
        // Under the busy flag: without it the reports screen, finding no
        // report yet, would say the load failed while it runs.
        if (hooks.refreshReportCache) static_cast<void>(shell->runExclusiveBusyAction(hooks.refreshReportCache));
        co_return true;
    }
    if (shown == AppSection::reports && !(hooks.reportDrawerLoaded && hooks.reportDrawerLoaded())) {
        start(hooks.loadReportsSection);
    }
    co_return true;
}

QCoro::Task<void> openCustomSection(AppShellState* shell, std::string id) {
    const bool mayLeave = co_await shell->leaveGuards.confirmLeaveGuards();
    if (!mayLeave || !shell->mounted()) co_return;
    const UiLayoutProfile& layout = shell->workspace.activeLayout;
    if (!layout.isCustomSection(id) || layout.hiddenSections().contains(id)) co_return;
    shell->applyChange([shell, &id] { shell->workspace.openCustomSection = id; });
}

}  // namespace nurv
