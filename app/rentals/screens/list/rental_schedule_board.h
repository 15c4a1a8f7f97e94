#pragma once
// The rentals section's schedule board ("Шахматка"): one day as a time line
// per bike with the bars of its rentals and bookings, the day buttons, the
// Ctrl+wheel zoom and the periods started by dragging or double-clicking a
// free place. It writes nothing: every change goes through its actions.

#include "core/base/clock.h"
#include "rentals/screens/list/rental_schedule_inputs.h"

#include <QWidget>

#include <optional>
#include <string>

class QLabel;
class QLineEdit;
class QScrollArea;
class QStackedWidget;

namespace nurv {

class ListFilterDropdown;
class RentalScheduleAxis;
class RentalScheduleBikeColumn;
class RentalScheduleCanvas;
class ToolbarActionItem;

class RentalScheduleBoard : public QWidget {
    Q_OBJECT
public:
    RentalScheduleBoard(RentalScheduleBoardActions actions, Clock& clock, QWidget* parent = nullptr);

    void setInputs(RentalScheduleBoardInputs inputs);
    const RentalScheduleBoardInputs& inputs() const { return inputs_; }
    const RentalScheduleBoardActions& actions() const { return actions_; }
    const std::vector<InventoryItemRecord>& bikes() const;
    bool isBoardDayToday() const;
    // "rental" or "booking".
    const std::string& createKind() const { return createKind_; }
    const std::optional<ScheduleDragSelection>& dragSelection() const { return drag_; }
    void setDragSelection(std::optional<ScheduleDragSelection> drag);
    // Clears the key so that the next build scrolls to now again.
    void clearAutoScrollKey() { autoScrollKey_.clear(); }
    const std::string& autoScrollKey() const { return autoScrollKey_; }
    // Checks the period against the rentals and open bookings of the bike,
    // then hands it to the new-rental or new-booking action.
    void startScheduleNewPeriod(const InventoryItemRecord& bike, int firstSlot, int slotCount);
    // A Ctrl+wheel turn at a horizontal position over the board.
    void zoomScheduleBoard(int verticalDelta, double boardX);
    int viewportWidth() const;
    QScrollArea* rowsArea() const { return rowsArea_; }
    RentalScheduleCanvas* canvas() const { return canvas_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* buildToolbar();
    // Holds the toolbar row at the width its controls need.
    void keepToolbarControlsWhole();
    void rebuild();
    // Scrolls to now after the frame when the key changed.
    void scrollScheduleToNow();
    void scrollRowsTo(double offset);

    RentalScheduleBoardActions actions_;
    Clock& clock_;
    RentalScheduleBoardInputs inputs_;
    std::string createKind_ = "rental";
    std::optional<ScheduleDragSelection> drag_;
    std::string autoScrollKey_;

    std::vector<QWidget*> controls_;
    QWidget* toolbarBar_ = nullptr;
    ToolbarActionItem* newRental_ = nullptr;
    ListFilterDropdown* view_ = nullptr;
    ListFilterDropdown* status_ = nullptr;
    ListFilterDropdown* kind_ = nullptr;
    QLineEdit* search_ = nullptr;
    QLabel* day_ = nullptr;
    QLabel* hint_ = nullptr;
    QScrollArea* headerArea_ = nullptr;
    RentalScheduleAxis* axis_ = nullptr;
    QStackedWidget* body_ = nullptr;
    QScrollArea* bikesArea_ = nullptr;
    RentalScheduleBikeColumn* bikeColumn_ = nullptr;
    QScrollArea* rowsArea_ = nullptr;
    RentalScheduleCanvas* canvas_ = nullptr;
};

}  // namespace nurv
