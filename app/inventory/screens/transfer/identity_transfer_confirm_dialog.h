#pragma once
// The confirmation of a number and QR transfer: what the server will swap,
// the scanner warning, the server's warnings and blockers, the reason that
// goes into the audit and the typed word "ПЕРЕНЕСТИ".

#include "inventory/transfer/bike_identity_transfer_flow.h"
#include "inventory/transfer/bike_identity_transfer_preview.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace nurv {

inline constexpr int kIdentityConfirmDialogWidth = 600;

// The accent box's sentence.
std::string identityTransferStickerText(const NumberTransferPreview& preview);
// The warning box's lines after its heading: the fixed advice, then the
// minimum version and the message of the server's scanner notice.
std::vector<std::string> identityScannerWarningLines(const NumberTransferPreview& preview);

// The texts the two fields of the dialog hold; the dialog's owner releases
// them when the dialog is removed.
struct IdentityTransferFieldTexts {
    std::string reason;
    std::string confirmation;
};

// objectNames: "bike-identity-transfer-confirm" (the content),
// "bike-identity-transfer-source", "bike-identity-transfer-target",
// "bike-identity-transfer-moves" (the impact lines),
// "bike-identity-transfer-sticker", "bike-identity-transfer-scanners",
// "bike-identity-transfer-warning_<n>", "bike-identity-transfer-blockers",
// "bike-identity-transfer-reason", "bike-identity-transfer-reason-error",
// "bike-identity-transfer-confirmation", "bike-identity-transfer-cancel",
// "bike-identity-transfer-submit".
class IdentityTransferConfirmDialog : public QWidget {
    Q_OBJECT
public:
    using Finish = std::function<void(std::optional<NumberTransferConfirmation>)>;
    IdentityTransferConfirmDialog(NumberTransferPreview preview, std::shared_ptr<IdentityTransferFieldTexts> texts,
                                  Finish finish, QWidget* parent = nullptr);

private:
    void refresh();

    NumberTransferPreview preview_;
    std::shared_ptr<IdentityTransferFieldTexts> texts_;
    Finish finish_;
    QPlainTextEdit* reason_ = nullptr;
    QLabel* reasonError_ = nullptr;
    QLineEdit* confirmation_ = nullptr;
    QPushButton* submit_ = nullptr;
};

// Shows the confirmation over the window of `context` (a tap outside does
// not close it) with the two field texts it owns; nothing at once without
// a window.
QCoro::Task<std::optional<NumberTransferConfirmation>> askBikeIdentityTransferConfirmation(
    QPointer<QWidget> context, NumberTransferPreview preview);

}  // namespace nurv
