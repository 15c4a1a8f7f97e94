/*
 * Renders a signed partner agreement as plain text: a summary of partner and requisites, a
 * one-line version label and a full export. All three read the stored JSON in result.document, and
 * the last two add fields of result.agreement. Nothing is written to disk here; the callers get
 * strings.
 */
#include "partners/model/partner_agreement_export.h"

#include "core/base/instant.h"
#include "core/json/lenient_values.h"
#include "core/json/loose_json.h"
#include "core/text/flexible_date.h"
#include "partners/model/partner_text_formats.h"

#include <cmath>
#include <optional>

namespace nurv {

namespace {

// Missing members, null and a parent that is not an object all give empty text, so no "null" shows
// up in a document.
std::string exportMember(const Json& object, const char* key) {
    const Json value = object.is_object() ? object.value(key, Json()) : Json();
    return value.is_null() ? std::string() : jsonTextForm(value);
}

// The stored share as the documents write it; a share that is no number reads as 0.
std::string exportSharePercent(const Json& shareBps) {
    // Halves round away from zero: 1250.5 becomes 1251 before it is formatted.
    return documentSharePercent(shareBps.is_number() ? std::llround(shareBps.get<double>()) : 0);
}

}  // namespace

// The keys have to match the member names in the stored requisites; the labels are for display
// only.
const std::vector<std::pair<std::string, std::string>>& requisiteFieldLabels() {
    static const std::vector<std::pair<std::string, std::string>> labels{
        {"recipient", "Получатель"},
        {"bank_name", "Банк"},
        {"account", "Счёт"},
        {"bic", "БИК"},
        {"tax_id", "ИНН"},
        {"address", "Адрес"},
        {"correspondent_account", "Корреспондентский счёт"}};
    return labels;
}

std::string requisiteFieldLabel(const std::string& key) {
    for (const auto& [known, label] : requisiteFieldLabels())
        if (known == key) return label;
    // An unknown key serves as its own label, so a new requisite still appears in the text.
    return key;
}

std::string signedAgreementRequisitesText(const PartnerAgreementReadResult& result) {
    const Json document = decodeServerJsonObject(result.document.value("document", Json()));
    const Json partner = decodeServerJsonObject(document.value("partner", Json()));
    const Json requisites = decodeServerJsonObject(partner.value("requisites", Json()));
    std::string text = exportMember(partner, "name");
    if (partner.contains("phone") && !partner.at("phone").is_null())
        text += "\nТелефон: " + jsonTextForm(partner.at("phone"));
    text += "\nДоля партнёра: " + exportSharePercent(partner.value("share_bps", Json())) + "%";
    // The lines follow the order of the JSON object, not that of the label table. Null and empty
    // values are skipped, so no label stands without a value.
    for (const auto& [key, value] : requisites.items()) {
        if (value.is_null()) continue;
        const std::string shown = jsonTextForm(value);
        if (shown.empty()) continue;
        text += "\n" + requisiteFieldLabel(key) + ": " + shown;
    }
    return text;
}

std::string signedAgreementVersionLine(const PartnerAgreementReadResult& result) {
    // The signing time in local time as a person reads it; a text that is no
    // date-time as it is stored.
    const std::string acceptedAt = exportMember(result.document.value("receipt", Json()), "accepted_at");
    const std::optional<Instant> moment = Instant::parseIso8601(acceptedAt);
    return "Версия " + std::to_string(result.agreement.version) + " · " +
           (moment ? formatLocalDateTimeMinutes(*moment) : acceptedAt);
}

std::string signedAgreementExportText(const PartnerAgreementReadResult& result) {
    // A missing member prints as {} in the export, while one stored as null prints as null.
    const Json document = result.document.value("document", Json::object());
    const Json receipt = result.document.value("receipt", Json::object());
    // The title and text appear twice, once as readable lines and once inside the JSON dump. The
    // SHA-256 line repeats the stored hash; it is not computed from the dump, whose indentation is
    // added here.
    return exportMember(document, "title") + "\nВерсия " + std::to_string(result.agreement.version) + "\n\n" +
           exportMember(document, "text") + "\n\nЗафиксированные реквизиты и имущество:\n" + document.dump(2) +
           "\n\nПодтверждение:\n" + receipt.dump(2) + "\nSHA-256: " + result.agreement.document_sha256 + "\n";
}

}  // namespace nurv
