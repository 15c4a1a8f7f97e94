#pragma once
// The free-inventory picker "Выбор инвентаря": a modal dialog in which the
// employee chooses several units for the period of a rental or booking.
// Busy units stay out of reach; the footer shows the running price.

#include "rentals/screens/selection/inventory_multi_picker_state.h"

#include <QCoroTask>
#include <QDialog>
#include <QIcon>
#include <QPointer>
#include <QPushButton>

#include <functional>
#include <optional>
#include <vector>

class QHBoxLayout;
class QVBoxLayout;
class QLabel;
class QWidget;

namespace nurv {

inline constexpr int kInventoryPickerWidth = 760;
inline constexpr int kInventoryPickerHeight = 680;
inline constexpr int kInventoryPickerInset = 36;
inline constexpr int kPickerDialogRadius = 18;
inline constexpr int kPickerStatusFieldWidth = 150;

// The dialog height for a screen: its height minus the inset, not above the
// requested height; the requested height when the screen height is not a
// finite number or nothing is left of it.
double fitDialogHeightFor(double screenHeight, double requestedHeight, double inset = 24);
double fitDialogHeight(const QWidget* context, double requestedHeight, double inset = 24);

// The pickers' bike icon in one colour.
QIcon pickerBikeIcon(const QColor& color, int size = 22);

// One unit of a picker: its name (or "Велосипед #" + id), the line of number,
// category, size, point and child seat, the tariff line, the status chip and
// a check mark with a highlighted frame when chosen; a tap is taken only
// when enabled. objectName `<prefix>Tile_<id>`, the chip
// `<prefix>TileStatus_<id>`.
class PickerUnitTile : public QPushButton {
    Q_OBJECT
public:
    PickerUnitTile(const PickerUnitTileState& tile, const QString& keyPrefix, QWidget* parent = nullptr);
};

// The parts of a picker dialog, objectNames under `keyPrefix`: the header
// (bike icon, title, subtitle and "Закрыть" `<prefix>Close`, which rejects),
// the toggle "Только выбранные" `<prefix>OnlyChosen` (highlighted while on),
// the scrolling list `<prefix>List` whose column of tiles (8 px apart) is
// returned, and the footer with the selection line `<prefix>Selection`,
// "Отмена" `<prefix>Cancel` (rejects) and "Выбрать" `<prefix>Choose`.
void addPickerHeader(QVBoxLayout* column, QDialog* dialog, const QString& title, const QString& subtitle,
                     const QString& keyPrefix);
QPushButton* addPickerOnlyChosenToggle(QHBoxLayout* filters, QDialog* dialog, const QString& keyPrefix, bool enabled,
                                       std::function<void(bool)> changed);
QVBoxLayout* addPickerList(QVBoxLayout* column, QDialog* dialog, const QString& keyPrefix);
QLabel* addPickerFooter(QVBoxLayout* column, QDialog* dialog, const QString& keyPrefix, QPushButton** choose);
// Builds the list anew where the person left it: empties it, lets `fill`
// add the new tiles, keeps the scroll position, and gives the focus a tile
// held to its successor of the same name (a removed tile must not hand it on
// along the tab chain: the list would scroll to wherever that lands). A tile
// may be the sender of the click that rebuilds it.
void rebuildPickerList(QVBoxLayout* list, const std::function<void()>& fill);

// "№ 007 · Category · M · Point · детское кресло", the empty parts left out;
// "-" when nothing is left.
QString pickerUnitDetails(const InventoryItemRecord& unit);

// objectNames: "inventoryPickerSearch", "inventoryPickerCategory",
// "inventoryPickerStatus", "inventoryPickerOnlyChosen", "inventoryPickerTile_<id>" (a checkable
// button), "inventoryPickerEmpty", "inventoryPickerSelection",
// "inventoryPickerClose", "inventoryPickerCancel", "inventoryPickerChoose".
class InventoryMultiPicker : public QDialog {
    Q_OBJECT
public:
    explicit InventoryMultiPicker(InventoryMultiPickerInput input, QWidget* parent = nullptr);

    const InventoryMultiPickerState& state() const { return state_; }
    // The category and status filters' changes, as their fields make them:
    // each field then shows what was chosen.
    void setCategoryFilter(const std::string& value);
    void setStatusFilter(const std::string& value);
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
    QWidget* categoryField_ = nullptr;
    QWidget* statusField_ = nullptr;
};

// Opens the picker over the window of `parent` (a tap outside does not
// close it) and answers the chosen units in the order chosen, or none when
// it was closed otherwise or there is no parent.
QCoro::Task<std::optional<std::vector<InventoryItemRecord>>> showFreeInventoryPicker(QPointer<QWidget> parent,
                                                                                     InventoryMultiPickerInput input);

}  // namespace nurv
