/*
 * Verifies a signed tariff schedule and selects the tariffs in force at a given time. A document
 * passes through checks of shape, scope, time window and entries before its signer is looked up
 * and the signature is verified over a canonical text made from the received JSON, not from the
 * parsed fields. Last, the trusted time must lie in the schedule's window. The same selection then
 * serves callers with a time of their own. A failed check throws, so no partly checked schedule is
 * returned.
 */
#include "rentals/operations/authority/nurv_v3_rental_tariff_verifier.h"

#include "core/base/errors.h"
#include "core/json/canonical_json.h"
#include "core/json/contract_readers.h"
#include "rentals/operations/authority/canonical_utc_time.h"

#include <algorithm>

namespace nurv {

namespace {

[[noreturn]] void failSchedule(const char* text) { throw FormatError(text); }

const std::set<std::string, std::less<>>& scheduleDocumentKeys() {
    static const std::set<std::string, std::less<>> keys = {
        "format", "organization_id", "point_id", "observed_at", "valid_until", "entries", "key_id", "signature_hex"};
    return keys;
}

const std::set<std::string, std::less<>>& scheduleEntryKeys() {
    static const std::set<std::string, std::less<>> keys = {"tariff_id", "version", "effective_from", "state",
                                                            "tariff"};
    return keys;
}

bool isScheduleVersionNumber(const Json& value) {
    if (!value.is_number_integer()) return false;
    // Compared while still unsigned, because a value beyond the signed range would turn negative
    // when converted.
    if (value.is_number_unsigned()) return value.get<std::uint64_t>() <= static_cast<std::uint64_t>(kTariffVersionMax);
    const std::int64_t number = value.get<std::int64_t>();
    return number >= 1 && number <= kTariffVersionMax;
}

bool isLowerHexSignature(const Json& value) {
    if (!value.is_string()) return false;
    const std::string& text = value.get_ref<const std::string&>();
    // An Ed25519 signature has 64 bytes, hence 128 digits. Upper-case digits are refused, so a
    // signature has one accepted spelling.
    return text.size() == 128 && std::all_of(text.begin(), text.end(),
                                             [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

// An available entry's version must be the entry's, of the schedule's scope.
void requireEntryMatchesVersion(const TariffScheduleEntry& entry, const TariffVersion& version,
                                const std::string& organizationId, const std::string& pointId,
                                const Instant& observedAt) {
    // The binary search relies on parseTariffVersion having sorted point_ids. A version published
    // at the very moment of observation is accepted; one published later is not.
    const bool matches = version.organization_id == organizationId &&
                         std::binary_search(version.point_ids.begin(), version.point_ids.end(), pointId) &&
                         version.tariff_id == entry.tariff_id && version.version == entry.version &&
                         version.effective_from == entry.effective_from && version.effective_from.isUtc() &&
                         entry.effective_from.isUtc() && !(version.published_at > observedAt);
    if (!matches) failSchedule("Schedule entry mismatch");
}

TariffScheduleEntry readScheduleEntry(const Json& value, const TariffScheduleEntry* previous,
                                      const std::string& organizationId, const std::string& pointId,
                                      const Instant& observedAt, const Instant& validUntil) {
    requireExactScheduleKeys(value, scheduleEntryKeys());
    const Json& id = value["tariff_id"];
    const Json& number = value["version"];
    if (!id.is_string() || !isScheduleUuid(id.get_ref<const std::string&>()) || !isScheduleVersionNumber(number)) {
        failSchedule("Invalid schedule order");
    }
    TariffScheduleEntry entry;
    entry.tariff_id = id.get<std::string>();
    entry.version = number.get<std::int64_t>();
    // Entries must rise strictly by tariff id and then by version. With ids a < b, the order a/1,
    // a/3, b/1 passes, while a/3 followed by a/3 or a/2 fails, which also rules out duplicates.
    if (previous != nullptr && (entry.tariff_id < previous->tariff_id ||
                                (entry.tariff_id == previous->tariff_id && entry.version <= previous->version))) {
        failSchedule("Invalid schedule order");
    }
    entry.effective_from = parseCanonicalScheduleTime(value["effective_from"]);
    // An entry may begin after observed_at, announcing a coming version, but one that begins at or
    // after valid_until could never take effect in this schedule.
    if (!(entry.effective_from < validUntil)) failSchedule("Entry outside schedule");
    const Json& state = value["state"];
    // A withdrawn entry leaves with `tariff` empty, and this emptiness is how
    // effectiveTariffScheduleEntries recognizes it.
    if (state == "withdrawn") {
        if (!value["tariff"].is_null()) failSchedule("Withdrawal discloses tariff");
        return entry;
    }
    if (state != "available") failSchedule("Unknown schedule state");
    const TariffVersion version = parseTariffVersion(value["tariff"]);
    requireEntryMatchesVersion(entry, version, organizationId, pointId, observedAt);
    entry.tariff = version;
    return entry;
}

// The canonical text of the whole document, and the signed message: the
// domain line and the canonical text without signature_hex. The document is
// put in canonical form once; both texts are written from that copy.
struct ScheduleTexts {
    std::string document;
    std::string message;
};

ScheduleTexts scheduleTexts(const Json& value) {
    Json canonical = canonicalizeJsonValue(value);
    ScheduleTexts texts;
    texts.document = writeCompactJson(canonical);
    // A signature cannot cover itself, so its field is removed before the signed text is written.
    // `document` was written beforehand and keeps it.
    canonical.erase("signature_hex");
    const std::string signedPart = writeCompactJson(canonical);
    // The limit applies to the canonical text without signature and domain line; a text of exactly
    // the limit passes.
    if (signedPart.size() > kTariffScheduleMaxSignedBytes) failSchedule("Schedule too large");
    // The domain line is part of the message, so a signature made by the same key over the bare
    // canonical text does not verify here.
    texts.message = std::string(kTariffScheduleSignatureDomain) + '\n' + signedPart;
    return texts;
}

}  // namespace

bool isScheduleUuid(std::string_view text) { return isLowercaseUuidText(text); }

void requireExactScheduleKeys(const Json& value, const std::set<std::string, std::less<>>& keys) {
    // Object keys are unique, so an equal count together with only known keys proves that none is
    // missing. A misspelt key keeps the count and is caught by the loop.
    if (!value.is_object() || value.size() != keys.size()) failSchedule("Invalid schedule shape");
    for (const auto& [key, member] : value.items()) {
        if (keys.find(key) == keys.end()) failSchedule("Invalid schedule shape");
    }
}

// Each way a time can fail has its own text. failSchedule does not return, so the failing cases
// cannot run into the next one.
Instant parseCanonicalScheduleTime(const Json& value) {
    if (!value.is_string()) failSchedule("Expected canonical schedule time");
    const CanonicalUtcTime time = readCanonicalUtcTime(value.get_ref<const std::string&>());
    switch (time.reading) {
        case CanonicalUtcTimeReading::canonical:
            return *time.instant;
        case CanonicalUtcTimeReading::notThePattern:
            failSchedule("Expected canonical schedule time");
        case CanonicalUtcTimeReading::notATime:
            failSchedule("Invalid schedule time");
        // The text names an instant but is not written the canonical way; it leaves the switch for
        // the last text below.
        case CanonicalUtcTimeReading::notItsRendering:
            break;
    }
    failSchedule("Invalid schedule date");
}

TariffSchedule parseTariffSchedule(const SignatureKeyring& keyring, const Json& value,
                                   const std::string& expectedOrganizationId, const std::string& expectedPointId,
                                   const Instant& trustedTime) {
    requireExactScheduleKeys(value, scheduleDocumentKeys());
    // The expected ids are checked for form as well, so a malformed scope from the caller fails
    // even if the document repeats it exactly.
    if (value["format"] != kTariffScheduleFormat || !isScheduleUuid(expectedOrganizationId) ||
        !isScheduleUuid(expectedPointId) || value["organization_id"] != expectedOrganizationId ||
        value["point_id"] != expectedPointId) {
        failSchedule("Schedule scope mismatch");
    }
    TariffSchedule schedule;
    schedule.organization_id = expectedOrganizationId;
    schedule.point_id = expectedPointId;
    schedule.observed_at = parseCanonicalScheduleTime(value["observed_at"]);
    schedule.valid_until = parseCanonicalScheduleTime(value["valid_until"]);
    const std::int64_t window = (schedule.valid_until - schedule.observed_at).count();
    // Both times are UTC instants and the difference is in microseconds. A window of exactly the
    // maximum passes; an empty or reversed one does not.
    if (window <= 0 || window > kTariffScheduleMaxWindowMicros) failSchedule("Invalid schedule window");
    const Json& entries = value["entries"];
    if (!entries.is_array() || entries.size() > kTariffScheduleMaxEntries) failSchedule("Invalid schedule entries");
    schedule.entries.reserve(entries.size());
    for (const Json& entry : entries) {
        // The pointer is used only while the next entry is being read, before push_back adds it,
        // so growth of the vector cannot leave it dangling.
        const TariffScheduleEntry* previous = schedule.entries.empty() ? nullptr : &schedule.entries.back();
        schedule.entries.push_back(readScheduleEntry(entry, previous, expectedOrganizationId, expectedPointId,
                                                     schedule.observed_at, schedule.valid_until));
    }
    const Json& keyId = value["key_id"];
    // A key_id that is not text is treated as an unknown key, so one comparison with end() covers
    // both.
    const auto key = keyId.is_string() ? keyring.find(keyId.get_ref<const std::string&>()) : keyring.end();
    // Has to precede verification: it guarantees that signature_hex is a string, which the
    // reference taken below requires.
    if (key == keyring.end() || !isLowerHexSignature(value["signature_hex"])) failSchedule("Invalid schedule signer");
    ScheduleTexts texts = scheduleTexts(value);
    schedule.document = std::move(texts.document);
    if (!verifyEd25519SignatureWithKey(key->second, texts.message,
                                       value["signature_hex"].get_ref<const std::string&>())) {
        failSchedule("Invalid schedule signature");
    }
    // Called for its window check; the selected tariffs are discarded. A correctly signed schedule
    // is refused when the trusted time is before observed_at or has reached valid_until.
    effectiveTariffScheduleEntries(schedule, trustedTime);
    return schedule;
}

// The highest version that has begun is chosen for each tariff first, and only then are withdrawn
// and ended ones dropped. If version 2 is available and version 3 withdrawn, both begun, the
// tariff is absent from the result; filtering first would bring version 2 back.
std::vector<TariffVersion> effectiveTariffScheduleEntries(const TariffSchedule& schedule, const Instant& time) {
    if (!time.isUtc() || time < schedule.observed_at || !(time < schedule.valid_until)) {
        failSchedule("Schedule outside trusted time window");
    }
    // One entry per tariff: the first met, replaced only by a higher version.
    std::vector<const TariffScheduleEntry*> kept;
    // The views point at ids inside `schedule.entries`, which is not changed here, so they stay
    // valid for the whole function.
    std::map<std::string_view, std::size_t> positionOf;
    for (const TariffScheduleEntry& entry : schedule.entries) {
        // Skipped before versions are compared, so an announced version 3 does not displace
        // version 2 until its start; at the start itself it counts.
        if (entry.effective_from > time) continue;
        // kept.size() is the index the entry will get if it is new. For a known tariff emplace
        // changes nothing and yields the earlier index.
        const auto [it, added] = positionOf.emplace(entry.tariff_id, kept.size());
        if (added) {
            kept.push_back(&entry);
        } else if (entry.version > kept[it->second]->version) {
            kept[it->second] = &entry;
        }
    }
    std::vector<TariffVersion> inForce;
    for (const TariffScheduleEntry* entry : kept) {
        if (!entry->tariff) continue;
        // An ended version is dropped without falling back to a lower one, which keeps to the same
        // rule as a withdrawal.
        if (!isTariffVersionOpenAt(*entry->tariff, time)) continue;
        inForce.push_back(*entry->tariff);
    }
    return inForce;
}

Json tariffScheduleToJson(const TariffSchedule& schedule) {
    // Works from the stored canonical text and not from the parsed fields, so the result still has
    // the key_id and signature_hex that the struct's entries do not carry.
    Json decoded = Json::parse(schedule.document);
    // A stored text that is not an object is a type error of the JSON value.
    static_cast<void>(decoded.get_ref<const Json::object_t&>());
    return decoded;
}

}  // namespace nurv
