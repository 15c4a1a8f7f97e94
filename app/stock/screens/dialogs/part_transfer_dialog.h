#pragma once
// The receipt and move dialog of spare parts ("Внести на остатки",
// "Переместить на другую точку"): a part picker searching the offered parts,
// the part's stock, for a move the target point, the quantity, the reason
// and a comment. It only collects and checks the input (the first failing
// check in its error line, the input kept) and closes with the result.

#include "stock/receipt/part_transfer_dialog_state.h"

#include <QCoroTask>
#include <QDialog>
#include <QPointer>

#include <optional>
#include <vector>

class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QVBoxLayout;

namespace nurv {

class SelectField;

inline constexpr int kPartTransferDialogWidth = 620;

// objectNames: "part-transfer-dialog", "warehouse-part-title",
// "warehouse-part-picker", "warehouse-part-matches", "warehouse-part-stock",
// "warehouse-target-<part>-<point>" with "warehouse-part-source" (a move),
// "warehouse-part-quantity", "warehouse-part-quantity-error" (the
// quantity's refusal), "warehouse-part-available" (a move),
// "warehouse-part-reason", "warehouse-part-comment", "warehouse-part-error",
// "warehouse-part-cancel", "warehouse-part-submit".
class PartTransferDialog : public QDialog {
    Q_OBJECT
public:
    PartTransferDialog(PartTransferDialogKind kind, std::vector<PartStockRecord> candidates,
                       std::vector<RentalPoint> points, std::optional<PartStockRecord> initialPart,
                       QWidget* parent = nullptr);

    const PartTransferDialogState& state() const { return state_; }
    const std::optional<PartTransferDialogResult>& result() const { return result_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refreshMatches();
    void refreshPart();
    void chooseMatch(int row);
    void submit();

    // The search index points into it: it lives as long as the state.
    std::vector<PartStockRecord> candidates_;
    PartTransferDialogState state_;
    std::vector<const PartStockRecord*> matches_;
    std::optional<PartTransferDialogResult> result_;
    QLineEdit* picker_ = nullptr;
    QListWidget* matchList_ = nullptr;
    QLabel* stock_ = nullptr;
    QWidget* targetBlock_ = nullptr;
    QVBoxLayout* targetColumn_ = nullptr;
    SelectField* target_ = nullptr;
    QLabel* source_ = nullptr;
    QLineEdit* quantity_ = nullptr;
    QLabel* quantityError_ = nullptr;
    QLabel* available_ = nullptr;
    QLineEdit* reason_ = nullptr;
    QPlainTextEdit* comment_ = nullptr;
    QLabel* error_ = nullptr;
};

// Shows the dialog over the window of `parent` (a tap outside does not close
// it); the result, or none when cancelled or without a parent.
QCoro::Task<std::optional<PartTransferDialogResult>> showPartTransferDialog(QPointer<QWidget> parent,
                                                                            PartTransferDialogKind kind,
                                                                            std::vector<PartStockRecord> candidates,
                                                                            std::vector<RentalPoint> points,
                                                                            std::optional<PartStockRecord> initialPart);

}  // namespace nurv
