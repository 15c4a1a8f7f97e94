#pragma once
// "Новый партнёр" / "Условия партнёра": the partner's name, the share of
// the paid rent as a percentage with up to two decimals and, for an existing
// partner, the active switch. The form only collects and checks the values;
// the save it is given talks to the server.

#include "partners/states/partner_record_forms.h"
#include "ui/dialogs/branded_dialog.h"

#include <QCoroTask>
#include <QPointer>

#include <memory>

class QCheckBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QWidget;

namespace nurv {

// Keys: "new-partner-form", "partner-form-name", "partner-form-name-error",
// "partner-form-share", "partner-form-share-hint", "partner-form-share-error",
// "partner-form-note", "partner-form-active", "partner-form-error",
// "partner-form-progress", "partner-form-cancel", "partner-form-save".
class NewPartnerForm final : public BrandedDialog {
    Q_OBJECT
public:
    NewPartnerForm(std::shared_ptr<PartnerFormState> form, bool newPartner, QWidget* parent = nullptr);
    ~NewPartnerForm() override;

    const std::shared_ptr<PartnerFormState>& form() const { return form_; }
    void refresh();
    void readFields();
    void showFieldErrors(bool shown) { fieldErrorsShown_ = shown; }
    void reject() override;

private:
    struct Widgets {
        QWidget* body = nullptr;
        QLineEdit* name = nullptr;
        QLabel* nameError = nullptr;
        QLineEdit* share = nullptr;
        QLabel* shareError = nullptr;
        QCheckBox* active = nullptr;
        QLabel* error = nullptr;
        QProgressBar* progress = nullptr;
        QPushButton* cancel = nullptr;
        QPushButton* save = nullptr;
    };
    NewPartnerForm(std::shared_ptr<PartnerFormState> form, bool newPartner, Widgets widgets, QWidget* parent);
    static Widgets makeWidgets(const PartnerFormState& form, bool newPartner);

    std::shared_ptr<PartnerFormState> form_;
    Widgets w_;
    bool fieldErrorsShown_ = false;
};

// "Сохранить": the field check, then submitPartnerForm.
QCoro::Task<void> runNewPartnerFormSave(QPointer<NewPartnerForm> dialog);

}  // namespace nurv
