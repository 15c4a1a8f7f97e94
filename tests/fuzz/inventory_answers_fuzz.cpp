// The bike identity transfer preview the server answers before a number and
// QR code move from one bike to another: read or refused with its
// documented FormatError; a preview that is read carries a 64-digit token,
// a positive number and both bikes with their ids. And a partner record as
// the partner endpoints answer it.

#include "core/base/errors.h"
#include "inventory/fleet/partner_profile.h"
#include "inventory/transfer/bike_identity_transfer_preview.h"

#include "fuzz_support.h"

namespace nurv {
namespace {

bool isLowerHex(const std::string& text) { return text.find_first_not_of("0123456789abcdef") == std::string::npos; }

void readPreview(const Json& answer) {
    try {
        const NumberTransferPreview preview = parseBikeIdentityTransferPreview(answer);
        fuzz::require(preview.previewToken.size() == 64 && isLowerHex(preview.previewToken), "a bad preview token");
        fuzz::require(preview.inventoryNumber > 0, "a preview without a number");
        fuzz::require(!preview.source.id.empty() && !preview.target.id.empty(), "a bike without its id");
        fuzz::require(preview.source.revision > 0 && preview.target.revision > 0, "a bike without its revision");
    } catch (const FormatError&) {
    }
}

// A partner record is read whole or refused with its FormatError; one that
// is read keeps its share within 0..10000 and a positive revision.
void readPartner(const Json& value) {
    try {
        const PartnerProfile partner = readPartnerProfile(value);
        fuzz::require(!partner.id.empty() && !partner.name.empty(), "a partner without its id or name");
        fuzz::require(partner.share_bps >= 0 && partner.share_bps <= 10000, "a share outside 0..10000");
        fuzz::require(partner.revision > 0 && partner.terms_version > 0, "a partner without its revision");
    } catch (const FormatError&) {
    }
}

void readParts(const Json& value) {
    for (const std::string& message : parsePreviewMessages(value)) fuzz::require(!message.empty(), "an empty message");
    try {
        fuzz::require(!parseBikeIdentitySummary(value).id.empty(), "a bike summary without its id");
    } catch (const FormatError&) {
    }
    parseScannerCompatibility(value);
    lenientInteger(value);
}

}  // namespace
}  // namespace nurv

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace nurv;
    lenientInteger(Json(std::string(fuzz::inputText(data, size))));
    const std::optional<Json> answer = fuzz::inputJson(data, size);
    if (!answer) return 0;
    readPreview(*answer);
    readPartner(*answer);
    readParts(*answer);
    if (answer->is_object()) {
        for (const auto& [key, member] : answer->items()) readParts(member);
    }
    return 0;
}
