#pragma once
// The equipment picker "Комплект проката": a modal dialog in which the
// employee ticks the extras issued with each main item of the new-rental
// form. It answers the selected entries on "Сохранить комплект" and nothing
// when it is cancelled; it writes nothing itself.

#include "rentals/screens/selection/equipment_picker_state.h"

#include <QCoroTask>
#include <QDialog>
#include <QPointer>

#include <optional>
#include <vector>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace nurv {

class SelectField;

inline constexpr int kEquipmentPickerColumnWidth = 680;

class EquipmentPickerDialog : public QDialog {
    Q_OBJECT
public:
    EquipmentPickerDialog(EquipmentPickerInput input, QWidget* parent = nullptr);
    ~EquipmentPickerDialog() override;

    const EquipmentPickerState& state() const { return state_; }
    // The selected entries after "Сохранить комплект"; none otherwise.
    const std::optional<std::vector<InventoryItemRecord>>& answer() const { return answer_; }

    void chooseMainItem(const std::string& key);
    void toggle(const InventoryItemRecord& candidate);

private:
    void applyLook();
    void rebuild();

    EquipmentPickerInput input_;
    EquipmentPickerState state_;
    std::optional<std::vector<InventoryItemRecord>> answer_;
    QVBoxLayout* rows_ = nullptr;
    QWidget* body_ = nullptr;
    QLabel* title_ = nullptr;
    QLabel* intro_ = nullptr;
    QLabel* mainItem_ = nullptr;
    SelectField* mainItems_ = nullptr;  // several main items: "Для какого инвентаря"
    QLabel* summary_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QPushButton* save_ = nullptr;
    int darkListener_ = 0;
};

// Opens the picker over the window of `parent` (a click outside does not
// close it); the selected entries, or none when it was cancelled.
QCoro::Task<std::optional<std::vector<InventoryItemRecord>>> showEquipmentPicker(QPointer<QWidget> parent,
                                                                                 EquipmentPickerInput input);

}  // namespace nurv
