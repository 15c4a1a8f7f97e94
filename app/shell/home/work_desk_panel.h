#pragma once
// The home section's work desk: what needs doing now at the point, in
// cards of one, two or three columns by width. Each row has one button to
// the record's own feature; a shift task is completed by its check box.

#include "core/base/clock.h"
#include "shell/home/work_desk_model.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <set>
#include <vector>

class QFrame;
class QGridLayout;
class QVBoxLayout;

namespace nurv {

struct WorkDeskHandlers {
    std::function<void(const std::vector<RentalRecord>&)> openRentalGroup;
    std::function<void(const RepairRecord&)> openRepair;
    // Completes the task; throws when it was not saved.
    std::function<void(const DashboardTask&)> completeTask;
    std::function<void()> checkPending;
    std::function<void()> openSchedule;
    std::function<void()> openParts;
    std::function<void()> newRental;
    std::function<void()> newRepair;
    std::function<void()> sale;
};

// 3 columns from 1050 px, 2 from 700, else 1.
int workDeskColumns(int width);

inline constexpr Duration kWorkDeskRepaintInterval = std::chrono::seconds(60);

class WorkDeskPanel : public QWidget {
public:
    // Every 60 s on the clock the shown panel is built again, so that its
    // relative times stay current.
    WorkDeskPanel(Clock& clock, QWidget* parent = nullptr);

    // A new identity key starts a fresh state (no task in progress, no error).
    void setInputs(WorkDeskInputs inputs, WorkDeskHandlers handlers, const std::string& identityKey);
    const WorkDeskModel& model() const { return model_; }
    void completeTaskFromDesk(const DashboardTask& task);

    void setVisible(bool visible) override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void rebuild();
    // The built cards in the grid, row by row in the current columns.
    void placeCards();
    void scheduleMinuteRepaint();

    Clock& clock_;
    ScheduledCall minuteRepaint_;
    WorkDeskInputs inputs_;
    WorkDeskHandlers handlers_;
    WorkDeskModel model_;
    std::string identity_;
    std::set<std::string> inProgress_;
    std::string taskError_;
    int columns_ = 0;
    QWidget* content_ = nullptr;
    QVBoxLayout* layout_ = nullptr;
    QGridLayout* grid_ = nullptr;
    std::vector<QFrame*> cards_;
};

}  // namespace nurv
