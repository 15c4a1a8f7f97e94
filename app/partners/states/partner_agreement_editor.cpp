/*
 * Fills a partner agreement template from form fields, has the server prepare the text for signing
 * and follows its signature. The usual order is loadAgreementDraft, previewPartnerAgreement,
 * prepareAgreementForSigning and checkAgreementSignature, all working on one shared
 * PartnerAgreementEditorState. A request stored by an earlier attempt replaces the first steps:
 * its text becomes the draft and its body is sent again unchanged. Failures in these steps become
 * a message on the state, and after each wait the mounted flag, and for server results also the
 * login scope, decides what may still be written.
 */
#include "partners/states/partner_agreement_editor.h"

#include "core/base/errors.h"
#include "core/base/text.h"
#include "core/crypto/digests.h"
#include "core/crypto/identifiers.h"
#include "core/json/lenient_values.h"
#include "core/text/typed_decimal.h"
#include "partners/client/partner_rentals_api_client.h"
#include "partners/model/partner_text_formats.h"
#include "partners/stores/partner_agreement_copies.h"
#include "rentals/operations/contracts/rental_contract_intent.h"

#include <regex>

#ifndef NURV_ACCOUNT_SITE_ADDRESS
#define NURV_ACCOUNT_SITE_ADDRESS ""
#endif

namespace nurv {

namespace {

// acceptPreparedAgreement refuses an answer of any other contract type.
constexpr const char* kPreparedAgreementType = "partner_agreement.v1";

bool editorShown(const PartnerAgreementEditorState& state) { return state.mounted; }

// Stricter than editorShown: the account can change while a request runs, and an answer obtained
// for the former one must not enter this state.
bool editorSameAccount(const PartnerAgreementEditorState& state) {
    return state.mounted && state.client->partnerAccountKey() == state.loginScope;
}

// A non-object, a missing key and a value that is no text all give an empty text, so callers can
// compare the result without type checks of their own.
std::string agreementMember(const Json& object, const char* key) {
    const Json value = object.is_object() ? object.value(key, Json()) : Json();
    return value.is_string() ? value.get<std::string>() : std::string();
}

// Every requisite with a value, in the requisites' order: "Банк: Т-Банк; …".
std::string partnerRequisitesLine(const Json& requisites) {
    std::string line;
    for (const auto& [key, value] : requisites.items()) {
        // Skipped before the separator is added, so gaps leave no stray "; ": a null recipient
        // followed by a bank and a BIC gives "Банк: …; БИК: …".
        if (value.is_null()) continue;
        const std::string text = jsonTextForm(value);
        if (text.empty()) continue;
        line += (line.empty() ? "" : "; ") + partnerRequisiteShortLabel(key) + ": " + text;
    }
    return line;
}

// The search continues behind the inserted text, so a value that contains its own placeholder is
// not expanded again and the loop ends.
void fillPlaceholder(std::string& text, const std::string& from, const std::string& to) {
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

// Each call takes a new operation id, so a repeated attempt must reuse the stored body instead of
// calling this again. identity_checked can be constant because prepareAgreementForSigning returns
// before this point unless the identity was confirmed.
Json preparationBody(const PartnerAgreementEditorState& state) {
    return Json{{"operation_id", state.newId ? state.newId() : newRequestUuid()},
                {"partner_id", state.partner.id},
                {"expected_partner_revision", state.partner.revision},
                {"text", trimText(state.agreementText)},
                {"operator_name", trimText(state.field("operator_legal_name"))},
                {"operator_tax_id", trimText(state.field("operator_tax_id"))},
                {"operator_address", trimText(state.field("operator_address"))},
                {"operator_signatory", trimText(state.field("operator_signatory"))},
                {"operator_authority", trimText(state.field("operator_authority"))},
                {"identity_checked", true},
                {"identity_check_note", trimText(state.field("identity_check_note"))}};
}

// The signature check's answer as the copy store's fetch: no second request.
QCoro::Task<Json> answerAsFetched(Json answer) { co_return answer; }

}  // namespace

// The keys serve three purposes: form fields, the "{{key}}" placeholders of the template, and the
// choice of rule in validateAgreementField, where the ending "_days" selects the day check.
// Renaming one affects all three.
const std::vector<AgreementTemplateField>& agreementTemplateFields() {
    static const std::vector<AgreementTemplateField> fields{
        {"operator_legal_name", "Полное наименование оператора"},
        {"operator_tax_id", "ИНН оператора"},
        {"operator_address", "Адрес оператора"},
        {"operator_signatory", "Представитель оператора"},
        {"operator_authority", "Основание полномочий"},
        {"operator_requisites", "Остальные реквизиты оператора"},
        {"report_objection_days", "Срок возражений по отчёту, дней"},
        {"payout_business_days", "Срок обработки выплаты, рабочих дней"},
        {"repair_approval_threshold_rub", "Порог согласования ремонта, ₽"},
        {"termination_notice_days", "Срок уведомления о прекращении, дней"},
        {"identity_check_note", "Как проверены личность и полномочия партнёра"}};
    return fields;
}

const std::vector<std::pair<std::string, std::string>>& partnerRequisiteShortLabels() {
    static const std::vector<std::pair<std::string, std::string>> labels{{"recipient", "Получатель"},
                                                                         {"tax_id", "ИНН"},
                                                                         {"address", "Адрес"},
                                                                         {"bank_name", "Банк"},
                                                                         {"bic", "БИК"},
                                                                         {"account", "Счёт"},
                                                                         {"correspondent_account", "Корр. счёт"}};
    return labels;
}

// An unknown key serves as its own label, so an unfamiliar requisite still appears in the
// agreement.
std::string partnerRequisiteShortLabel(const std::string& key) {
    for (const auto& [known, label] : partnerRequisiteShortLabels())
        if (known == key) return label;
    return key;
}

// Returns the message to show, or nullopt for a valid text. The value is trimmed first, as
// previewPartnerAgreement does before inserting it, so the text checked is the text used.
std::optional<std::string> validateAgreementField(const std::string& key, const std::string& text) {
    const std::string value = trimText(text);
    if (value.empty()) return "Заполни поле";
    static const std::regex taxId("^(\\d{10}|\\d{12})$");
    // Accepts 1 to 9999 without leading zeros: "30" passes, "0", "030" and "10000" do not.
    static const std::regex days("^[1-9]\\d{0,3}$");
    if (key == "operator_tax_id" && !std::regex_match(value, taxId)) return "ИНН содержит 10 или 12 цифр";
    // The size test keeps the subtraction from wrapping around on short keys. For
    // "payout_business_days", 20 characters long, the comparison starts at 15 and finds "_days".
    if (key.size() > 5 && key.compare(key.size() - 5, 5, "_days") == 0 && !std::regex_match(value, days))
        return "Укажи положительное число дней";
    // An amount the reader cannot read is told in its words, not as one below 0.
    if (key == "repair_approval_threshold_rub")
        if (std::optional<std::string> refusal = typedPositiveMoneyRefusal(value, "Укажи сумму больше нуля"))
            return refusal;
    // Counts code points, not bytes: "ИНН" is 6 bytes in UTF-8 but only 3 characters, and is
    // refused.
    if (key == "identity_check_note" && codePointCount(value) < 5) return "Опиши способ проверки";
    return std::nullopt;
}

std::string partnerAccountSiteAddress() { return NURV_ACCOUNT_SITE_ADDRESS; }

// An unknown key gives a reference to a static empty text, so the result is valid either way.
// Otherwise it refers into fields and shows later edits.
const std::string& PartnerAgreementEditorState::field(const std::string& key) const {
    static const std::string empty;
    for (const auto& [name, text] : fields)
        if (name == key) return text;
    return empty;
}

// Changes existing entries only; a key that makePartnerAgreementEditorState did not create is
// ignored.
void PartnerAgreementEditorState::setField(const std::string& key, std::string text) {
    for (auto& [name, value] : fields)
        if (name == key) value = std::move(text);
}

// Answers from the last preview; editing a field does not clear its error until
// previewPartnerAgreement runs again.
std::optional<std::string> PartnerAgreementEditorState::fieldError(const std::string& key) const {
    for (const auto& [name, message] : fieldErrors)
        if (name == key) return message;
    return std::nullopt;
}

// The state member reaches preparedAgreement from the server's answers, including the one merged
// in by checkAgreementSignature.
bool PartnerAgreementEditorState::signedByServer() const {
    return preparedAgreement && agreementMember(*preparedAgreement, "state") == "signed";
}

std::shared_ptr<PartnerAgreementEditorState> makePartnerAgreementEditorState(const PartnerRentalsApiClient* client,
                                                                             PartnerProfile partner) {
    auto state = std::make_shared<PartnerAgreementEditorState>();
    state->client = client;
    // Must precede the next line, which moves the partner and its id away.
    state->store = std::make_shared<PartnerOperationStore>(*client, partner.id);
    state->partner = std::move(partner);
    // The account the editor was opened under; editorSameAccount compares later answers against
    // it.
    state->loginScope = client->partnerAccountKey();
    for (const AgreementTemplateField& field : agreementTemplateFields()) state->fields.emplace_back(field.key, "");
    return state;
}

QCoro::Task<void> loadAgreementDraft(std::shared_ptr<PartnerAgreementEditorState> state) {
    try {
        // The stored request is looked up before the template is fetched, because resuming it
        // needs no template.
        state->storedRequest = state->store->readPendingPartnerOperation(kPartnerAgreementOperation);
        if (!state->storedRequest) {
            const Json answer = co_await state->client->send("GET", "/api/partner-agreements/template", std::nullopt);
            const Json text = answer.is_object() ? answer.value("text", Json()) : Json();
            if (!text.is_string()) throw FormatError("Некорректный ответ сервера");
            if (editorShown(*state)) state->templateText = text.get<std::string>();
        } else {
            // The page resumes exactly the stored request.
            state->agreementText = agreementMember(*state->storedRequest, "text");
            state->draftFilled = true;
            // A body is built only after the operator confirmed the identity, so a resumed one
            // carries that confirmation.
            state->identityConfirmed = true;
        }
    } catch (...) {
        if (editorShown(*state)) state->message = "Не удалось загрузить проект договора.";
    }
    if (editorShown(*state)) state->busy = false;
}

void previewPartnerAgreement(PartnerAgreementEditorState& state) {
    state.fieldErrors.clear();
    // Goes through all the fields instead of stopping at the first error, so the form can mark
    // every one at once.
    for (const auto& [key, text] : state.fields)
        if (const std::optional<std::string> error = validateAgreementField(key, text))
            state.fieldErrors.emplace_back(key, *error);
    if (!state.fieldErrors.empty()) return;
    const std::optional<Json>& requisites = state.partner.requisites;
    if (!requisites || !requisites->is_object()) {
        state.message = "Сначала заполни реквизиты партнёра.";
        return;
    }
    std::vector<std::pair<std::string, std::string>> values;
    for (const auto& [key, text] : state.fields) values.emplace_back(key, trimText(text));
    // These three values come from the partner's record, not from the form, and have no entry in
    // fields.
    values.emplace_back("partner_legal_name", agreementMember(*requisites, "recipient"));
    values.emplace_back("partner_share_percent", documentSharePercent(state.partner.share_bps));
    values.emplace_back("partner_requisites", partnerRequisitesLine(*requisites));
    std::string text = state.templateText;
    for (const auto& [key, value] : values) fillPlaceholder(text, "{{" + key + "}}", value);
    // Catches placeholders that no value matched. The filled text is still local here, so the
    // earlier agreementText stays untouched on this return.
    if (text.find("{{") != std::string::npos) {
        state.message = "В проекте остались незаполненные поля.";
        return;
    }
    state.agreementText = std::move(text);
    state.draftFilled = true;
    state.message.clear();
}

// Decides whether a server answer really is the preparation of this request; one mismatch refuses
// the whole answer. Members are compared as Json, so a missing one is null and fails against a
// text.
bool acceptPreparedAgreement(const PartnerAgreementEditorState& state, const Json& answer, const Json& body) {
    if (!answer.is_object() || state.accountSiteAddress.empty()) return false;
    const Json document = answer.value("document", Json());
    if (answer.value("partner_id", Json()) != Json(state.partner.id) ||
        answer.value("contract_type", Json()) != Json(kPreparedAgreementType) || !document.is_object())
        return false;
    const Json digest = answer.value("document_sha256", Json());
    // The hash is taken over the document with its keys sorted, so the order in which the answer
    // lists them does not matter, while a changed value does.
    if (!digest.is_string() || sha256HexOfText(encodeJsonWithSortedKeys(document)) != digest.get<std::string>())
        return false;
    const Json text = document.value("text", Json());
    // The text to be signed must equal the text sent, character for character.
    if (!text.is_string() || text != body.value("text", Json())) return false;
    const std::string signingPage = state.accountSiteAddress + kPartnerAgreementSigningPath;
    // rfind from position 0 tests for a prefix: the link must begin with the signing page of the
    // configured account site.
    if (agreementMember(answer, "signing_url").rfind(signingPage, 0) != 0) return false;
    // The PIN must be a text of six digits; as a number, "004512" would lose its leading zeros.
    static const std::regex pin("^\\d{6}$");
    const Json pinValue = answer.value("pin", Json());
    return pinValue.is_string() && std::regex_match(pinValue.get<std::string>(), pin);
}

QCoro::Task<void> prepareAgreementForSigning(std::shared_ptr<PartnerAgreementEditorState> state) {
    const std::string text = trimText(state->agreementText);
    // Checked here as well because a resumed draft never passed through previewPartnerAgreement.
    // The length is in characters: 99 are refused, 100 are enough.
    if (!state->identityConfirmed || codePointCount(text) < 100 || text.find("{{") != std::string::npos) {
        state->message = "Проверь полный текст и подтверди проверку личности.";
        co_return;
    }
    // A repeated attempt sends the same body with the same operation id, not one rebuilt from the
    // current fields.
    const Json body = state->storedRequest ? *state->storedRequest : preparationBody(*state);
    state->busy = true;
    // Kept before the wait, so that after a failure the next attempt finds this body; it is
    // cleared only once an accepted answer has arrived.
    state->storedRequest = body;
    state->message.clear();
    try {
        // The acceptance callback owns a share of the state, which therefore exists whenever the
        // store calls it.
        const std::shared_ptr<PartnerAgreementEditorState> held = state;
        const PartnerOperationStore::Acceptance accept = [held, body](const Json& answer) {
            return acceptPreparedAgreement(*held, answer, body);
        };
        const std::string kind = kPartnerAgreementOperation;
        Json answer = co_await state->store->submitPartnerOperation(kind, "POST", "/api/partner-agreements/prepare",
                                                                    body, accept);
        // After a change of account the answer is dropped, and storedRequest stays as it was.
        if (editorSameAccount(*state)) {
            state->preparedAgreement = std::move(answer);
            // The server holds the preparation now: nothing is stored for it.
            state->storedRequest.reset();
        }
    } catch (...) {
        if (editorShown(*state))
            state->message =
                "Сервер не подтвердил подготовку. Повтори ту же операцию; сохранённый запрос не потеряется.";
    }
    if (editorShown(*state)) state->busy = false;
}

QCoro::Task<void> checkAgreementSignature(std::shared_ptr<PartnerAgreementEditorState> state) {
    if (!state->preparedAgreement) co_return;
    state->busy = true;
    const Json prepared = *state->preparedAgreement;
    try {
        const std::string contractId = agreementMember(prepared, "contract_id");
        const Json answer = co_await state->client->send(
            "GET", "/api/partner-agreements/" + partnerPathSegment(contractId), std::nullopt);
        // Both the contract id and the document hash must match the prepared ones; otherwise the
        // signature reported would belong to a different document.
        if (!answer.is_object() || answer.value("contract_id", Json()) != prepared.value("contract_id", Json()) ||
            answer.value("document_sha256", Json()) != prepared.value("document_sha256", Json()))
            throw FormatError("Документ изменился");
        if (agreementMember(answer, "state") == "signed") {
            // The copy store receives the answer already at hand as its fetch result, in place of
            // a request to the server.
            auto copies = makePartnerAgreementCopyStore(state->client, state->partner.id,
                                                        [answer](std::string) { return answerAsFetched(answer); });
            // Comes before the merge: if it throws, preparedAgreement keeps its earlier content
            // and the operator sees that the signature is not confirmed yet.
            co_await readPartnerAgreement(copies, readPartnerAgreementRecord(answer), true);
        }
        if (editorSameAccount(*state)) {
            Json merged = prepared;
            // The answer overrides shared keys, while members it lacks, which may include the PIN
            // and the signing link, survive from the preparation.
            for (const auto& [key, value] : answer.items()) merged[key] = value;
            state->preparedAgreement = std::move(merged);
        }
    } catch (...) {
        if (editorShown(*state)) state->message = "Подпись пока не подтверждена сервером.";
    }
    if (editorShown(*state)) state->busy = false;
}

void closeRejectedAgreementAttempt(PartnerAgreementEditorState& state) {
    try {
        // If the store throws, closed is not set and the operator is told to repeat the earlier
        // request.
        state.store->discardRejectedPartnerOperation(kPartnerAgreementOperation);
        if (editorShown(state)) state.closed = true;
    } catch (...) {
        if (editorShown(state)) state.message = "Нет подтверждённого отказа. Повтори подготовку прежней заявки.";
    }
}

}  // namespace nurv
