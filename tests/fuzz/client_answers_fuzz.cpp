// The clients' readers of server documents: the two client shadow documents
// (strict: read or refused with a FormatError), a passport change notice and
// the club card access state the panel and the activation view are built
// from (lenient: never refused).

#include "clients/notices/passport_change_notice.h"
#include "clients/pilot/client_shadow_documents.h"
#include "clients/screens/clubcard/club_card_access_state.h"
#include "core/base/errors.h"

#include "fuzz_support.h"

namespace nurv {
namespace {

void readShadowDocuments(const Json& value) {
    try {
        const ClientShadowReadBootstrap bootstrap = readClientShadowBootstrap(value);
        fuzz::require(!bootstrap.organizationId.empty(), "a bootstrap without its organization");
    } catch (const FormatError&) {
    }
    try {
        const ClientShadowReadModel model = readClientShadowReadModel(value);
        fuzz::require(!model.organizationId.empty() && !model.clientId.empty(), "a read model without its ids");
    } catch (const FormatError&) {
    }
}

void readNotice(const Json& value) {
    const PassportChangeNotice notice = parsePassportChangeNotice(value);
    passportNoticeActionLine(notice);
    passportNoticeNewLine(notice);
}

void readClubCardState(const Json& state) {
    for (const std::int64_t now : {std::int64_t{0}, std::int64_t{1767225600}, std::int64_t{-1}}) {
        const std::string left = clubCardTimeLeftText(state, now);
        fuzz::require(!left.empty(), "an empty time left");
        clubCardActivationView(state, now);
        for (const bool reset : {true, false}) clubCardPanelActions(state, now, reset);
        isClubCardCodeExpired(state, now);
    }
    clubCardPanelStatus(state);
    isClubCardAccessConfirmed(state);
    isClubCardServiceUnavailable(state);
    clubCardWholeNumber(state, "expires_at");
    clubCardText(state, "code");
}

}  // namespace
}  // namespace nurv

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace nurv;
    const std::optional<Json> value = fuzz::inputJson(data, size);
    if (!value) return 0;
    readShadowDocuments(*value);
    readNotice(*value);
    readClubCardState(*value);
    if (value->is_object()) {
        for (const auto& [key, member] : value->items()) {
            readNotice(member);
            readClubCardState(member);
        }
    }
    return 0;
}
