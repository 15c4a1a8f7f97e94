/*
 * Converts the directory record and the mutation preconditions between JSON and structs, and
 * compares the two once both are parsed. A reader first demands an object with the exact key set,
 * then reads each field by type, and then applies ranges and the rules between fields, throwing at
 * the first failure. The writers emit the same key sets, with null for an absent value, so their
 * output has the shape the readers ask for. The functions keep no state between calls; the
 * comparison works on instants and plain text and raises a different exception from the readers.
 */
#include "commands/directory/client_directory_record.h"

#include "core/base/errors.h"
#include "core/errors/errors_pilot.h"
#include "core/json/contract_readers.h"
#include "core/json/contract_timestamps.h"

#include <algorithm>
#include <cstdio>
#include <string_view>

namespace nurv {

namespace {

// The largest signed 32-bit value. Revisions are held in 64 bits, so a larger number in the input
// can be read and then refused instead of wrapping.
constexpr std::int64_t kDirectoryRevisionMax = 2147483647;

void requireDirectoryObject(const Json& value, const std::string& name) {
    if (!value.is_object()) throwContractFormatError(name + " must be an object");
}

// Indexing a const object with a missing key is undefined in the JSON library, so the caller must
// have run requireExactObjectKeys on this object first.
std::optional<std::string> readDirectoryOptionalText(const Json& object, const char* key) {
    return readOptionalContractValue(object[key], key);
}

// Null means no value here. A key that is missing altogether is a different case, already refused
// by the exact key check of the calling reader.
std::optional<std::string> readDirectoryOptionalUuid(const Json& value, const std::string& key) {
    if (value.is_null()) return std::nullopt;
    return readLowercaseUuidField(value, key);
}

std::optional<Instant> readDirectoryOptionalUtc(const Json& value, const std::string& key) {
    if (value.is_null()) return std::nullopt;
    return readUtcTimestampField(value, key);
}

// A timezone-aware time that must be UTC (the text names "Z" or +00:00).
std::optional<Instant> readDirectoryOptionalZonedUtc(const Json& value, const std::string& key) {
    if (value.is_null()) return std::nullopt;
    const Instant instant = readZonedTimestampField(value, key);
    // The reference into the text is taken after the field reader has run, since get_ref throws
    // the library's own type error on a value that is not a string. A text such as
    // "2024-05-01T12:00:00+03:00" names a valid instant but is refused below for its offset.
    const std::string& text = value.get_ref<const std::string&>();
    const bool utc = text.ends_with("Z") || text.ends_with("+00:00");
    if (!utc) throwContractFormatError(key + " must be UTC");
    return instant;
}

bool directoryOneOf(const std::string& value, std::initializer_list<std::string_view> allowed) {
    for (std::string_view candidate : allowed) {
        if (value == candidate) return true;
    }
    return false;
}

// An absent text is written as null and its key is kept, because the readers refuse an object with
// a key missing.
Json directoryOptionalText(const std::optional<std::string>& text) { return text ? Json(*text) : Json(nullptr); }

// The source decides which of two shapes is legal: the fallback shape without a revision, or the
// projected shape with one. The checks on single fields come first, so the shape rules below can
// rely on known source, status and issue kind names.
ClubCardBaseline readClubCardBaseline(const Json& value) {
    requireDirectoryObject(value, "club_card");
    requireExactObjectKeys(value, {"revision", "source", "status", "card_issue_id", "next_issue_kind"});
    ClubCardBaseline baseline;
    baseline.revision = readIntegerField(value["revision"], "club_card.revision");
    baseline.source = readStringField(value["source"], "club_card.source");
    baseline.status = readStringField(value["status"], "club_card.status");
    baseline.cardIssueId = readDirectoryOptionalUuid(value["card_issue_id"], "club_card.card_issue_id");
    baseline.nextIssueKind = readOptionalContractValue(value["next_issue_kind"], "club_card.next_issue_kind");
    requireIntegerInRange(baseline.revision, 0, kDirectoryRevisionMax, "club_card.revision");
    if (!directoryOneOf(baseline.source, {"projection", "legacy_client_fallback"})) {
        throwContractFormatError("club_card.source is invalid");
    }
    if (!directoryOneOf(baseline.status, {"not_issued", "issued_pending_consent", "consent_recorded", "active_verified",
                                          "legacy_active_unverified", "revoked"})) {
        throwContractFormatError("club_card.status is invalid");
    }
    if (baseline.nextIssueKind &&
        !directoryOneOf(*baseline.nextIssueKind, {"initial", "legacy_reverification", "reissue"})) {
        throwContractFormatError("club_card.next_issue_kind is invalid");
    }
    if (baseline.source == "legacy_client_fallback") {
        // The expected kind stays empty for a status the fallback cannot have, and the check below
        // treats empty as a refusal. Thus "not_issued" needs "initial", "legacy_active_unverified"
        // needs "legacy_reverification", and "revoked" fails whatever its kind.
        std::optional<std::string> expected;
        if (baseline.status == "not_issued") expected = "initial";
        if (baseline.status == "legacy_active_unverified") expected = "legacy_reverification";
        if (baseline.revision != 0 || baseline.cardIssueId || !expected || baseline.nextIssueKind != expected) {
            throwContractFormatError("legacy club-card baseline has an invalid shape");
        }
        return baseline;
    }
    // From here on the source is "projection". It starts at revision 1, so revision 0 belongs to
    // the fallback alone, and so does the status "not_issued".
    if (baseline.revision < 1 || baseline.status == "not_issued") {
        throwContractFormatError("projected club-card baseline has an invalid revision");
    }
    // The other two projected statuses, "legacy_active_unverified" and "revoked", are accepted
    // with or without a card id.
    if (directoryOneOf(baseline.status, {"issued_pending_consent", "consent_recorded", "active_verified"}) &&
        !baseline.cardIssueId) {
        throwContractFormatError("projected club-card baseline requires card_issue_id");
    }
    std::optional<std::string> expectedKind;
    if (baseline.status == "legacy_active_unverified") expectedKind = "legacy_reverification";
    if (baseline.status == "revoked") expectedKind = "reissue";
    // Both sides are optionals, and two empty ones are equal. A "revoked" card without a kind
    // fails, and so does an "active_verified" card that carries "reissue".
    if (baseline.nextIssueKind != expectedKind) {
        throwContractFormatError("projected club-card baseline has an invalid next_issue_kind");
    }
    return baseline;
}

// Works like the club card reader: single fields first, then the shape that belongs to the source.
// Both times must be written in UTC, and null is accepted for them until the shape rules decide.
BlacklistBaseline readBlacklistBaseline(const Json& value) {
    requireDirectoryObject(value, "blacklist");
    requireExactObjectKeys(value, {"revision", "source", "is_blacklisted", "reason", "expires_at", "updated_at"});
    BlacklistBaseline baseline;
    baseline.revision = readIntegerField(value["revision"], "blacklist.revision");
    baseline.source = readStringField(value["source"], "blacklist.source");
    baseline.isBlacklisted = readBoolField(value["is_blacklisted"], "blacklist.is_blacklisted");
    baseline.reason = readOptionalContractValue(value["reason"], "blacklist.reason");
    baseline.expiresAt = readDirectoryOptionalZonedUtc(value["expires_at"], "blacklist.expires_at");
    baseline.updatedAt = readDirectoryOptionalZonedUtc(value["updated_at"], "blacklist.updated_at");
    requireIntegerInRange(baseline.revision, 0, kDirectoryRevisionMax, "blacklist.revision");
    if (!directoryOneOf(baseline.source, {"v3_event", "legacy_snapshot", "legacy_client_fallback"})) {
        throwContractFormatError("blacklist.source is invalid");
    }
    if (baseline.source != "legacy_client_fallback") {
        if (baseline.revision < 1 || !baseline.updatedAt) {
            throwContractFormatError("projected blacklist baseline requires revision and updated_at");
        }
        // The reason is required for a "v3_event" even when is_blacklisted is false, so an event
        // that takes a client off the list must carry one too. A "legacy_snapshot" may come
        // without it.
        if (baseline.source == "v3_event" && !baseline.reason) {
            throwContractFormatError("v3 blacklist baseline requires an audit reason");
        }
    } else if (baseline.revision != 0 || baseline.expiresAt) {
        // The fallback has neither revision nor expiry. Its reason and update time may be present
        // or absent; checkBaselineMatchesDirectory later holds both against the record.
        throwContractFormatError("legacy blacklist baseline has an invalid shape");
    }
    return baseline;
}

// ^\+[0-9]{8,15}$, checked by hand: this runs for every stored baseline at
// every open of the pilot database.
bool isDirectoryCanonicalPhone(const std::string& phone) {
    // The sizes include the plus sign: 9 characters are 8 digits, 16 are 15. The length test comes
    // first, so an empty text is refused before its first character is read.
    if (phone.size() < 9 || phone.size() > 16 || phone[0] != '+') return false;
    return std::all_of(phone.begin() + 1, phone.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Every disagreement carries the same code and only the message tells them apart, so callers can
// match on the code.
void raiseDirectoryMismatch(const char* message) {
    throw NurvV3PilotDatabaseException("client_mutation_baseline_directory_mismatch", message);
}

}  // namespace

void requireSchemaVersion1(std::int64_t version) {
    if (version != 1) throwContractFormatError("schema_version must be 1");
}

std::string formatDirectoryTimestamp(const Instant& instant) {
    // The range check keeps the year within four digits, which the fixed-width format below and
    // its buffer rely on.
    requireServerDateTimeRange(instant, "timestamp");
    const CalendarFields f = instant.fields();
    char buffer[64];
    int n = std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02dT%02d:%02d:%02d", f.year, f.month, f.day, f.hour,
                          f.minute, f.second);
    std::string out(buffer, static_cast<std::size_t>(n));
    // The fraction is left out when it is zero and otherwise has six digits: 250 microseconds
    // after noon gives "12:00:00.000250", noon itself gives "12:00:00".
    if (f.microsecond != 0) {
        n = std::snprintf(buffer, sizeof buffer, ".%06d", f.microsecond);
        out.append(buffer, static_cast<std::size_t>(n));
    }
    return out + "+00:00";
}

// Reads all fields by type before checking any value, so a wrong type late in the record is
// reported ahead of an overlong name. No partly filled record leaves the function, because each
// failure throws.
ClientDirectoryRecord parseClientDirectoryRecord(const Json& value) {
    requireDirectoryObject(value, "client directory record");
    // A new field has to be added here, in the struct and in clientDirectoryRecordToJson together.
    // With one of them left out, a written record is refused on reading or loses the value.
    requireExactObjectKeys(value, {"schema_version",
                                   "id",
                                   "organization_id",
                                   "name",
                                   "phone_display",
                                   "phone_canonical",
                                   "document_number",
                                   "document_note",
                                   "referral_source",
                                   "registration_point_id",
                                   "registration_channel",
                                   "club_card",
                                   "is_blacklisted",
                                   "blacklist_reason",
                                   "blacklist_updated_at",
                                   "balance",
                                   "bonus_balance",
                                   "comment",
                                   "created_at",
                                   "updated_at",
                                   "revision",
                                   "tombstone"});
    ClientDirectoryRecord record;
    record.schemaVersion = readIntegerField(value["schema_version"], "schema_version");
    record.id = readCanonicalUuidField(value["id"], "id");
    record.organizationId = readCanonicalUuidField(value["organization_id"], "organization_id");
    record.name = readStringField(value["name"], "name");
    record.phoneDisplay = readStringField(value["phone_display"], "phone_display");
    record.phoneCanonical = readDirectoryOptionalText(value, "phone_canonical");
    record.documentNumber = readDirectoryOptionalText(value, "document_number");
    record.documentNote = readDirectoryOptionalText(value, "document_note");
    record.referralSource = readDirectoryOptionalText(value, "referral_source");
    // Null is handled in place because readDirectoryOptionalUuid goes through the lowercase
    // reader, while the ids of this record go through the canonical one.
    if (!value["registration_point_id"].is_null()) {
        record.registrationPointId = readCanonicalUuidField(value["registration_point_id"], "registration_point_id");
    }
    record.registrationChannel = readDirectoryOptionalText(value, "registration_channel");
    record.clubCard = readBoolField(value["club_card"], "club_card");
    record.isBlacklisted = readBoolField(value["is_blacklisted"], "is_blacklisted");
    record.blacklistReason = readDirectoryOptionalText(value, "blacklist_reason");
    record.blacklistUpdatedAt = readDirectoryOptionalUtc(value["blacklist_updated_at"], "blacklist_updated_at");
    // Amounts stay text from reading to writing, so they never pass through floating point. Their
    // form is checked further down by requireMoneyText.
    record.balance = readStringField(value["balance"], "balance");
    record.bonusBalance = readStringField(value["bonus_balance"], "bonus_balance");
    record.comment = readDirectoryOptionalText(value, "comment");
    record.createdAt = readUtcTimestampField(value["created_at"], "created_at");
    record.updatedAt = readUtcTimestampField(value["updated_at"], "updated_at");
    record.revision = readIntegerField(value["revision"], "revision");
    // Held only in a local: the struct has no such member, since true is refused below and the
    // writer emits a constant false.
    const bool tombstone = readBoolField(value["tombstone"], "tombstone");

    requireSchemaVersion1(record.schemaVersion);
    // The limit counts code points, not bytes: a name of 255 Cyrillic letters takes 510 bytes in
    // UTF-8 and still fits.
    requireMaxCodePoints(record.name, 255, "name");
    requireMaxCodePoints(record.phoneDisplay, 40, "phone_display");
    if (record.phoneCanonical && !isDirectoryCanonicalPhone(*record.phoneCanonical)) {
        throwContractFormatError("phone_canonical is invalid");
    }
    requireOptionalMaxCodePoints(record.referralSource, 120, "referral_source");
    requireOptionalMaxCodePoints(record.registrationChannel, 40, "registration_channel");
    // The same range is demanded again by formatDirectoryTimestamp, so a time accepted here can
    // also be written back.
    if (record.blacklistUpdatedAt) requireServerDateTimeRange(*record.blacklistUpdatedAt, "blacklist_updated_at");
    requireMoneyText(record.balance, "balance");
    requireMoneyText(record.bonusBalance, "bonus_balance");
    requireServerDateTimeRange(record.createdAt, "created_at");
    requireServerDateTimeRange(record.updatedAt, "updated_at");
    requireIntegerInRange(record.revision, 0, kDirectoryRevisionMax, "revision");
    if (tombstone) throwContractFormatError("client directory payload tombstone must be false");
    return record;
}

// The keys must stay equal to the list in parseClientDirectoryRecord. Apart from the range of the
// times nothing is checked here, so a record filled by hand can produce JSON that the reader
// refuses.
Json clientDirectoryRecordToJson(const ClientDirectoryRecord& record) {
    Json out = Json::object();
    out["schema_version"] = record.schemaVersion;
    out["id"] = record.id;
    out["organization_id"] = record.organizationId;
    out["name"] = record.name;
    out["phone_display"] = record.phoneDisplay;
    out["phone_canonical"] = directoryOptionalText(record.phoneCanonical);
    out["document_number"] = directoryOptionalText(record.documentNumber);
    out["document_note"] = directoryOptionalText(record.documentNote);
    out["referral_source"] = directoryOptionalText(record.referralSource);
    out["registration_point_id"] = directoryOptionalText(record.registrationPointId);
    out["registration_channel"] = directoryOptionalText(record.registrationChannel);
    out["club_card"] = record.clubCard;
    out["is_blacklisted"] = record.isBlacklisted;
    out["blacklist_reason"] = directoryOptionalText(record.blacklistReason);
    out["blacklist_updated_at"] =
        record.blacklistUpdatedAt ? Json(formatDirectoryTimestamp(*record.blacklistUpdatedAt)) : Json(nullptr);
    out["balance"] = record.balance;
    out["bonus_balance"] = record.bonusBalance;
    out["comment"] = directoryOptionalText(record.comment);
    out["created_at"] = formatDirectoryTimestamp(record.createdAt);
    out["updated_at"] = formatDirectoryTimestamp(record.updatedAt);
    out["revision"] = record.revision;
    out["tombstone"] = false;
    return out;
}

ClientMutationPreconditions parseClientMutationPreconditions(const Json& value) {
    requireDirectoryObject(value, "client mutation preconditions");
    requireExactObjectKeys(value, {"format", "schema_version", "organization_id", "client_id", "observed_head_cursor",
                                   "client_revision", "club_card", "blacklist", "server_time"});
    // The format is judged before the fields are read, but after the key set. A document of
    // another format with other keys therefore fails on its keys, and one with the same keys gets
    // this message.
    if (!value["format"].is_string() || value["format"] != "nurv.client_mutation_preconditions.v2") {
        throwContractFormatError("unsupported client mutation preconditions format");
    }
    ClientMutationPreconditions out;
    out.schemaVersion = readIntegerField(value["schema_version"], "schema_version");
    out.organizationId = readLowercaseUuidField(value["organization_id"], "organization_id");
    out.clientId = readLowercaseUuidField(value["client_id"], "client_id");
    out.observedHeadCursor = readIntegerField(value["observed_head_cursor"], "observed_head_cursor");
    out.clientRevision = readIntegerField(value["client_revision"], "client_revision");
    out.clubCard = readClubCardBaseline(value["club_card"]);
    out.blacklist = readBlacklistBaseline(value["blacklist"]);
    // Read without the optional helper, since that one would turn null into no value and this time
    // is required. The price is the separate UTC suffix check below.
    const Instant serverTime = readZonedTimestampField(value["server_time"], "server_time");
    if (out.schemaVersion != 2) throwContractFormatError("schema_version must be 2");
    // With the type's maximum as upper bound, the only cursors refused here are negative ones.
    requireIntegerInRange(out.observedHeadCursor, 0, INT64_MAX, "observed_head_cursor");
    requireIntegerInRange(out.clientRevision, 0, kDirectoryRevisionMax, "client_revision");
    const std::string& serverText = value["server_time"].get_ref<const std::string&>();
    if (!serverText.ends_with("Z") && !serverText.ends_with("+00:00")) {
        throwContractFormatError("server_time must be UTC");
    }
    out.serverTime = serverTime;
    return out;
}

// Writes the members as they are. The rules on source, status and issue kind hold in the output
// only if the baseline came from the reader or was built to satisfy them.
Json clubCardBaselineToJson(const ClubCardBaseline& baseline) {
    Json out = Json::object();
    out["revision"] = baseline.revision;
    out["source"] = baseline.source;
    out["status"] = baseline.status;
    out["card_issue_id"] = directoryOptionalText(baseline.cardIssueId);
    out["next_issue_kind"] = directoryOptionalText(baseline.nextIssueKind);
    return out;
}

// Times go through formatServerUtcTimestamp here and through formatDirectoryTimestamp in the
// directory record. Compare instants between the two documents, never their time text.
Json blacklistBaselineToJson(const BlacklistBaseline& baseline) {
    Json out = Json::object();
    out["revision"] = baseline.revision;
    out["source"] = baseline.source;
    out["is_blacklisted"] = baseline.isBlacklisted;
    out["reason"] = directoryOptionalText(baseline.reason);
    out["expires_at"] = baseline.expiresAt ? Json(formatServerUtcTimestamp(*baseline.expiresAt)) : Json(nullptr);
    out["updated_at"] = baseline.updatedAt ? Json(formatServerUtcTimestamp(*baseline.updatedAt)) : Json(nullptr);
    return out;
}

// The format name is a constant, but schema_version is taken from the struct. Any value other than
// the default 2 is written unchanged and then refused by the reader.
Json clientMutationPreconditionsToJson(const ClientMutationPreconditions& preconditions) {
    Json out = Json::object();
    out["format"] = "nurv.client_mutation_preconditions.v2";
    out["schema_version"] = preconditions.schemaVersion;
    out["organization_id"] = preconditions.organizationId;
    out["client_id"] = preconditions.clientId;
    out["observed_head_cursor"] = preconditions.observedHeadCursor;
    out["client_revision"] = preconditions.clientRevision;
    out["club_card"] = clubCardBaselineToJson(preconditions.clubCard);
    out["blacklist"] = blacklistBaselineToJson(preconditions.blacklist);
    out["server_time"] = formatServerUtcTimestamp(preconditions.serverTime);
    return out;
}

// Returns silently on agreement and throws on the first difference. Identity, revision and
// blacklist flag must agree for every source; how strictly reason and time are compared depends on
// the blacklist source.
void checkBaselineMatchesDirectory(const std::string& clientId, const ClientDirectoryRecord& record,
                                   std::int64_t expectedRevision, const std::string& organizationId,
                                   const ClientMutationPreconditions& preconditions) {
    const BlacklistBaseline& blacklist = preconditions.blacklist;
    // The expected revision is held against both documents. With 7 expected, a record at 7 and
    // preconditions at 6 fail, and so do two documents that agree with each other on 6.
    if (record.organizationId != organizationId || record.id != clientId || record.revision != expectedRevision ||
        preconditions.clientRevision != expectedRevision || record.isBlacklisted != blacklist.isBlacklisted) {
        raiseDirectoryMismatch("Server baseline differs from the exact client directory record.");
    }
    if (blacklist.source == "legacy_client_fallback") {
        // Presence is compared first, so the baseline's time is dereferenced only when both sides
        // have one. Two absent times count as the same.
        const bool sameTime = record.blacklistUpdatedAt.has_value() == blacklist.updatedAt.has_value() &&
                              (!record.blacklistUpdatedAt || record.blacklistUpdatedAt->microsSinceEpoch() ==
                                                                 blacklist.updatedAt->microsSinceEpoch());
        // A fallback baseline must equal the record's reason and time exactly, even for a client
        // who is not blacklisted.
        if (record.blacklistReason != blacklist.reason || !sameTime) {
            raiseDirectoryMismatch("Legacy blacklist fallback differs from the client directory.");
        }
        return;
    }
    // The reason counts only while the client is blacklisted. A "v3_event" that lifted the entry
    // still has its audit reason, which the record need not repeat.
    if (blacklist.isBlacklisted && record.blacklistReason != blacklist.reason) {
        raiseDirectoryMismatch("Projected blacklist reason differs from the client directory.");
    }
    // A record without a time is accepted. When both are present they are compared as
    // microseconds, so "Z" and "+00:00" spellings of one moment agree.
    if (record.blacklistUpdatedAt && blacklist.updatedAt &&
        record.blacklistUpdatedAt->microsSinceEpoch() != blacklist.updatedAt->microsSinceEpoch()) {
        raiseDirectoryMismatch("Projected blacklist time differs from the client directory.");
    }
}

}  // namespace nurv
