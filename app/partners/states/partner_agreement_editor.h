#pragma once
// The preparation of a partner agreement for signing: the server's template
// filled with the operator's eleven fields and the partner's terms, the
// preparation request kept as a pending partner operation until the server
// confirms it (then QR and PIN), the signature check that keeps the verified
// signed copy, and the closing of a refused attempt.

#include "core/base/json.h"
#include "inventory/fleet/bike_owner_assignment.h"
#include "partners/stores/partner_operation_store.h"

#include <QCoroTask>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace nurv {

class PartnerRentalsApiClient;

struct AgreementTemplateField {
    const char* key;
    const char* label;
};
// The eleven operator fields in their order, with their labels.
const std::vector<AgreementTemplateField>& agreementTemplateFields();
// "Получатель", "ИНН", …, "Корр. счёт"; the key itself for another one.
std::string partnerRequisiteShortLabel(const std::string& key);
const std::vector<std::pair<std::string, std::string>>& partnerRequisiteShortLabels();

// The message of a field's trimmed text, or none when it passes.
std::optional<std::string> validateAgreementField(const std::string& key, const std::string& text);

// The account web site's base address of this build (empty: none set, and
// then no preparation is accepted).
std::string partnerAccountSiteAddress();
inline constexpr const char* kPartnerAgreementSigningPath = "/account/partner-agreement#token=";

struct PartnerAgreementEditorState {
    const PartnerRentalsApiClient* client = nullptr;
    PartnerProfile partner;
    std::shared_ptr<PartnerOperationStore> store;
    std::string loginScope;
    std::string accountSiteAddress = partnerAccountSiteAddress();
    std::function<std::string()> newId;
    // Field key to typed text, in the fields' order.
    std::vector<std::pair<std::string, std::string>> fields;
    std::vector<std::pair<std::string, std::string>> fieldErrors;
    std::string agreementText;
    std::string templateText;
    std::string message;
    bool busy = true;
    bool identityConfirmed = false;
    bool draftFilled = false;
    std::optional<Json> storedRequest;
    std::optional<Json> preparedAgreement;
    bool mounted = true;
    // Set when a closed refused attempt closes the page.
    bool closed = false;

    const std::string& field(const std::string& key) const;
    void setField(const std::string& key, std::string text);
    std::optional<std::string> fieldError(const std::string& key) const;
    // The prepared agreement's state is "signed".
    bool signedByServer() const;
};

// The state over the partner with empty fields, busy until its load ends.
std::shared_ptr<PartnerAgreementEditorState> makePartnerAgreementEditorState(const PartnerRentalsApiClient* client,
                                                                             PartnerProfile partner);

// The stored "agreement" body resumed (its text, identity confirmed), else the
// server's template; "Не удалось загрузить проект договора." on failure.
QCoro::Task<void> loadAgreementDraft(std::shared_ptr<PartnerAgreementEditorState> state);
// The template with every "{{key}}" filled from the fields and the partner;
// field messages, "Сначала заполни реквизиты партнёра." or "В проекте
// остались незаполненные поля." stop it.
void previewPartnerAgreement(PartnerAgreementEditorState& state);
// The answer of POST /api/partner-agreements/prepare confirms `body`.
bool acceptPreparedAgreement(const PartnerAgreementEditorState& state, const Json& answer, const Json& body);
QCoro::Task<void> prepareAgreementForSigning(std::shared_ptr<PartnerAgreementEditorState> state);
QCoro::Task<void> checkAgreementSignature(std::shared_ptr<PartnerAgreementEditorState> state);
void closeRejectedAgreementAttempt(PartnerAgreementEditorState& state);

// The dialog's names of the same steps.
inline QCoro::Task<void> loadPartnerAgreementTemplate(std::shared_ptr<PartnerAgreementEditorState> state) {
    return loadAgreementDraft(std::move(state));
}
inline QCoro::Task<void> preparePartnerAgreement(std::shared_ptr<PartnerAgreementEditorState> state) {
    return prepareAgreementForSigning(std::move(state));
}
inline QCoro::Task<void> checkPartnerAgreementSignature(std::shared_ptr<PartnerAgreementEditorState> state) {
    return checkAgreementSignature(std::move(state));
}
inline bool isPreparedAgreementValid(const PartnerAgreementEditorState& state, const Json& answer, const Json& body) {
    return acceptPreparedAgreement(state, answer, body);
}

}  // namespace nurv
