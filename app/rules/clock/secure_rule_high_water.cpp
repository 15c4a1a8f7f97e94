/*
 * Decides whether a candidate rule package may follow the mark held in two credential slots, a
 * record and a bootstrap marker. checkSecureRuleHighWater queues each check on the guard's
 * serializer, and checkInChain turns the candidate into canonical record text, reads both slots,
 * and then accepts an equal mark, starts or completes a bootstrap, or advances along the lineage.
 * A write counts only after it has been read back unchanged. The record functions throw on bad
 * data, and the guard turns those exceptions into false. The scope functions give the slot names.
 */
#include "rules/clock/secure_rule_high_water.h"

#include "core/base/errors.h"
#include "core/base/json.h"
#include "core/base/text.h"
#include "core/crypto/digests.h"
#include "core/crypto/pinned_rule_keyring.h"
#include "rules/canonical/signed_rule_json.h"

#include <QUrl>

#include <exception>
#include <utility>

namespace nurv {

namespace {

constexpr const char* kHighWaterRejected = "Secure rule high-water record rejected.";

// The exact member set of a stored record. The parser compares the count and then looks up each
// name, so this list and secureRuleHighWaterRecordJson must change together, or the guard would
// refuse the records it writes.
const std::vector<std::string> kHighWaterMembers = {
    "channel",  "content_sha256", "envelope_sha256",      "evaluator_max_version",    "evaluator_min_version",
    "format",   "key_id",         "lineage_chain_sha256", "previous_envelope_sha256", "product",
    "revision", "schema_version", "snapshot_id"};

[[noreturn]] void highWaterRefuse() { throw FormatError(kHighWaterRejected); }

std::string highWaterString(const Json& object, const char* name) {
    const Json& value = object.at(name);
    if (!value.is_string()) highWaterRefuse();
    return value.get<std::string>();
}

std::int64_t highWaterInteger(const Json& object, const char* name) {
    const Json& value = object.at(name);
    // A floating-point number such as 1.0 is refused. An unsigned value above INT64_MAX is refused
    // as well, because the conversion below would turn 9223372036854775808 into a negative number.
    if (!value.is_number_integer() ||
        (value.is_number_unsigned() && value.get<std::uint64_t>() > static_cast<std::uint64_t>(INT64_MAX))) {
        highWaterRefuse();
    }
    return value.get<std::int64_t>();
}

}  // namespace

// The order of the entries is part of the hash: the same envelopes in another order give another
// chain value.
std::string envelopeLineageChainSha256(const std::vector<std::string>& lineage) {
    Json list = Json::array();
    for (const std::string& entry : lineage) list.push_back(entry);
    return domainSeparatedSha256(kVerifiedRuleEnvelopeLineageDomain, Json{{"envelope_sha256_lineage", list}});
}

// Checks what a candidate and a parsed record have in common. Both callers refuse a revision below
// 1 themselves, before they come here.
void validateSecureRuleHighWaterRecord(const SecureRuleHighWaterRecord& record) {
    if (!isRuleUuidText(record.snapshotId)) highWaterRefuse();
    if (!isPinnedKeyIdText(record.product) || !isPinnedKeyIdText(record.channel) || !isPinnedKeyIdText(record.keyId)) {
        highWaterRefuse();
    }
    if (record.schemaVersion <= 0) highWaterRefuse();
    // Equal bounds are allowed, so 3 to 3 is a valid range; a positive minimum also makes the
    // maximum positive.
    if (record.evaluatorMinVersion <= 0 || record.evaluatorMaxVersion < record.evaluatorMinVersion) highWaterRefuse();
    if (!isDigestText(record.contentSha256) || !isDigestText(record.envelopeSha256) ||
        !isDigestText(record.lineageChainSha256)) {
        highWaterRefuse();
    }
    // Revision 1 must have no predecessor, and a later revision must name one by its digest. A
    // missing hash at revision 2 is refused just like a present one at revision 1.
    if (record.revision == 1 ? record.previousEnvelopeSha256.has_value()
                             : !record.previousEnvelopeSha256 || !isDigestText(*record.previousEnvelopeSha256)) {
        highWaterRefuse();
    }
}

SecureRuleHighWaterRecord highWaterRecordFromCandidate(const HighWaterCandidate& candidate) {
    const std::vector<std::string>& lineage = candidate.lineage;
    // The sign is tested first, so the cast never sees a negative revision. One lineage entry per
    // revision together with the length limit also caps the revision itself: 4097 is refused.
    if (candidate.revision < 1 || lineage.size() != static_cast<std::size_t>(candidate.revision) ||
        lineage.size() > kSecureRuleHighWaterMaxLineage) {
        highWaterRefuse();
    }
    for (const std::string& entry : lineage) {
        if (!isDigestText(entry)) highWaterRefuse();
    }
    if (lineage.back() != candidate.envelopeSha256) highWaterRefuse();
    // The record keeps only this hash and not the list, so it is computed anew from the entries
    // instead of being taken from the candidate.
    if (envelopeLineageChainSha256(lineage) != candidate.lineageChainSha256) highWaterRefuse();
    // The values are matched to the members by position. Several neighbours are plain strings, so
    // a changed order in the struct would still compile and silently swap them.
    SecureRuleHighWaterRecord record{candidate.revision,
                                     candidate.snapshotId,
                                     candidate.product,
                                     candidate.channel,
                                     candidate.schemaVersion,
                                     candidate.evaluatorMinVersion,
                                     candidate.evaluatorMaxVersion,
                                     candidate.contentSha256,
                                     candidate.envelopeSha256,
                                     candidate.previousEnvelopeSha256,
                                     candidate.keyId,
                                     candidate.lineageChainSha256};
    validateSecureRuleHighWaterRecord(record);
    return record;
}

SecureRuleHighWaterRecord parseSecureRuleHighWaterRecord(std::string_view text) {
    if (text.empty() || utf16Length(text) > kSecureRuleHighWaterMaxText || text.size() > kSecureRuleHighWaterMaxText) {
        highWaterRefuse();
    }
    const Json object = Json::parse(text.begin(), text.end());  // a syntax error keeps its own text
    if (!object.is_object() || object.size() != kHighWaterMembers.size()) highWaterRefuse();
    for (const std::string& name : kHighWaterMembers) {
        if (!object.contains(name)) highWaterRefuse();
    }
    // Encoding the parsed object again must give the very same text. This refuses extra spaces,
    // another key order and repeated keys, and it lets checkInChain compare records as plain
    // texts.
    if (encodeSignedRuleCanonicalJson(object) != text) highWaterRefuse();
    if (highWaterString(object, "format") != kSecureRuleHighWaterFormat) highWaterRefuse();
    SecureRuleHighWaterRecord record;
    record.revision = highWaterInteger(object, "revision");
    record.schemaVersion = highWaterInteger(object, "schema_version");
    record.evaluatorMinVersion = highWaterInteger(object, "evaluator_min_version");
    record.evaluatorMaxVersion = highWaterInteger(object, "evaluator_max_version");
    record.snapshotId = highWaterString(object, "snapshot_id");
    record.product = highWaterString(object, "product");
    record.channel = highWaterString(object, "channel");
    record.contentSha256 = highWaterString(object, "content_sha256");
    record.envelopeSha256 = highWaterString(object, "envelope_sha256");
    record.keyId = highWaterString(object, "key_id");
    record.lineageChainSha256 = highWaterString(object, "lineage_chain_sha256");
    // An explicit null means no predecessor and leaves the optional empty; the validation below
    // then accepts that for revision 1 only.
    const Json& previous = object.at("previous_envelope_sha256");
    if (previous.is_string()) {
        record.previousEnvelopeSha256 = previous.get<std::string>();
    } else if (!previous.is_null()) {
        highWaterRefuse();
    }
    if (record.revision <= 0) highWaterRefuse();
    validateSecureRuleHighWaterRecord(record);
    return record;
}

std::string secureRuleHighWaterRecordJson(const SecureRuleHighWaterRecord& record) {
    // A missing predecessor is written as null and not left out, since the parser insists on all
    // the members being there.
    return encodeSignedRuleCanonicalJson(
        Json{{"channel", record.channel},
             {"content_sha256", record.contentSha256},
             {"envelope_sha256", record.envelopeSha256},
             {"evaluator_max_version", record.evaluatorMaxVersion},
             {"evaluator_min_version", record.evaluatorMinVersion},
             {"format", kSecureRuleHighWaterFormat},
             {"key_id", record.keyId},
             {"lineage_chain_sha256", record.lineageChainSha256},
             {"previous_envelope_sha256",
              record.previousEnvelopeSha256 ? Json(*record.previousEnvelopeSha256) : Json(nullptr)},
             {"product", record.product},
             {"revision", record.revision},
             {"schema_version", record.schemaVersion},
             {"snapshot_id", record.snapshotId}});
}

// Revisions may be skipped as long as the lineage runs through the stored mark. With stored
// revision 3 and candidate revision 5, lineage[2] must be the stored envelope, lineage[3] the
// candidate's predecessor and lineage[4] its own envelope.
bool isHighWaterAdvance(const SecureRuleHighWaterRecord& stored, const HighWaterCandidate& candidate) {
    if (stored.revision < 1 || stored.revision >= candidate.revision) return false;
    if (stored.product != candidate.product || stored.channel != candidate.channel) return false;
    const std::vector<std::string>& lineage = candidate.lineage;
    if (lineage.size() != static_cast<std::size_t>(candidate.revision)) return false;
    if (lineage[static_cast<std::size_t>(stored.revision) - 1] != stored.envelopeSha256) return false;
    // The candidate is above a stored revision of at least 1, so the lineage has two entries or
    // more and this index cannot wrap. An empty predecessor compares unequal and is refused.
    if (candidate.previousEnvelopeSha256 != lineage[lineage.size() - 2]) return false;
    return candidate.envelopeSha256 == lineage.back();
}

std::string secureRuleHighWaterScope(std::string_view serverBaseUrl, std::string_view organization) {
    const QUrl url(QString::fromUtf8(serverBaseUrl.data(), static_cast<qsizetype>(serverBaseUrl.size())));
    // This text is used only when the URL is invalid or has no host; otherwise the origin below
    // replaces it.
    std::string server = serverBaseUrl.empty() ? std::string() : normalizedKey(serverBaseUrl);
    if (url.isValid() && !url.host().isEmpty()) {
        // A URL without a port gets 443 for https and 80 for any other scheme, so writing out the
        // default port does not change the scope. Path and query play no part. Any change to this
        // form gives existing installations a new scope, and their old mark is no longer found.
        const int port = url.port(url.scheme().compare("https", Qt::CaseInsensitive) == 0 ? 443 : 80);
        server = normalizedKey(url.scheme().toStdString()) + "://" + normalizedKey(url.host().toStdString()) + ":" +
                 std::to_string(port);
    }
    const std::string digest = sha256HexOfText(server + "\n" + normalizedKey(organization));
    return digest.substr(0, 32);
}

std::string secureRuleHighWaterTarget(std::string_view scope) {
    return scope.empty() ? std::string(kSecureRuleHighWaterTarget)
                         : std::string(kSecureRuleHighWaterTarget) + "/" + std::string(scope);
}

std::string secureRuleBootstrapMarkerTarget(std::string_view scope) {
    return scope.empty() ? std::string(kSecureRuleBootstrapMarkerTarget)
                         : std::string(kSecureRuleBootstrapMarkerTarget) + "/" + std::string(scope);
}

// Both slots share one store and one scope, so a record is always judged beside the marker of the
// same server and organisation.
SecureRuleHighWaterGuard::SecureRuleHighWaterGuard(std::shared_ptr<CredentialStore> store, std::string scope)
    : highWater_(secureRuleHighWaterTarget(scope), store), marker_(secureRuleBootstrapMarkerTarget(scope), store) {}

QCoro::Task<bool> SecureRuleHighWaterGuard::checkSecureRuleHighWater(HighWaterCandidate candidate,
                                                                     bool allowBootstrap) {
    // The step holds `this`, so the guard must outlive the returned task. The candidate is owned
    // by the step and copied into checkInChain, whose coroutine then depends on no caller's data.
    auto step = [this, candidate = std::move(candidate), allowBootstrap] {
        return checkInChain(candidate, allowBootstrap);
    };
    try {
        // One key for all checks keeps reading, comparing and writing together. Otherwise two
        // checks could both read the old mark, and the lower revision might be written last.
        co_return co_await chain_.run<bool>("high-water", step);
    } catch (const std::exception&) {
        co_return false;
    }
}

QCoro::Task<bool> SecureRuleHighWaterGuard::checkInChain(HighWaterCandidate candidate, bool allowBootstrap) {
    std::string recordText;
    try {
        // Built before a slot is touched, so an inconsistent candidate is refused without any
        // store access.
        recordText = secureRuleHighWaterRecordJson(highWaterRecordFromCandidate(candidate));
    } catch (const std::exception&) {
        co_return false;
    }
    const std::optional<std::string> marker = co_await marker_.readCredentialSlot();
    if (marker && *marker != kSecureRuleBootstrapMarkerText) co_return false;
    const std::optional<std::string> stored = co_await highWater_.readCredentialSlot();
    if (!stored) {
        // A marker without a record says that a mark once existed here. That is refused even when
        // bootstrapping is allowed, otherwise removing the record would be enough to start again
        // from an older package.
        if (marker || !allowBootstrap) co_return false;
        // The record goes first. A stop after it leaves a record without a marker, which the
        // branch below can complete; the opposite order would leave a marker without a record,
        // which is refused on each later check.
        co_await highWater_.writeCredentialSlot(recordText);
        co_await marker_.writeCredentialSlot(kSecureRuleBootstrapMarkerText);
        const std::optional<std::string> recordBack = co_await highWater_.readCredentialSlot();
        const std::optional<std::string> markerBack = co_await marker_.readCredentialSlot();
        // An empty slot compares unequal to any text, so a write that did not last answers false.
        co_return recordBack == recordText&& markerBack == std::string(kSecureRuleBootstrapMarkerText);
    }
    if (!marker) {
        // The record of this very candidate without its marker is what a
        // stop between the two bootstrap writes leaves: an online step that
        // reached the head completes that bootstrap. Any other record
        // without its marker stays refused.
        if (!allowBootstrap || *stored != recordText) co_return false;
        // Only the marker is written, as the record already equals the candidate's text.
        co_await marker_.writeCredentialSlot(kSecureRuleBootstrapMarkerText);
        const std::optional<std::string> markerBack = co_await marker_.readCredentialSlot();
        co_return markerBack == std::string(kSecureRuleBootstrapMarkerText);
    }
    SecureRuleHighWaterRecord storedRecord;
    try {
        // A stored text that no longer parses is refused and left in place, never overwritten by
        // the candidate.
        storedRecord = parseSecureRuleHighWaterRecord(*stored);
    } catch (const std::exception&) {
        co_return false;
    }
    // The marker and the record both exist from here on, so `allowBootstrap` no longer matters: an
    // established mark may advance without it.
    if (*stored == recordText) co_return true;
    // With revision 5 stored, a candidate of revision 4 fails here, and so does another revision 5
    // that differs in any recorded member, such as its key.
    if (!isHighWaterAdvance(storedRecord, candidate)) co_return false;
    co_await highWater_.writeCredentialSlot(recordText);
    const std::optional<std::string> back = co_await highWater_.readCredentialSlot();
    co_return back == recordText;
}

}  // namespace nurv
