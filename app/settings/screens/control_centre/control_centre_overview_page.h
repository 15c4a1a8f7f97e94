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

struct ControlCentreOverviewActions {
    std::function<void()> openDiagnostics;
    std::function<void()> openUsers;
    std::function<void()> openPoints;
    // Pulling the page down at its top.
    std::function<void()> refresh;
};

// The blocks placed in rows by their basis points (spacing 12, rows 14).
class OverviewBlockGrid : public QWidget {
    Q_OBJECT
public:
    explicit OverviewBlockGrid(QWidget* parent = nullptr);
    void addBlock(const std::string& key, QWidget* block);
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return {0, 0}; }
    // The block's rectangle at the grid's current width.
    QRect blockGeometry(const std::string& key) const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    int arrange(int width, bool apply) const;
    std::vector<std::pair<std::string, QWidget*>> blocks_;
};

QWidget* buildAttentionListCard(const std::vector<AttentionItem>& items, const ControlCentreOverviewActions& actions);
QWidget* buildStaffAccessCard(const ControlCentreInputs& figures, const std::function<void()>& openRights);
QWidget* buildCompanyNowCard(const ControlCentreInputs& figures, const std::function<void()>& openPoints);
QWidget* buildTechnicalInfoCard(const std::string& serverAddress, const std::string& deviceId);

class ControlCentreOverviewPage : public QScrollArea {
    Q_OBJECT
public:
    ControlCentreOverviewPage(const ControlCentreInputs& figures, const OverviewStatus& status,
                              ControlCentreOverviewActions actions, QWidget* parent = nullptr);
    OverviewBlockGrid* grid() const { return grid_; }

private:
    OverviewBlockGrid* grid_ = nullptr;
};

}  // namespace nurv
