#pragma once
// The drawn signing dialog over one signing session: the client, the stage,
// the code's expiry or the confirmation time, the QR code and PIN the client
// uses on the phone, the passport notice, the error with its retry, the
// contract text, and the actions. It closes with the shown status only
// through "Продолжить оформление", which exists for a confirmed signature.

#include "rentals/screens/signing/rental_contract_signing_session.h"

#include <QCoroTask>
#include <QDialog>
#include <QPointer>

#include <memory>
#include <optional>
#include <string>

class QLabel;
class QProgressBar;
class QPushButton;
class QTextBrowser;
class QToolButton;
class QWidget;

namespace nurv {

class RentalContractSigningDialogView : public QDialog {
    Q_OBJECT
public:
    RentalContractSigningDialogView(RentalContractSigningDialog dialog, QWidget* parent = nullptr);
    ~RentalContractSigningDialogView() override;

    // Starts the load and the poll (called when shown).
    void start();
    RentalContractSigningSession& session() { return *session_; }
    const std::optional<RentalContractSigningModel>& confirmedStatus() const { return result_; }

    void done(int code) override;

private:
    void render();

    Clock* clock_;
    std::string clientName_;
    std::unique_ptr<RentalContractSigningSession> session_;
    std::optional<RentalContractSigningModel> result_;
    std::string shownQrUrl_;

    QLabel* stage_ = nullptr;
    QLabel* expiry_ = nullptr;
    QLabel* accepted_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QWidget* code_ = nullptr;
    QLabel* qr_ = nullptr;
    QLabel* pin_ = nullptr;
    QLabel* newCodeNeeded_ = nullptr;
    QWidget* passport_ = nullptr;
    QPushButton* refreshContract_ = nullptr;
    QWidget* errorBox_ = nullptr;
    QLabel* error_ = nullptr;
    QPushButton* retry_ = nullptr;
    QWidget* textSection_ = nullptr;
    QToolButton* textToggle_ = nullptr;
    QTextBrowser* text_ = nullptr;
    QPushButton* newCode_ = nullptr;
    QPushButton* continue_ = nullptr;
};

// Shows the dialog modally over the context's window (a tap outside does
// not close it); the confirmed status once the cashier continues, none when
// it is closed in any other way or there is no window.
QCoro::Task<std::optional<RentalContractSigningModel>> showRentalContractSigningDialog(
    QPointer<QWidget> context, RentalContractSigningDialog dialog);

}  // namespace nurv
