/*
 * Runs the two agreement actions as coroutines over the screen interface. Each takes the partner's
 * key before its first wait and compares it with the partner shown afterwards, so that a late
 * result does not land on another partner's list. The screen object must outlive both coroutines:
 * even the mounted check is a call on it.
 */
#include "rentals/screens/partner_agreements/partner_agreement_actions.h"

#include "core/base/text.h"
#include "core/json/lenient_values.h"

#include <exception>
#include <utility>

namespace nurv {

namespace {

// A record that is no object, a missing key and a null all read as empty text.
std::string partnerField(const Json& partner, const char* key) {
    if (!partner.is_object()) return {};
    const auto found = partner.find(key);
    if (found == partner.end() || found->is_null()) return {};
    return trimText(jsonTextForm(*found));
}

// Asks for mounted first, so partner() is not read from an unmounted screen.
bool showsSamePartner(const PartnerAgreementsScreen* screen, const std::string& key) {
    return screen->mounted() && partnerAgreementsPartnerKey(screen->partner()) == key;
}

}  // namespace

std::string partnerAgreementsPartnerKey(const Json& partner) { return partnerField(partner, "id"); }

QCoro::Task<void> openPartnerAgreementEditor(PartnerAgreementsScreen* screen) {
    if (!screen->mounted()) co_return;
    const Json partner = screen->partner();
    const std::string key = partnerAgreementsPartnerKey(partner);
    co_await screen->openAgreementEditorDialog(key, partnerField(partner, "name"));
    if (!showsSamePartner(screen, key)) co_return;
    co_await screen->loadPartnerAgreements();
}

QCoro::Task<void> openSignedPartnerAgreement(PartnerAgreementsScreen* screen, Json item) {
    if (!screen->mounted()) co_return;
    const std::string key = partnerAgreementsPartnerKey(screen->partner());
    screen->setBusy(true);
    // Kept for after the handler, so that success and failure share the mounted check and the
    // clearing of the busy mark.
    std::exception_ptr failure;
    try {
        PartnerAgreementScreenRead result = co_await screen->readPartnerAgreement(std::move(item), !screen->offline());
        if (showsSamePartner(screen, key)) co_await screen->showPartnerAgreementView(std::move(result));
    } catch (...) {
        failure = std::current_exception();
    }
    if (!screen->mounted()) co_return;
    // A read or a view that failed leaves the screen's error; the user
    // tries again when the connection is back.
    if (failure) screen->setError(kPartnerAgreementCheckFailedText);
    screen->setBusy(false);
}

}  // namespace nurv
