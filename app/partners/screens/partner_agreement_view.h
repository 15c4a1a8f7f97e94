#pragma once
// "Подписанный партнёрский договор": one verified signed agreement as it was
// fixed at signing (text, bikes, requisites, digest) and its plain-text copy
// saved to a file the user picks.

#include "partners/stores/partner_agreement_copies.h"
#include "ui/callbacks/screen_handlers.h"
#include "ui/dialogs/branded_dialog.h"

#include <QCoroTask>
#include <QPointer>

#include <memory>

class QPushButton;
class QWidget;

namespace nurv {

// Keys: "partner-agreement-view", "agreement-view-source",
// "agreement-view-version", "agreement-view-text", "agreement-view-bike-<n>",
// "agreement-view-requisites", "agreement-view-digest",
// "agreement-view-save", "agreement-view-close".
class PartnerAgreementView final : public BrandedDialog {
    Q_OBJECT
public:
    // What `saveHooks` leaves unset: the system's save-file dialog over this
    // dialog, and agreementSaveFailedDialog while it is shown.
    PartnerAgreementView(PartnerAgreementReadResult result, std::optional<ContractSaveHooks> saveHooks,
                         QWidget* parent = nullptr);

    const PartnerAgreementReadResult& result() const { return result_; }
    // "Сохранить копию".
    void saveSignedAgreementCopy();

private:
    PartnerAgreementReadResult result_;
    std::optional<ContractSaveHooks> saveHooks_;
};

// "Не удалось сохранить файл" with its one button "Понятно", over `parent`.
void agreementSaveFailedDialog(QWidget* parent);

// The view of the read result over `parent`; completes when it closes.
QCoro::Task<void> showPartnerAgreementView(QPointer<QWidget> parent, PartnerAgreementReadResult result,
                                           std::optional<ContractSaveHooks> saveHooks = std::nullopt);

}  // namespace nurv
