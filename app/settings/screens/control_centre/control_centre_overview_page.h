#pragma once
// The control centre's overview: the four status tiles (server, point
// computers, sync queue, operations to check) and the cards of what needs
// attention, staff and access, the company now and the technical details,
// laid out by their block widths in one scrolling page.

#include "settings/control_centre/control_centre_overview_rules.h"

#include <QScrollArea>
#include <QWidget>

#include <functional>
#include <string>
#include <vector>

namespace nurv {

class EditableBlockGroup;

struct ControlCentreOverviewActions {
    std::function<void()> openDiagnostics;
    std::function<void()> openUsers;
    std::function<void()> openPoints;
    // Pulling the page down at its top.
    std::function<void()> refresh;
};

// The overview's eight blocks as the layout editor's block group: their
// order and widths follow the layout in force, their default widths the
// available width.
inline constexpr const char* kOverviewBlockGroupId = "superadmin_overview";

QWidget* buildAttentionListCard(const std::vector<AttentionItem>& items, const ControlCentreOverviewActions& actions);
QWidget* buildStaffAccessCard(const ControlCentreInputs& figures, const std::function<void()>& openRights);
QWidget* buildCompanyNowCard(const ControlCentreInputs& figures, const std::function<void()>& openPoints);
QWidget* buildTechnicalInfoCard(const std::string& serverAddress, const std::string& deviceId);

class ControlCentreOverviewPage : public QScrollArea {
    Q_OBJECT
public:
    ControlCentreOverviewPage(const ControlCentreInputs& figures, const OverviewStatus& status,
                              ControlCentreOverviewActions actions, QWidget* parent = nullptr);
    EditableBlockGroup* grid() const { return grid_; }

private:
    EditableBlockGroup* grid_ = nullptr;
};

}  // namespace nurv
