/*
 * Takes the club card consent digest from a build macro; without it, the field keeps its default.
 */
#include "commands/contracts/client_contracts.h"

namespace nurv {

ClientContractSettings ClientContractSettings::current() {
    ClientContractSettings settings;
#ifdef NURV_CLUB_CARD_CONSENT_TEXT_SHA256
    settings.clubCardConsentTextSha256 = NURV_CLUB_CARD_CONSENT_TEXT_SHA256;
#endif
    return settings;
}

}  // namespace nurv
