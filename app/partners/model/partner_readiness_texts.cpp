/*
 * Words a partner's payout readiness: the agreement's state with its dates, and short labels for
 * bikes. Both date texts come from one formatter, and bikeRefListText builds on bikeRefLabel.
 */
#include "partners/model/partner_readiness_texts.h"

#include "core/base/text.h"
#include "partners/model/partner_text_formats.h"

namespace nurv {

std::string readinessDateTimeText(const Instant& moment) { return formatPartnerDateTime(Json(moment.toIso8601()), {}); }

std::string readinessDateText(const Instant& moment) {
    const std::string full = readinessDateTimeText(moment);
    // The date is what precedes the first space of the full text, so this depends on the formatter
    // putting the date first; without a space the whole text is returned.
    return full.substr(0, full.find(' '));
}

bool readinessAgreementPresent(const PartnerPayoutReadiness& readiness) {
    return readiness.agreement_state == "signed" || readiness.agreement_state == "awaiting_signature";
}

std::string agreementStatusText(const PartnerPayoutReadiness& readiness) {
    if (readiness.agreement_state == "signed") {
        std::string text = "Договор подписан";
        // Version and signing date are added independently, so either may be missing without
        // leaving a stray separator.
        if (readiness.agreement_version) text += " · редакция " + std::to_string(*readiness.agreement_version);
        if (readiness.agreement_signed_at) text += " · " + readinessDateText(*readiness.agreement_signed_at);
        return text;
    }
    if (readiness.agreement_state == "awaiting_signature") {
        std::string text = "Договор ждёт подписи партнёра";
        if (readiness.agreement_expires_at) text += " до " + readinessDateTimeText(*readiness.agreement_expires_at);
        return text;
    }
    return "Договора нет";
}

std::string bikeRefLabel(const PartnerBikeRef& bike) {
    std::vector<std::string> parts;
    if (bike.inventory_number && !bike.inventory_number->empty()) parts.push_back("№ " + *bike.inventory_number);
    const std::string name = trimText(bike.name);
    if (!name.empty()) parts.push_back(name);
    // An empty number and a blank name leave no parts, and the generic word keeps the label from
    // being empty.
    if (parts.empty()) return "Велосипед";
    return parts.size() == 1 ? parts[0] : parts[0] + " · " + parts[1];
}

std::string bikeRefListText(const std::vector<PartnerBikeRef>& bikes) {
    std::string text;
    // At most four bikes are named; six give four labels and " и ещё 2".
    for (std::size_t i = 0; i < bikes.size() && i < 4; ++i) text += (i == 0 ? "" : ", ") + bikeRefLabel(bikes[i]);
    if (bikes.size() > 4) text += " и ещё " + std::to_string(bikes.size() - 4);
    return text;
}

}  // namespace nurv
