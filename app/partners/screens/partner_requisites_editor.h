#pragma once
// "Реквизиты · <partner>": the partner's contacts, the administrator's
// comment and the bank requisites, checked per field and saved against the
// record's revision; a save without a confirmed outcome locks the fields
// and the main button only resends it. Read-only in the partner's own view.

#include "partners/states/partner_record_forms.h"
#include "ui/dialogs/branded_dialog.h"

#include <QCoroTask>
#include <QPointer>

#include <map>
#include <memory>
#include <string>
#include <vector>

class QLabel;
class QProgressBar;
class QPushButton;
class QWidget;

namespace nurv {

// Keys: "partner-requisites-editor", "requisites-progress",
// "requisites-connected", "requisites-note", "requisites-form",
// "requisites-field-<key>", "requisites-error-<key>", "requisites-message",
// "requisites-history", "requisites-close-rejected", "requisites-close",
// "requisites-save".
class PartnerRequisitesEditor final : public BrandedDialog {
    Q_OBJECT
public:
    explicit PartnerRequisitesEditor(std::shared_ptr<PartnerRequisitesDialog> dialog, QWidget* parent = nullptr);
    ~PartnerRequisitesEditor() override;

    const std::shared_ptr<PartnerRequisitesDialog>& form() const { return form_; }
    void refresh();
    void readFields();
    void showFieldErrors(bool shown) { fieldErrorsShown_ = shown; }
    void reject() override;

private:
    struct Widgets {
        QWidget* body = nullptr;
        QProgressBar* progress = nullptr;
        QWidget* formBox = nullptr;
        std::map<std::string, QWidget*> inputs;
        std::map<std::string, QLabel*> errors;
        QLabel* message = nullptr;
        QPushButton* history = nullptr;
        QPushButton* closeRejected = nullptr;
        QPushButton* close = nullptr;
        QPushButton* save = nullptr;
        std::vector<QWidget*> actions;
    };
    PartnerRequisitesEditor(std::shared_ptr<PartnerRequisitesDialog> dialog, Widgets widgets, QWidget* parent);
    static Widgets makeWidgets(const PartnerRequisitesDialog& form);

    std::shared_ptr<PartnerRequisitesDialog> form_;
    Widgets w_;
    bool fieldErrorsShown_ = false;
    bool refreshing_ = false;
};

// The main button: the field check, then savePartnerRequisites.
QCoro::Task<void> runPartnerRequisitesSave(QPointer<PartnerRequisitesEditor> editor);

}  // namespace nurv
