#pragma once
// "Аннулировать прокат": the server's preview of the correction, the reason,
// the internal comment, the check box and the typed word; it sends the one
// prepared request (again on a retry) and closes with the server's receipt.
// A tap outside does not close it.

#include "rentals/changes/annulment/rental_annulment.h"
#include "ui/dialogs/branded_dialog.h"

#include <QCoroTask>
#include <QPointer>

#include <functional>
#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;

namespace nurv {

// Sends the request; the server's receipt.
using RentalAnnulmentExecute = std::function<QCoro::Task<Json>(Json request)>;

class RentalAnnulmentDialog : public BrandedDialog {
    Q_OBJECT
public:
    RentalAnnulmentDialog(const QString& label, Json preview, RentalAnnulmentExecute execute,
                          QWidget* parent = nullptr);
    const std::optional<Json>& receipt() const { return receipt_; }
    const RentalAnnulmentDialogState& state() const { return state_; }
    struct Parts;

private:
    RentalAnnulmentDialog(Parts parts, Json preview, RentalAnnulmentExecute execute, QWidget* parent);
    void follow();
    QCoro::Task<void> submit();

    Json preview_;
    RentalAnnulmentExecute execute_;
    RentalAnnulmentDialogState state_;
    std::optional<Json> receipt_;
    QComboBox* reason_ = nullptr;
    QPlainTextEdit* comment_ = nullptr;
    QCheckBox* confirmed_ = nullptr;
    QLineEdit* word_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QLabel* error_ = nullptr;
    QPushButton* close_ = nullptr;
    QPushButton* submit_ = nullptr;
};

// The receipt, or none when closed or without a context.
QCoro::Task<std::optional<Json>> showRentalAnnulmentDialog(QPointer<QWidget> context, QString label, Json preview,
                                                           RentalAnnulmentExecute execute);

}  // namespace nurv
