/*
 * Builds the listed client record from a directory record, then lays local knowledge over it: a
 * verified card activation, the effective blacklist and a marker for waiting or troubled commands.
 * Directory values serve as the base and as the fallback where the local state is silent. The
 * helpers fill or compute separate parts of the record, and the caller's directory record and
 * local state are not changed.
 */
#include "commands/presentation/directory_client_record_view.h"

#include "cache/records/values/row_value_rules.h"
#include "commands/presentation/command_state_summary.h"
#include "core/base/text.h"
#include "core/json/contract_timestamps.h"
#include "core/json/lenient_values.h"
#include "core/text/russian_phone.h"

#include <string>

namespace nurv {

namespace {

// The first word is the last name, the second the first name, and the rest are joined: "A B C D"
// gives last "A", first "B", middle "C D". Fields without a word keep their defaults.
void splitClientName(ClientRecord& client, const std::string& name) {
    std::vector<std::string> words = splitAtWhiteSpace(name);
    if (!words.empty()) client.last_name = words[0];
    if (words.size() > 1) client.first_name = words[1];
    if (words.size() > 2) client.middle_name = joinTexts(std::vector<std::string>(words.begin() + 2, words.end()), " ");
}

// The number comes before the note, and absent or blank parts are skipped so that no stray
// separator appears: "12 " and " x" give "12 · x", while "12 " alone gives "12".
std::optional<std::string> documentText(const ClientDirectoryRecord& record) {
    std::vector<std::string> parts;
    for (const std::optional<std::string>& part : {record.documentNumber, record.documentNote}) {
        std::string trimmed = part ? trimText(*part) : std::string();
        if (!trimmed.empty()) parts.push_back(std::move(trimmed));
    }
    if (parts.empty()) return std::nullopt;
    return joinTexts(parts, " · ");
}

// The first point whose normalised external id equals the lower-cased id supplies the name.
// Without a match the name stays empty, though the record still carries the id.
std::optional<std::string> registrationPointName(const std::optional<std::string>& pointId,
                                                 const std::vector<RentalPoint>& points) {
    if (!pointId || isBlank(*pointId)) return std::nullopt;
    const std::string wanted = toLowerText(*pointId);
    for (const RentalPoint& point : points)
        if (point.external_id && normalizedKey(*point.external_id) == wanted) return point.name;
    return std::nullopt;
}

void applyBlacklist(ClientRecord& client, const ClientDirectoryRecord& record, const LocalClientState* localState) {
    client.is_blacklisted = record.isBlacklisted;
    client.blacklist_reason = record.blacklistReason;
    // Without a local blacklist the directory values set above stand as they are.
    if (localState == nullptr || !localState->blacklist) return;
    // The effective value may be empty when the deciding side holds none; the directory's flag
    // then applies.
    client.is_blacklisted = effectiveBlacklisted(*localState->blacklist).value_or(record.isBlacklisted);
    client.blacklist_reason = effectiveBlacklistReason(*localState->blacklist);
    if (!client.blacklist_reason) client.blacklist_reason = record.blacklistReason;
}

std::string localStateMarker(const LocalClientState* localState, const V3CommandStateSummary& summary) {
    if (localState == nullptr) return {};
    const std::optional<LocalBlacklistState>& blacklist = localState->blacklist;
    const std::optional<CommandSyncPresentation> source =
        blacklist ? blacklist->sourcePresentation : std::optional<CommandSyncPresentation>();
    // Attention is tested before pending, so a client with both kinds of command shows the
    // attention marker.
    if (summary.needsAttention() || source == CommandSyncPresentation::requiresAttention) return kClientAttentionMarker;
    // The test on localBlacklisted asks whether a value is present, not whether it is true: a
    // local false, which lifts a blacklisting, also counts as pending. A missing source
    // presentation differs from synchronized and so counts too.
    if (summary.hasPendingSynchronization() ||
        (blacklist && blacklist->localBlacklisted && source != CommandSyncPresentation::synchronized)) {
        return kClientPendingMarker;
    }
    return {};
}

}  // namespace

std::int64_t stableClientNumber(std::string_view text) { return stablePositiveHash31(text); }

ClientRecord clientRecordFromDirectory(const ClientDirectoryRecord& record, const std::vector<RentalPoint>& points,
                                       const LocalClientState* localState) {
    // Without local state the summary is built from no views; it then reports nothing pending, no
    // attention and no activation, so the code below needs no separate branch.
    const V3CommandStateSummary summary(localState ? localState->views : std::vector<V3CommandDeliveryView>());
    ClientRecord client;
    client.id = stableClientNumber(record.id);
    splitClientName(client, record.name);

    const bool canonicalPhone = record.phoneCanonical && !isBlank(*record.phoneCanonical);
    client.phone = trimText(canonicalPhone ? *record.phoneCanonical : record.phoneDisplay);
    // The phone must be set first: without a canonical number, client.phone holds the trimmed
    // display text, and that is what gets normalised.
    client.phone_normalized = record.phoneCanonical ? *record.phoneCanonical : normalizeRussianPhone(client.phone);

    const std::optional<ClubCardActivationSummary> activation = summary.clubCardActivation();
    // A local activation counts only once fully verified; one accepted but awaiting reconciliation
    // does not yet give the client a card.
    client.has_card = record.clubCard || (activation && activation->state == ClubCardActivationState::activeVerified);
    client.passport = documentText(record);
    client.address = record.comment;
    client.referral_source = record.referralSource;
    client.registration_point_id = record.registrationPointId;
    client.registration_point_name = registrationPointName(record.registrationPointId, points);
    client.registration_channel = record.registrationChannel;
    client.created_at = formatUtcIsoTimestamp(record.createdAt);
    client.local_client_id = record.id;
    client.balance = lenientMoneyOf(Json(record.balance));
    client.bonus_balance = lenientMoneyOf(Json(record.bonusBalance));
    // Debt is set to the default Money value, not read from the directory record.
    client.debt_balance = Money();
    applyBlacklist(client, record, localState);
    if (record.blacklistUpdatedAt) client.blacklist_updated_at = formatUtcIsoTimestamp(*record.blacklistUpdatedAt);
    client.local_state = localStateMarker(localState, summary);
    return client;
}

}  // namespace nurv
