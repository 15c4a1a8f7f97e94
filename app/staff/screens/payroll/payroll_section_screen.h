#pragma once
// The payroll section of the workspace: the payroll screen over the shell's
// payroll data (loaded once per sign-in and point, again after a refresh
// request), the month snapshot loader on the next backend, and the shell's
// operations the screen's card and dialogs call.

#include "cache/records/employee_record.h"
#include "shell/state/app_shell_state.h"
#include "staff/payroll/payroll_section_load.h"

#include <memory>

class QWidget;
#include <vector>

namespace nurv {

class AppShellRuntime;
class PayrollShellServices;
class SectionScreenRegistry;

// Everyone for an administrator login, else the signed-in user's own
// employee record (none without one).
std::vector<EmployeeRecord> payrollEmployeesOfUser(const ShellPointScope& scope);

// The payroll section of one shell: its data, their load and the services.
class PayrollSection;
std::shared_ptr<PayrollSection> payrollSectionOf(AppShellRuntime& runtime);

// The payroll screen over the section's data and the shell's operations.
QWidget* buildPayrollSection(const std::shared_ptr<PayrollSection>& section);

// Mounts the screen of `AppSection::payroll`.
void registerPayrollSectionScreen(SectionScreenRegistry& registry);
// Binds the section's loads to the shell's hooks and its card to the payout.
void installPayrollSection(AppShellRuntime& runtime, std::shared_ptr<PayrollShellServices> services);

}  // namespace nurv
