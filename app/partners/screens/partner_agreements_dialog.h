#pragma once
// "Договоры · <partner>": the partner's agreements from the server (the
// saved signed copies while it cannot be reached), the signed copy of one
// in its view, and, in the staff view, the editor of a new version.

#include "partners/states/partner_agreements_state.h"
#include "rentals/screens/partner_agreements/partner_agreement_actions.h"
#include "ui/callbacks/screen_handlers.h"
#include "ui/dialogs/branded_dialog.h"

#include <QCoroTask>
#include <QPointer>

#include <memory>
#include <optional>

class QLabel;
class QProgressBar;
class QPushButton;
class QVBoxLayout;
class QWidget;

namespace nurv {

// Keys: "partner-agreements-dialog", "agreements-progress",
// "agreements-error", "agreements-empty", "agreements-rows",
// "agreement-row-<version>" (signed rows are buttons), "agreements-more",
// "agreements-refresh", "agreements-prepare" (staff view), "agreements-close".
class PartnerAgreementsDialog final : public BrandedDialog, public PartnerAgreementsScreen {
    Q_OBJECT
public:
    PartnerAgreementsDialog(const PartnerRentalsApiClient* client, PartnerProfile partner, bool staffView,
                            QWidget* parent = nullptr);
    ~PartnerAgreementsDialog() override;

    const std::shared_ptr<PartnerAgreementsState>& state() const { return state_; }
    // The save steps the opened agreement views use (tests pick the file).
    void setSaveHooks(ContractSaveHooks hooks) { saveHooks_ = std::move(hooks); }
    void refresh();
    // The first page, or the next one with `append`.
    QCoro::Task<void> loadPage(bool append);

    bool mounted() const override;
    Json partner() const override;
    bool offline() const override;
    void setBusy(bool busy) override;
    void setError(std::string text) override;
    QCoro::Task<void> openAgreementEditorDialog(std::string partnerId, std::string partnerName) override;
    QCoro::Task<void> loadPartnerAgreements() override;
    QCoro::Task<PartnerAgreementScreenRead> readPartnerAgreement(Json item, bool fromServer) override;
    QCoro::Task<void> showPartnerAgreementView(PartnerAgreementScreenRead result) override;

private:
    struct Widgets {
        QWidget* body = nullptr;
        QProgressBar* progress = nullptr;
        QLabel* error = nullptr;
        QLabel* empty = nullptr;
        QVBoxLayout* rows = nullptr;
        QPushButton* more = nullptr;
        QPushButton* refresh = nullptr;
        QPushButton* prepare = nullptr;
        QPushButton* close = nullptr;
    };
    PartnerAgreementsDialog(const PartnerRentalsApiClient* client, PartnerProfile partner, bool staffView,
                            Widgets widgets, QWidget* parent);
    static Widgets makeWidgets(bool staffView);
    void rebuildRows();

    PartnerProfile partner_;
    std::shared_ptr<PartnerAgreementsState> state_;
    Widgets w_;
    std::optional<ContractSaveHooks> saveHooks_;
};

}  // namespace nurv
