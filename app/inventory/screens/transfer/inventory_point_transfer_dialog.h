#pragma once
// The dialog in which a free unit is moved to another point: the unit, the
// point it leaves, the target point (the first one chosen), the reason and
// an optional comment; a refused submit keeps the input and shows its
// error line.

#include "inventory/transfer/inventory_point_transfer.h"

#include <QCoroTask>
#include <QDialog>
#include <QPointer>

#include <optional>
#include <vector>

class QLabel;
class QLineEdit;
class QPushButton;

namespace nurv {

class SelectField;

inline constexpr int kInventoryPointTransferWidth = 540;

// objectNames: "inventory-point-transfer-dialog", "inventory-point-transfer-unit",
// "inventory-point-transfer-source", "inventory-point-transfer-target",
// "inventory-point-transfer-reason", "inventory-point-transfer-comment",
// "inventory-point-transfer-error", "inventory-point-transfer-cancel",
// "inventory-point-transfer-submit".
class InventoryPointTransferDialog : public QDialog {
    Q_OBJECT
public:
    InventoryPointTransferDialog(const InventoryItemRecord& unit, const RentalPoint& source,
                                 std::vector<RentalPoint> targets, QWidget* parent = nullptr);

    // The choice after "Переместить"; none otherwise.
    const std::optional<InventoryPointTransferChoice>& answer() const { return answer_; }

private:
    void submit();

    InventoryMoveDialogState state_;
    std::optional<InventoryPointTransferChoice> answer_;
    SelectField* target_ = nullptr;
    QLineEdit* reason_ = nullptr;
    QLineEdit* comment_ = nullptr;
    QLabel* error_ = nullptr;
};

// Shows the dialog over the window of `parent` (a tap outside does not close
// it); the choice with the trimmed texts, or none.
QCoro::Task<std::optional<InventoryPointTransferChoice>> showInventoryMoveDialog(QPointer<QWidget> parent,
                                                                                 InventoryItemRecord unit,
                                                                                 RentalPoint source,
                                                                                 std::vector<RentalPoint> targets);

}  // namespace nurv
