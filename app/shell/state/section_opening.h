#pragma once
// Opening a workspace section: after the open screens agree to be left, the
// section the user may see is selected (a refused one falls back with a
// notice) and its own loads are started.

#include "cache/lists/report_snapshot.h"
#include "core/enums/enums_navigation.h"
#include "navigation/frame/payroll_notice.h"

#include <QCoroTask>

#include <functional>
#include <string>

namespace nurv {

class AppShellState;

inline constexpr const char* kAnalyticsForSuperAdminText = "Аналитика доступна только суперадминистратору";
inline constexpr const char* kSectionForbiddenText =
    "Нет доступа к этому разделу. Суперадминистратор может изменить права пользователя.";

// The loads and view steps of other subsystems that a section switch starts;
// each may be left empty where that subsystem does nothing yet.
struct SectionOpeningHooks {
    std::function<void()> closeCustomSection;
    std::function<void()> loadAnalyticsSection;
    std::function<void()> loadPayrollSectionData;
    // Rebuilds the stale report cache and the view when done; run as the
    // guarded action, so that the reports screen shows its progress meanwhile.
    std::function<QCoro::Task<void>()> refreshReportCache;
    std::function<void()> loadReportsSection;
    std::function<bool()> reportDrawerLoaded;
    // The report of the shell's period for the reports' point (the reports
    // drawer), for the reports section and the evening report.
    std::function<QCoro::Task<ReportSnapshot>()> currentReportDrawer;
    // The payroll section data's state for the section frame; none: not loaded.
    std::function<PayrollLoadState()> payrollLoadState;
};

// Completes when the switch is done; the section's loads are started, not
// awaited. A failing leave guard fails it and the section stays.
QCoro::Task<void> openSection(AppShellState* shell, AppSection section);
// The same switch for a caller that goes on after it: false when a screen
// was not left (the section stays, nothing of it is built anew).
QCoro::Task<bool> openSectionIfLeft(AppShellState* shell, AppSection section);

// Once the open screens agree to be left, the custom section of the working
// layout with that id is shown in place of the selected section, unless the
// layout has none such or hides it.
QCoro::Task<void> openCustomSection(AppShellState* shell, std::string id);

}  // namespace nurv
