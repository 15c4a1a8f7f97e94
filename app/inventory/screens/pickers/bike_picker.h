#pragma once
// The bike picker "Выбор велосипеда": a modal dialog in which the employee
// chooses one of the point's own bikes, for example the bike a spare part
// went to.

#include "inventory/screens/pickers/bike_picker_rules.h"

#include <QCoroTask>
#include <QDialog>
#include <QPointer>

#include <optional>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace nurv {

inline constexpr int kBikePickerWidth = 740;
inline constexpr int kBikePickerHeight = 640;
inline constexpr int kBikePickerInset = 36;

// objectNames: "bikePicker", "bikePickerCategory", "bikePickerStatus",
// "bikePickerOnlyChosen", "bikePickerTile_<id>", "bikePickerEmpty",
// "bikePickerSelection", "bikePickerClose", "bikePickerCancel",
// "bikePickerChoose".
class BikePicker : public QDialog {
    Q_OBJECT
public:
    explicit BikePicker(BikePickerInput input, QWidget* parent = nullptr);

    const BikePickerState& state() const { return state_; }
    // The chosen bike after "Выбрать"; none otherwise.
    const std::optional<InventoryItemRecord>& answer() const { return answer_; }
    // The filters' changes, as their fields make them.
    void setCategoryFilter(const std::string& value);
    void setStatusFilter(const std::string& value);

private:
    void rebuildList();

    BikePickerInput input_;
    BikePickerState state_;
    std::optional<InventoryItemRecord> answer_;
    QVBoxLayout* list_ = nullptr;
    QLabel* selection_ = nullptr;
    QPushButton* choose_ = nullptr;
    QWidget* categoryField_ = nullptr;
    QWidget* statusField_ = nullptr;
};

// Opens the picker over the window of `parent` (a tap outside does not
// close it); the chosen bike, or none when it was closed otherwise or there
// is no parent.
QCoro::Task<std::optional<InventoryItemRecord>> showOurBikePicker(QPointer<QWidget> parent, BikePickerInput input);

}  // namespace nurv
