#pragma once
// Server answers of partner agreements for the tests: the template, the
// answer to a preparation (document, digest, signing address, PIN) and the
// signed agreement with its receipt, each built from what was sent.

#include "core/crypto/digests.h"
#include "core/json/canonical_json.h"
#include "partners/states/partner_agreement_editor.h"

#include <string>

#include "partner_fixture.h"

namespace nurv::testing {

inline constexpr const char* kAccountSite = "https://account.example";
inline constexpr const char* kPreparedContractId = "5a1c2e3f-4b5d-4e6f-8a7b-9c0d1e2f3a4b";
// A full agreement text of more than 100 characters.
inline const std::string kSignedAgreementText =
    "Договор о партнёрском прокате велосипедов. Оператор передаёт в прокат велосипеды партнёра, партнёр получает "
    "долю оплаченного проката.";

inline std::string agreementTemplateText() {
    return "ДОГОВОР О ПАРТНЁРСКОМ ПРОКАТЕ\n{{operator_legal_name}}, ИНН {{operator_tax_id}}, {{operator_address}}, "
           "в лице {{operator_signatory}} ({{operator_authority}}), и {{partner_legal_name}} договорились.\n"
           "Доля партнёра {{partner_share_percent}}%. Возражения {{report_objection_days}} дн., выплата "
           "{{payout_business_days}} раб. дн., ремонт от {{repair_approval_threshold_rub}} ₽, "
           "уведомление "
           "{{termination_notice_days}} дн.\nОператор: {{operator_requisites}}\nПартнёр: {{partner_requisites}}\n"
           "Проверка: {{identity_check_note}}";
}

inline Json agreementDocumentOf(const std::string& text) {
    return Json{{"type", "partner_agreement.v1"},
                {"title", "Договор о партнёрском прокате, редакция 2"},
                {"partner",
                 {{"id", kPartnerId},
                  {"name", "ИП Кузнецов"},
                  {"phone", "+7 900 000-00-00"},
                  {"share_bps", 2550},
                  {"requisites",
                   {{"recipient", "ИП Кузнецов А. В."},
                    {"bank_name", "Т-Банк"},
                    {"account", "40802810900000000001"},
                    {"bic", "044525974"},
                    {"tax_id", "771234567890"}}}}},
                {"bikes", Json::array({Json{{"name", "Stels Navigator"}, {"inventory_number", "12"}},
                                       Json{{"name", "Forward Sporting"}}})},
                {"text", text}};
}

inline std::string agreementDigestOf(const Json& document) {
    return sha256HexOfText(canonicalJsonText(document, CanonicalJsonRules::sortedKeys));
}

// The answer to a preparation of `text`.
inline Json preparedAgreementAnswer(const std::string& text, const std::string& pin = "482913",
                                    const std::string& site = kAccountSite) {
    const Json document = agreementDocumentOf(text);
    return Json{{"contract_type", "partner_agreement.v1"},
                {"contract_id", kPreparedContractId},
                {"partner_id", kPartnerId},
                {"version", 2},
                {"state", "awaiting_signature"},
                {"document", document},
                {"document_sha256", agreementDigestOf(document)},
                {"signing_url", site + std::string("/account/partner-agreement#token=tok-7f3a")},
                {"pin", pin},
                {"issued_at", "2026-12-29T10:00:00Z"},
                {"expires_at", "2026-12-30T10:00:00Z"}};
}

// The signed agreement of a prepared answer, as GET /api/partner-agreements/<id> gives it.
inline Json signedAgreementAnswer(const Json& prepared, const std::string& issuedAt = "2026-12-29T10:00:00Z") {
    Json answer = prepared;
    answer.erase("signing_url");
    answer.erase("pin");
    answer["state"] = "signed";
    answer["issued_at"] = issuedAt;
    answer["server_note"] = "dropped from the copy";
    answer["receipt"] = Json{{"id", "aaaaaaaa-bbbb-4ccc-8ddd-000000000001"},
                             {"operation_id", "aaaaaaaa-bbbb-4ccc-8ddd-0000000000ff"},
                             {"contract_id", prepared.at("contract_id")},
                             {"partner_id", kPartnerId},
                             {"version", prepared.at("version")},
                             {"document_sha256", prepared.at("document_sha256")},
                             {"accepted_at", "2026-12-29T10:15:00Z"},
                             {"method", "qr_pin_explicit_confirmation"}};
    return answer;
}

// The partner of the editor: share 25.50 %, requisites filled.
inline PartnerProfile agreementPartner() {
    PartnerProfile partner;
    partner.id = kPartnerId;
    partner.name = "ИП Кузнецов";
    partner.share_bps = 2550;
    partner.revision = 4;
    partner.is_active = true;
    partner.requisites = Json{{"recipient", "ИП Кузнецов А. В."},
                              {"tax_id", "771234567890"},
                              {"address", nullptr},
                              {"bank_name", "Т-Банк"},
                              {"bic", "044525974"},
                              {"account", "40802810900000000001"}};
    return partner;
}

// The eleven fields as an operator fills them.
inline std::vector<std::pair<std::string, std::string>> filledAgreementFields() {
    return {{"operator_legal_name", "ООО «Велопрокат»"},
            {"operator_tax_id", "7701234567"},
            {"operator_address", "Москва, ул. Лесная, 5"},
            {"operator_signatory", "Иванов И. И."},
            {"operator_authority", "Устав"},
            {"operator_requisites", "р/с 40702810900000000002"},
            {"report_objection_days", "5"},
            {"payout_business_days", "10"},
            {"repair_approval_threshold_rub", "3000,50"},
            {"termination_notice_days", "30"},
            {"identity_check_note", "Паспорт проверен лично"}};
}

}  // namespace nurv::testing
