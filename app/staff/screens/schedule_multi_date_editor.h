#pragma once
// The group mode of the work schedule: one employee's days of a month are
// marked in a table and a point button plans a shift on every marked day,
// one day after the other; days that already have a shift cannot be marked.

#include "staff/schedule/work_schedule_state.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QVBoxLayout;

namespace nurv {

struct MultiDateScheduleEditorInputs {
    QDate month;
    std::vector<EmployeeRecord> employees;
    std::vector<RentalPoint> points;
    std::optional<EmployeeRecord> initialEmployee;
    ScheduleDaySaver saveOneDate;
    ScheduleMarksLoader loadMarkers;
    std::function<void()> backToSingleMode;
    Clock* clock = nullptr;
};

class MultiDateScheduleEditor : public QWidget {
    Q_OBJECT
public:
    MultiDateScheduleEditor(MultiDateScheduleEditorInputs inputs, QWidget* parent = nullptr);
    ~MultiDateScheduleEditor() override;

    const MultiDateScheduleEditorState& state() const { return *state_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void rebuild();
    QWidget* monthTable();

    MultiDateScheduleEditorInputs inputs_;
    std::shared_ptr<MultiDateScheduleEditorState> state_;
    QVBoxLayout* layout_ = nullptr;
    QWidget* content_ = nullptr;
    int builtForWidth_ = -1;
};

}  // namespace nurv
