#pragma once
// The one immutable record the shell hands the section frame on every
// rebuild: who is signed in and where, which section is selected, the layout
// in force, the flags and counters the frame's own screens read, and the
// handlers bound to the shell. A handler the user may not use is absent.
// Screens of later subsystems reach the frame through the screen registry.

#include "core/enums/enums_navigation.h"
#include "navigation/frame/payroll_notice.h"
#include "navigation/frame/section_forwarding.h"
#include "navigation/layout/ui_layout_profile.h"
#include "session/records/login_record.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

class QWidget;

namespace nurv {

struct WindowsSectionFrame;
class NavigationFillMemory;

// Builds the screen of one section from the frame's record.
using SectionScreenBuilder = std::function<QWidget*(const WindowsSectionFrame&)>;

// What the two navigation views (sidebar and compact bar) are given.
struct SectionNavigationInputs {
    AppSection selectedSection = AppSection::home;
    std::vector<AppSection> visibleSections;
    bool canOpenAdministration = false;
    bool superAdminRoleWord = false;
    int badge = 0;
    bool busy = false;
    const UiLayoutProfile* layout = nullptr;
    std::optional<std::string> selectedCustomSection;
    bool editorOpen = false;
    int sidebarWidthPixels = 0;
    std::function<void(AppSection)> openSection;
    std::function<void(const std::string&)> openCustomSection;
    std::function<void(const std::vector<std::string>&)> applyVisibleSectionOrder;
    // The entries' last fills, kept across rebuilds; none: no carried change.
    std::shared_ptr<NavigationFillMemory> fills;
};
using SectionNavigationBuilder = std::function<QWidget*(const SectionNavigationInputs&)>;

// The cash section's primary actions; each handler absent when not allowed.
struct CashPrimaryActions {
    bool shiftOpen = false;
    bool canCreateCash = false;
    bool canManagePayroll = false;
    bool canPaySalaryFromCash = false;
    bool superAdminLogin = false;
    std::function<void()> addExpense;
    std::function<void()> addIncome;
    std::function<void()> depositCash;
    std::function<void()> closeShift;
    std::function<void()> openShift;
    std::function<void()> encash;
    std::function<void()> salaryPayout;
    std::function<void()> payrollAdvance;
    std::function<void()> adjustDrawer;
};

struct WindowsSectionFrame {
    // Workspace identity and navigation.
    std::optional<LoginRecord> login;
    std::optional<std::int64_t> currentPointId;
    AppSection selectedSection = AppSection::home;
    std::optional<std::string> selectedCustomSection;
    std::vector<AppSection> visibleSections;
    UiLayoutProfile layout = defaultUiLayoutProfile(NurvLayoutTarget::windows);
    bool layoutEditorOpen = false;
    bool nextBackend = false;
    bool busy = false;
    bool canOpenAdministration = false;
    bool superAdminRoleWord = false;
    // Bookings whose status is an open booking status.
    int openBookingCount = 0;

    // Shell handlers; the shell applies its own acceptance rules.
    std::function<void(int)> storeSidebarWidth;
    std::function<void(const PanelOverride&)> savePanelOverride;
    std::function<void(const std::vector<std::string>&)> applyVisibleSectionOrder;
    std::function<void(const std::string&)> openCustomSection;
    std::function<void(AppSection)> openSection;

    // The cash section and the payroll notice.
    CashPrimaryActions cash;
    PayrollLoadState payroll;
    std::function<void()> reloadLocalWorkspaceData;
    // Callbacks that only pass their arguments on to the shell.
    SectionForwardingCallbacks forwarding;

    // Screens by section; a section without one shows its placeholder.
    std::shared_ptr<const std::map<AppSection, SectionScreenBuilder>> screens;
    SectionScreenBuilder customSectionView;  // the custom section on screen; none: `CustomSectionView`
    // The section's screen as its owner keeps it, whole (the cash actions
    // and the payroll notice included); none: the section switch builds it.
    SectionScreenBuilder ownScreen;
    SectionNavigationBuilder navigationSidebar;
    SectionNavigationBuilder compactNavigation;
    // A row over the section content alone, never over the rail (the layout
    // editor's entry); none: nothing. Built again with every layout.
    std::function<QWidget*()> contentHeader;
    // Kept by the frame's owner across rebuilds, so that a selection change
    // of the rail and tabs animates; none: the view keeps its own.
    std::shared_ptr<NavigationFillMemory> navigationFills;
};

}  // namespace nurv
