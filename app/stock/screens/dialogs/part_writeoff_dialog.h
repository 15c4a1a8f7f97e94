#pragma once
// The write-off dialog of a spare part ("Списать запчасть"): how many
// pieces leave stock, why ("Брак" or "Наш велосипед", with the company's
// bike the part went on), and a description. It only collects and checks
// the input (the first failing check in its error line, the input kept)
// and closes with the request.

#include "stock/writeoff/stock_dialog_requests.h"

#include <QCoroTask>
#include <QDialog>
#include <QPointer>

#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;

namespace nurv {

inline constexpr int kPartWriteOffDialogWidth = 520;

// The bike picker: given the chosen bike, the newly chosen one or none.
using OwnBikePicker = std::function<QCoro::Task<std::optional<InventoryItemRecord>>(
    QPointer<QWidget> parent, std::optional<InventoryItemRecord> current)>;

// objectNames: "part-writeoff-dialog", "part-writeoff-name",
// "part-writeoff-stock", "part-writeoff-quantity",
// "part-writeoff-quantity-error" (the quantity's refusal), "part-writeoff-reject",
// "part-writeoff-own-bike", "part-writeoff-bike-name",
// "part-writeoff-pick-bike", "part-writeoff-description",
// "part-writeoff-error", "part-writeoff-cancel", "part-writeoff-submit".
class PartWriteOffDialog : public QDialog {
    Q_OBJECT
public:
    PartWriteOffDialog(PartStockRecord part, OwnBikePicker pickOwnBike, QWidget* parent = nullptr);

    const PartWriteOffDialogState& state() const { return state_; }
    const std::optional<PartWriteOffRequest>& request() const { return request_; }

private:
    void chooseReason(const std::string& kind);
    void refresh();
    void submit();

    PartWriteOffDialogState state_;
    OwnBikePicker pickOwnBike_;
    std::optional<PartWriteOffRequest> request_;
    QLineEdit* quantity_ = nullptr;
    QLabel* quantityError_ = nullptr;
    QRadioButton* reject_ = nullptr;
    QRadioButton* ownBike_ = nullptr;
    QLabel* bikeName_ = nullptr;
    QPushButton* pickBike_ = nullptr;
    QPlainTextEdit* description_ = nullptr;
    QLabel* error_ = nullptr;
};

// Shows the dialog over the window of `parent` (a tap outside does not close
// it); the request, or none when cancelled or without a parent.
QCoro::Task<std::optional<PartWriteOffRequest>> showPartWriteOffDialog(QPointer<QWidget> parent, PartStockRecord part,
                                                                       OwnBikePicker pickOwnBike);

}  // namespace nurv
