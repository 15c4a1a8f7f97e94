/*
 * Judges a signing status against a time passed in by the caller, so the functions never read the
 * clock themselves. The expiry test is the common base: the page state, the stage line and the
 * visibility of the code all ask it, which keeps them in agreement for the same moment.
 */
#include "rentals/screens/signing/contract_signing_status.h"

#include "rentals/operations/contracts/rental_contract_offer.h"

#include <cstdio>

namespace nurv {

bool isSigningCodeExpired(const std::optional<RentalContractSigningModel>& status, Instant now) {
    if (!status) return false;
    if (status->state == RentalContractState::expired) return true;
    // The clock matters only while a signature is awaited; a signed contract does not become
    // expired when its code runs out.
    if (status->state != RentalContractState::awaitingSignature) return false;
    if (!status->expires_at) return false;
    return *status->expires_at <= now;
}

// The signed state alone is not enough: until the receipt id and the document hash are both
// present, the stage line says the receipt is being checked.
bool isSignatureConfirmed(const RentalContractSigningModel& status) {
    return status.state == RentalContractState::signed_ && !status.receipt_id.empty() &&
           !status.document_sha256.empty();
}

RentalContractSigningModel mergeSigningStatus(RentalContractSigningModel fresh,
                                              const RentalContractSigningModel& shown) {
    // All three must agree, since a code shown for another contract, version or document text must
    // not be carried over.
    const bool sameVersion = fresh.contract_id == shown.contract_id && fresh.version == shown.version &&
                             fresh.document_sha256 == shown.document_sha256;
    if (!sameVersion || fresh.state != RentalContractState::awaitingSignature) return fresh;
    // Each field is filled on its own, so a value in the fresh answer wins over the shown one.
    if (fresh.signing_url.empty()) fresh.signing_url = shown.signing_url;
    if (fresh.pin.empty()) fresh.pin = shown.pin;
    if (!fresh.expires_at) fresh.expires_at = shown.expires_at;
    return fresh;
}

Json buildSigningPageState(const RentalContractSigningModel& status, Instant now) {
    const std::optional<RentalContractSigningModel> shown(status);
    Json state = Json::object();
    // Expiry by the clock overrides the stored state, so the page stops showing the code even
    // before a fresh answer reports it.
    state["status"] = isSigningCodeExpired(shown, now) ? std::string("expired") : rentalContractStateWord(status.state);
    state["signing_url"] = status.signing_url;
    state["pin"] = status.pin;
    std::int64_t expires = 0;
    if (status.expires_at) {
        // Plain division would round towards zero before the epoch. Here -1500000 gives -(2499999
        // / 1000000), which is -2, and -1000000 stays -1.
        const std::int64_t micros = status.expires_at->microsSinceEpoch();
        // Whole seconds, rounded down also before the epoch.
        expires = micros >= 0 ? micros / 1000000 : -((-micros + 999999) / 1000000);
    }
    state["expires_at"] = expires;
    return state;
}

std::string signingStageText(const std::optional<RentalContractSigningModel>& status, Instant now) {
    if (!status) return "Подготавливаем договор";
    switch (status->state) {
        case RentalContractState::applied:
            return "Прокат уже оформлен";
        case RentalContractState::signed_:
            return isSignatureConfirmed(*status) ? "Договор подписан клиентом" : "Проверяем квитанцию подписи";
        case RentalContractState::superseded:
            return "Эта версия договора заменена";
        default:
            // Reached for the awaiting and expired states and for any other state not named above.
            return isSigningCodeExpired(status, now) ? "Срок действия кода истёк" : "Ожидаем подтверждение клиента";
    }
}

// Needs the same things as the page does for its QR code, though the page also trims the URL and
// the PIN first.
bool signingCodeShown(const std::optional<RentalContractSigningModel>& status, Instant now) {
    return status && status->state == RentalContractState::awaitingSignature && !isSigningCodeExpired(status, now) &&
           !status->signing_url.empty() && !status->pin.empty();
}

std::string signingTimeText(Instant at) {
    const CalendarFields fields = at.toLocal().fields();
    char text[32];
    // Zero padding keeps the width constant: day 5 of month 3 at 9:07 starts with 05.03 and ends
    // with 09:07.
    std::snprintf(text, sizeof text, "%02d.%02d.%04d %02d:%02d", fields.day, fields.month, fields.year, fields.hour,
                  fields.minute);
    return text;
}

}  // namespace nurv
