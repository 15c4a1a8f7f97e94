#pragma once
// The free-inventory picker "Выбор инвентаря": a modal dialog in which the
// employee chooses several units for the period of a rental or booking.
// Busy units stay out of reach; the footer shows the running price.

#include "rentals/screens/selection/inventory_multi_picker_state.h"

#include <QCoroTask>
#include <QDialog>
#include <QPointer>

#include <optional>
#include <vector>

class QVBoxLayout;
class QLabel;
class QPushButton;
class QWidget;

namespace nurv {

inline constexpr int kInventoryPickerWidth = 760;
inline constexpr int kInventoryPickerHeight = 680;
inline constexpr int kInventoryPickerInset = 36;

// objectNames: "inventoryPickerSearch", "inventoryPickerCategory",
// "inventoryPickerOnlyChosen", "inventoryPickerTile_<id>" (a checkable
// button), "inventoryPickerEmpty", "inventoryPickerSelection",
// "inventoryPickerClose", "inventoryPickerCancel", "inventoryPickerChoose".
class InventoryMultiPicker : public QDialog {
    Q_OBJECT
public:
    explicit InventoryMultiPicker(InventoryMultiPickerInput input, QWidget* parent = nullptr);

    const InventoryMultiPickerState& state() const { return state_; }
    // The chosen units after "Выбрать"; none after a close or before.
    const std::optional<std::vector<InventoryItemRecord>>& answer() const { return answer_; }

private:
    void rebuildList();
    void refreshFooter();

    InventoryMultiPickerInput input_;
    InventoryMultiPickerState state_;
    std::optional<std::vector<InventoryItemRecord>> answer_;
    QVBoxLayout* list_ = nullptr;
    QLabel* selection_ = nullptr;
    QPushButton* choose_ = nullptr;
};

// Opens the picker over the window of `parent` (a tap outside does not
// close it) and answers the chosen units in the order chosen, or none when
// it was closed otherwise or there is no parent.
QCoro::Task<std::optional<std::vector<InventoryItemRecord>>> showFreeInventoryPicker(QPointer<QWidget> parent,
                                                                                     InventoryMultiPickerInput input);

}  // namespace nurv
