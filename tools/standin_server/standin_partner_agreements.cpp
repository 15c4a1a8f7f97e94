// The partner agreement paths of the stand-in: the agreement template, the
// preparation of a version for signing (one per operation id, refused over
// a newer partner revision, without requisites or without the identity
// check), the partner's agreements and one agreement. The stand-in has no
// account site: the signing route plays its confirmation, the PIN given at
// the preparation turning the agreement into signed with its receipt.

#include "core/crypto/digests.h"
#include "core/crypto/identifiers.h"
#include "core/crypto/secure_random.h"
#include "core/json/canonical_json.h"
#include "server_answers/partner_answers.h"
#include "standin_operation_support.h"
#include "standin_route_table.h"
#include "standin_state.h"

#include <algorithm>
#include <chrono>

#ifndef NURV_ACCOUNT_SITE_ADDRESS
// The build may set its own address. This one is the fallback, and prepare() appends the signing
// path and a random token to it, so the value must end without a slash.
#define NURV_ACCOUNT_SITE_ADDRESS "https://account.standin.local"
#endif

namespace nurv::standin {

namespace {

using serving::ServerResponse;

// The template goes out with its double-brace placeholders unfilled. The caller has to replace
// them all, because prepare() refuses a text in which "{{" is still found.
constexpr const char* kStandinAgreementTemplate =
    "ДОГОВОР О ПАРТНЁРСКОМ ПРОКАТЕ ВЕЛОСИПЕДОВ\n\n"
    "{{operator_legal_name}} (ИНН {{operator_tax_id}}, адрес: {{operator_address}}) в лице "
    "{{operator_signatory}}, действующего на основании {{operator_authority}}, и {{partner_legal_name}} "
    "заключили договор о передаче велосипедов партнёра в прокат.\n\n"
    "1. Доля партнёра составляет {{partner_share_percent}}% оплаченного проката после скидок и возвратов.\n"
    "2. Возражения по отчёту принимаются {{report_objection_days}} дн. после его получения.\n"
    "3. Выплата обрабатывается в течение {{payout_business_days}} рабочих дн.\n"
    "4. Ремонт дороже {{repair_approval_threshold_rub}} ₽ согласуется с партнёром.\n"
    "5. О прекращении договора сторона уведомляет за {{termination_notice_days}} дн.\n\n"
    "Реквизиты оператора: {{operator_requisites}}\n"
    "Реквизиты партнёра: {{partner_requisites}}\n";

ServerResponse agreementRefusal(int status, const std::string& code, const std::string& message) {
    return ServerResponse::json(status, serving::partnerRefusalAnswer(code, message));
}

std::string sixDigitPin() {
    std::string pin;
    while (pin.size() < 6) {
        unsigned char byte = 0;
        fillSecureRandom(&byte, 1);
        // A byte has 256 values, which ten does not divide, so bytes from 250 up are drawn again
        // to keep the ten digits equally likely. For example, 137 gives '7' and 252 gives nothing.
        // The PIN is built as text, so leading zeros survive.
        if (byte < 250) pin.push_back(static_cast<char>('0' + byte % 10));
    }
    return pin;
}

class PartnerAgreementRoutes {
public:
    explicit PartnerAgreementRoutes(StandinRouteContext& context) : context_(context) {}

    // The handlers hold a bare pointer to this object, so it has to live as long as the table that
    // calls them. The template path also fits the one-capture pattern registered further down, and
    // it is registered first.
    void install(StandinRouteTable& table) {
        table.add("GET", "/api/partner-agreements/template", RouteAccess::signedIn, [](const RouteCall&) {
            return ServerResponse::json(200, Json{{"text", kStandinAgreementTemplate}});
        });
        table.add("POST", "/api/partner-agreements/prepare", RouteAccess::signedIn,
                  [this](const RouteCall& c) { return prepare(c); });
        table.add("GET", "/api/partner-agreements", RouteAccess::signedInOrDevice,
                  [this](const RouteCall& c) { return list(c); });
        table.add("GET", "/api/partner-agreements/{}", RouteAccess::signedInOrDevice,
                  [this](const RouteCall& c) { return one(c.captures[0]); });
        table.add("POST", "/api/partner-agreements/{}/sign", RouteAccess::signedIn,
                  [this](const RouteCall& c) { return sign(c); });
    }

private:
    // Agreements are keyed by contract id. The section below is keyed by operation id and holds
    // the answer given to each preparation.
    Json& agreements() { return context_.state.section("partner_agreements"); }
    Json& preparations() { return context_.state.section("partner_agreement_operations"); }

    // Copies a fixed set of members, so the document, the PIN and the signing address stay out of
    // list answers. A new member of the agreement appears in lists only when its key is added
    // here.
    static Json listed(const Json& agreement) {
        Json item = Json::object();
        for (const char* key :
             {"contract_type", "contract_id", "partner_id", "version", "state", "document_sha256", "expires_at"})
            item[key] = operationMember(agreement, key);
        return item;
    }

    ServerResponse list(const RouteCall& call) {
        const std::string partnerId = standinQueryValue(call.request, "partner_id");
        std::vector<Json> items;
        for (const auto& [id, agreement] : agreements().items())
            if (operationText(agreement, "partner_id") == partnerId) items.push_back(listed(agreement));
        // Newest version first.
        std::sort(items.begin(), items.end(),
                  [](const Json& a, const Json& b) { return a.value("version", 0) > b.value("version", 0); });
        Json page = Json::array();
        for (Json& item : items) page.push_back(std::move(item));
        return ServerResponse::json(200, Json{{"items", page}, {"limit", 100}, {"offset", 0}});
    }

    ServerResponse one(const std::string& contractId) {
        const Json* agreement = findMember(agreements(), contractId);
        if (agreement == nullptr) return standinProblem(404, "Not Found", "Договор с партнёром не найден.");
        // Works on a copy, so the erasures below leave the stored PIN in place for sign() to
        // compare with. The PIN and the signing address are handed out by prepare() alone.
        Json answer = *agreement;
        answer.erase("pin");
        answer.erase("signing_url");
        return ServerResponse::json(200, answer);
    }

    // The partner's confirmation on the account site: the agreement's PIN,
    // before it expires, once.
    ServerResponse sign(const RouteCall& call) {
        // The contains() test comes first because operator[] on a mutable JSON object would insert
        // a null agreement under an unknown id. The pointer leads into the stored state, so the
        // edits below change the agreement itself.
        Json* agreement = agreements().contains(call.captures[0]) ? &agreements()[call.captures[0]] : nullptr;
        if (agreement == nullptr) return standinProblem(404, "Not Found", "Договор с партнёром не найден.");
        const Json body = standinRequestBody(call.request);
        // A signed agreement stops here, so a second confirmation cannot replace the first
        // receipt.
        if (operationText(*agreement, "state") != "awaiting_signature")
            return agreementRefusal(409, "contract_not_awaiting_signature", "Договор уже подписан или отозван.");
        const Instant now = context_.clock.now();
        const std::optional<Instant> expires = Instant::parseIso8601(operationText(*agreement, "expires_at"));
        // The comparison is strict: a confirmation at the very moment of expiry is still accepted.
        if (expires && *expires < now) return agreementRefusal(409, "contract_expired", "Срок подписания истёк.");
        if (operationText(body, "pin") != operationText(*agreement, "pin"))
            return agreementRefusal(403, "contract_pin_invalid", "Неверный код подтверждения.");
        // One moment serves both the agreement's signed_at and the receipt's accepted_at, so the
        // two agree exactly.
        const std::string at = now.toUtc().toIso8601();
        (*agreement)["state"] = "signed";
        (*agreement)["signed_at"] = at;
        (*agreement)["receipt"] = Json{{"id", generateUuidV4()},
                                       {"operation_id", generateUuidV4()},
                                       {"contract_id", operationMember(*agreement, "contract_id")},
                                       {"partner_id", operationMember(*agreement, "partner_id")},
                                       {"version", operationMember(*agreement, "version")},
                                       {"document_sha256", operationMember(*agreement, "document_sha256")},
                                       {"method", "qr_pin_explicit_confirmation"},
                                       {"accepted_at", at}};
        context_.state.save();
        return one(call.captures[0]);
    }

    ServerResponse prepare(const RouteCall& call) {
        if (!isStandinAdministrator(call)) return agreementRefusal(403, "forbidden", "Нет прав на договоры.");
        const Json body = standinRequestBody(call.request);
        const std::string operationId = operationText(body, "operation_id");
        // A repeated operation id gets the first answer back, PIN and signing address included,
        // before the partner is looked at. A retry therefore succeeds even if the partner has
        // changed since, and makes no second version.
        if (const Json* done = findMember(preparations(), operationId)) return ServerResponse::json(200, *done);
        const Json* partner = findMember(context_.state.section("partners"), operationText(body, "partner_id"));
        if (partner == nullptr) return agreementRefusal(404, "partner_not_found", "Партнёр не найден.");
        // The two revisions are compared as JSON values, so a revision sent as text does not match
        // a stored number.
        if (operationMember(body, "expected_partner_revision") != operationMember(*partner, "revision"))
            return agreementRefusal(409, "partner_revision_conflict", "Партнёра уже изменили. Обнови данные.");
        if (!operationMember(*partner, "requisites").is_object())
            return agreementRefusal(409, "partner_requisites_required", "Не заполнены реквизиты партнёра.");
        // The flag must be the JSON value true; a text or a number does not count. The note's
        // length is in bytes, and a Cyrillic letter takes two in UTF-8, so three such letters make
        // 6 and pass.
        if (operationMember(body, "identity_checked") != Json(true) ||
            operationText(body, "identity_check_note").size() < 5)
            return agreementRefusal(409, "contract_identity_required", "Не подтверждена проверка личности.");
        const std::string text = operationText(body, "text");
        if (operationId.empty() || text.size() < 100 || text.find("{{") != std::string::npos)
            return agreementRefusal(409, "contract_incomplete", "Текст договора не заполнен.");
        const std::string partnerId = operationText(*partner, "id");
        // The new version is one above the partner's highest, whatever the state of the earlier
        // agreements. With versions 1 and 3 stored it goes to 2, then to 4; with none it stays 1.
        std::int64_t version = 1;
        for (const auto& [id, agreement] : agreements().items())
            if (operationText(agreement, "partner_id") == partnerId)
                version = std::max(version, agreement.value("version", std::int64_t{0}) + 1);
        // The partner's name, phone, share and requisites are copied in as they are now, so later
        // edits of the partner leave the agreed document and its digest unchanged.
        const Json document{{"type", "partner_agreement.v1"},
                            {"title", "Договор о партнёрском прокате, редакция " + std::to_string(version)},
                            {"partner",
                             {{"id", partnerId},
                              {"name", operationMember(*partner, "name")},
                              {"phone", operationMember(*partner, "phone")},
                              {"share_bps", operationMember(*partner, "share_bps")},
                              {"requisites", operationMember(*partner, "requisites")}}},
                            {"bikes", Json::array()},
                            {"text", text}};
        const std::string contractId = generateUuidV4();
        // The digest is taken over the canonical text with sorted keys, so the order in which
        // members were written does not affect it. The agreement can be signed for 24 hours from
        // the preparation.
        const Json agreement{
            {"contract_type", "partner_agreement.v1"},
            {"contract_id", contractId},
            {"partner_id", partnerId},
            {"version", version},
            {"state", "awaiting_signature"},
            {"document", document},
            {"document_sha256", sha256HexOfText(canonicalJsonText(document, CanonicalJsonRules::sortedKeys))},
            {"signing_url",
             std::string(NURV_ACCOUNT_SITE_ADDRESS) + "/account/partner-agreement#token=" + randomHexString(32)},
            {"pin", sixDigitPin()},
            {"issued_at", context_.clock.now().toUtc().toIso8601()},
            {"expires_at", (context_.clock.now() + std::chrono::hours(24)).toUtc().toIso8601()}};
        // The agreement is stored twice: under its contract id, where sign() changes it, and under
        // the operation id, where it stays as first answered. Both are in place before the one
        // save.
        agreements()[contractId] = agreement;
        preparations()[operationId] = agreement;
        context_.state.save();
        return ServerResponse::json(200, agreement);
    }

    StandinRouteContext& context_;
};

}  // namespace

void addPartnerAgreementRoutes(StandinRouteTable& table, StandinRouteContext& context) {
    // The handlers capture a bare pointer, so the table is given a share of the ownership. Without
    // keep() the object would be destroyed when this function returns and the handlers would point
    // at nothing.
    auto routes = std::make_shared<PartnerAgreementRoutes>(context);
    routes->install(table);
    table.keep(routes);
}

}  // namespace nurv::standin
