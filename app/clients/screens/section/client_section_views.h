#pragma once
// The dialogs of the clients section: the acquisition source chooser, the
// new client form of other forms, the client card (editor, card view,
// history), the debt dialog and the passport erase question.

#include "cache/records/client_record.h"
#include "cache/records/inventory_item_record.h"
#include "clients/creation/new_client_form_data.h"
#include "clients/flow/passport_capture.h"
#include "clients/referral/referral_sources.h"
#include "core/errors/state_refusal_text.h"
#include "ui/dialogs/action_dialog.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace nurv {

class ShellClientCards;

// --- acquisition source chooser ---
using ReferralListEditor = std::function<QCoro::Task<std::optional<ReferralSourceOptions>>()>;
// "Откуда о нас узнали?"; the chosen or typed text, none when cancelled.
QCoro::Task<std::optional<std::string>> openReferralSourceDialog(QPointer<QWidget> context,
                                                                 ReferralSourceOptions options, bool editable,
                                                                 ReferralListEditor edit);

// --- new client form ---
struct NewClientFormInputs {
    std::vector<ClientRecord> knownClients;
    std::string referralSource;
    bool promotionsEnabled = false;
    bool passportScanRequired = false;
    // The passport picture's devices; none leaves its buttons without
    // effect. They must outlive the form and a scan it started.
    PassportImagePicker* picker = nullptr;
    PassportScanner* scanner = nullptr;
    // The failure's own text where the form's notice tells a sentence.
    FailureLogLine log;
};
struct NewClientFormTexts {
    std::string lastName;
    std::string firstName;
    std::string middleName;
    std::string phone;
    std::string promoCode;
    bool clubCard = false;
    std::optional<std::string> photoPath;
    bool scanPending = false;
};
// The form's data and the scan still running when it was saved (only
// without a picture).
struct NewClientFormResult {
    NewClientFormData form;
    std::optional<PendingPassportScan> pendingScan;
};
// "Единый формат: +7XXXXXXXXXX" when the text is already in it, else
// "Будет сохранен как " and the normal form.
std::string newClientPhoneHint(const std::string& phoneText);
// The first failing check's notice; none when the form may close.
std::optional<std::string> checkNewClientForm(const NewClientFormTexts& texts, const NewClientFormInputs& inputs);
NewClientFormData newClientFormDataOf(const NewClientFormTexts& texts, const NewClientFormInputs& inputs);
QCoro::Task<std::optional<NewClientFormResult>> runNewClientForm(QPointer<QWidget> context, NewClientFormInputs inputs);

// --- client card ---
QWidget* buildClientCard(ShellClientCards& cards, DialogRebuild rebuild);

// --- debt dialog ---
struct ClientDebtDialogAnswer {
    std::string amountText;
    std::string reasonText;
    std::optional<InventoryItemRecord> inventory;
};
QCoro::Task<std::optional<ClientDebtDialogAnswer>> buildClientDebtDialog(QPointer<QWidget> context, ClientRecord client,
                                                                         std::vector<InventoryItemRecord> choices);

// --- passport erase question ---
// The question's text for the client.
std::string passportClearQuestionText(const ClientRecord& client);
QCoro::Task<bool> askPassportClearing(QPointer<QWidget> context, ClientRecord client);

}  // namespace nurv
