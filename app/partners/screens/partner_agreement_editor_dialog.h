#pragma once
// "Партнёрский договор · подготовка и подпись": the operator's fields over
// the server's template, the full text with the identity check, then the QR
// code and PIN of the signing address, and the signature check. A stored
// preparation request locks the text and the main button only resends it.

#include "partners/states/partner_agreement_editor.h"
#include "ui/dialogs/branded_dialog.h"

#include <QCoroTask>
#include <QPointer>

#include <map>
#include <memory>
#include <string>

class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QWidget;

namespace nurv {

// Keys: "partner-agreement-editor", "agreement-progress", "agreement-intro",
// "agreement-fields", "agreement-field-<key>", "agreement-field-error-<key>",
// "agreement-full-text", "agreement-identity", "agreement-prepared",
// "agreement-signing-note", "agreement-qr", "agreement-pin",
// "agreement-expiry", "agreement-document-text", "agreement-status",
// "agreement-close-rejected", "agreement-close", "agreement-main".
class PartnerAgreementEditorDialog final : public BrandedDialog {
    Q_OBJECT
public:
    explicit PartnerAgreementEditorDialog(std::shared_ptr<PartnerAgreementEditorState> state,
                                          QWidget* parent = nullptr);
    ~PartnerAgreementEditorDialog() override;

    const std::shared_ptr<PartnerAgreementEditorState>& state() const { return state_; }
    void refresh();
    // Copies the typed fields, the full text and the tick into the state.
    void readFields();
    void reject() override;

private:
    struct Widgets {
        QWidget* body = nullptr;
        QProgressBar* progress = nullptr;
        QLabel* intro = nullptr;
        QWidget* fields = nullptr;
        std::map<std::string, QWidget*> inputs;
        std::map<std::string, QLabel*> errors;
        QLabel* fullTextCaption = nullptr;
        QPlainTextEdit* fullText = nullptr;
        QCheckBox* identity = nullptr;
        QWidget* prepared = nullptr;
        QLabel* signingNote = nullptr;
        QLabel* qr = nullptr;
        QLabel* pin = nullptr;
        QLabel* expiry = nullptr;
        QLabel* documentText = nullptr;
        QLabel* status = nullptr;
        QPushButton* closeRejected = nullptr;
        QPushButton* close = nullptr;
        QPushButton* main = nullptr;
    };
    PartnerAgreementEditorDialog(std::shared_ptr<PartnerAgreementEditorState> state, Widgets widgets, QWidget* parent);
    static Widgets makeWidgets(const PartnerAgreementEditorState& state);
    friend QCoro::Task<void> runPartnerAgreementEditorAction(QPointer<PartnerAgreementEditorDialog> dialog);

    std::shared_ptr<PartnerAgreementEditorState> state_;
    Widgets w_;
    std::string shownQr_;
};

// The main button's step for the dialog's state: the signature check, the
// preparation or the preview.
QCoro::Task<void> runPartnerAgreementEditorAction(QPointer<PartnerAgreementEditorDialog> dialog);

// The editor over the partner, loading its draft at once; completes when it
// closes (by its own buttons only).
QCoro::Task<void> showPartnerAgreementEditor(QPointer<QWidget> parent,
                                             std::shared_ptr<PartnerAgreementEditorState> state);

}  // namespace nurv
