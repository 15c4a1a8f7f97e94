/*
 * Turns high-water records into canonical text and back under one set of rules.
 * makeSecureHighWaterRecord holds the field and state rules: the encoder runs it before writing,
 * and the validator runs it as its last step, once the text's size, spelling, keys and types have
 * passed. secureHighWaterReadResultOf wraps the validator so that a stored text that breaks a rule
 * becomes a result without a record instead of an exception. sameHighWaterRead then compares two
 * such results by presence and text digest.
 */
#include "commands/host/high_water_record.h"

#include "commands/fields/command_syntax.h"
#include "commands/fields/contract_field_rules.h"
#include "core/base/errors.h"
#include "core/crypto/digests.h"
#include "core/errors/errors_pilot.h"
#include "core/json/canonical_json.h"
#include "core/json/contract_readers.h"
#include "core/json/contract_timestamps.h"

#include <limits>
#include <utility>
#include <vector>

namespace nurv {

namespace {

constexpr std::string_view kHighWaterNilUuid = "00000000-0000-0000-0000-000000000000";
constexpr std::size_t kHighWaterReasonMaxLength = 80;

[[noreturn]] void highWaterRefuse(const char* code) { throw NurvV3ClientPilotSecureHighWaterException(code); }

// Index 14 is the first digit of the third group (8 digits, a dash, 4 digits and a dash come
// before it), where a UUID holds its version. The form test must come first so that the index is
// in range.
bool highWaterIsUuidV4(std::string_view text) { return isCanonicalUuidText(text) && text[14] == '4'; }

// ^[a-z][a-z0-9_]{0,79}$
bool highWaterIsReasonCode(std::string_view text) {
    if (text.empty() || text.size() > kHighWaterReasonMaxLength) return false;
    if (text[0] < 'a' || text[0] > 'z') return false;
    for (char c : text) {
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_')) return false;
    }
    return true;
}

// Parsed non-negative integers are held as unsigned, so both forms are handled. The sign test
// keeps a negative expected value from wrapping in the cast: -1 would become 18446744073709551615
// and match that number.
bool highWaterIsIntegerValue(const Json& value, std::int64_t expected) {
    if (value.is_number_unsigned())
        return expected >= 0 && value.get<std::uint64_t>() == static_cast<std::uint64_t>(expected);
    return value.is_number_integer() && value.get<std::int64_t>() == expected;
}

bool highWaterIsText(const Json& value, std::string_view expected) {
    return value.is_string() && value.get<std::string>() == expected;
}

std::int64_t highWaterInteger(const Json& value) {
    if (!value.is_number_integer()) highWaterRefuse("secure_high_water_integer_invalid");
    // 9223372036854775808 fits the unsigned form but not std::int64_t, so without this test it
    // would be read as a negative number.
    if (value.is_number_unsigned() &&
        value.get<std::uint64_t>() > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
        highWaterRefuse("secure_high_water_integer_invalid");
    }
    return value.get<std::int64_t>();
}

std::string highWaterText(const Json& value) {
    if (!value.is_string() || value.get<std::string>().empty()) highWaterRefuse("secure_high_water_string_invalid");
    return value.get<std::string>();
}

// A UTC date-time text that prints back to itself in the record's form.
Instant highWaterTime(const Json& value) {
    if (!value.is_string() || value.get<std::string>().empty()) highWaterRefuse("secure_high_water_time_invalid");
    const std::string text = value.get<std::string>();
    const std::optional<Instant> parsed = Instant::parseIso8601(text);
    // Printing the instant again and comparing refuses other spellings of the same moment, so each
    // time has one accepted text.
    if (!parsed || !parsed->isUtc() || formatUtcIsoTimestamp(*parsed) != text) {
        highWaterRefuse("secure_high_water_time_invalid");
    }
    return *parsed;
}

}  // namespace

// The first failing check decides the code: a bad boot session is reported even when the record
// version is wrong too.
SecureHighWaterRecord makeSecureHighWaterRecord(SecureHighWaterRecord fields) {
    // Equal moments given with another offset end up in UTC, the form the encoder prints and
    // highWaterTime accepts.
    fields.trustedServerTimeHighWater = fields.trustedServerTimeHighWater.toUtc();
    fields.localWallTimeHighWater = fields.localWallTimeHighWater.toUtc();
    // The nil UUID has the right form, so it needs a test of its own.
    if (!isLowercaseUuidText(fields.bootSessionId) || fields.bootSessionId == kHighWaterNilUuid) {
        highWaterRefuse("secure_high_water_boot_session_invalid");
    }
    if (fields.recordVersion < 1 || !highWaterIsUuidV4(fields.installationId) ||
        !isLowerHexText(fields.bindingDigest, 64) || fields.monotonicUptimeHighWaterMs < 0) {
        highWaterRefuse("secure_high_water_field_invalid");
    }
    if (fields.state == NurvV3ClientPilotSecureHighWaterState::active) {
        // An active record must name a binding, so the no-binding digest is refused here. It
        // passes the hex test above and stays allowed for a blocked record.
        if (fields.reason.has_value() || fields.bindingDigest == kSecureHighWaterNoBindingDigest) {
            highWaterRefuse("secure_high_water_active_invalid");
        }
    } else if (!fields.reason.has_value() || !highWaterIsReasonCode(*fields.reason)) {
        highWaterRefuse("secure_high_water_blocked_invalid");
    }
    return fields;
}

SecureHighWaterRecord makeBlockedSecureHighWaterRecord(SecureHighWaterRecord fields, std::string reason) {
    // A state or reason already in the fields is overwritten. The other fields must be valid,
    // because the call below checks the whole record.
    fields.state = NurvV3ClientPilotSecureHighWaterState::blocked;
    fields.reason = std::move(reason);
    return makeSecureHighWaterRecord(std::move(fields));
}

std::string encodeSecureHighWaterRecord(const SecureHighWaterRecord& given) {
    // A record built field by field is checked like a made one before it is written.
    const SecureHighWaterRecord record = makeSecureHighWaterRecord(given);
    // The presence of the checkpoint alone picks the version, so the format text, schema number
    // and key set agree, as the validator requires.
    const bool withCheckpoint = record.cashPayoutCheckpoint.has_value();
    Json object = Json::object();
    object["format"] = withCheckpoint ? kSecureHighWaterFormatV2 : kSecureHighWaterFormatV1;
    object["schema_version"] = withCheckpoint ? 2 : 1;
    if (withCheckpoint) object["cash_payout_checkpoint"] = encodeCashPayoutCheckpoint(*record.cashPayoutCheckpoint);
    object["record_version"] = record.recordVersion;
    object["installation_id"] = record.installationId;
    object["binding_sha256"] = record.bindingDigest;
    object["trusted_server_time_high_water"] = formatUtcIsoTimestamp(record.trustedServerTimeHighWater);
    object["local_wall_time_high_water"] = formatUtcIsoTimestamp(record.localWallTimeHighWater);
    object["monotonic_uptime_high_water_ms"] = record.monotonicUptimeHighWaterMs;
    object["boot_session_id"] = record.bootSessionId;
    object["state"] = std::string(enumValueName(record.state));
    // The key is written as null when there is no reason, since the validator counts it among the
    // required keys.
    object["reason"] = record.reason ? Json(*record.reason) : Json(nullptr);
    std::string text = encodeCanonicalJson(object);
    // The size is counted in bytes and the validator applies the same limit, so a record that is
    // too long fails here and not when it is read back.
    if (text.size() > kSecureHighWaterMaxBytes) highWaterRefuse("secure_high_water_record_too_large");
    return text;
}

// The stages build on each other: size before parsing, canonical spelling before any member is
// read, the key set before the values. The later at() calls rely on the key check having passed.
SecureHighWaterRecord validateSecureHighWaterRecord(std::string_view text) {
    if (text.empty() || text.size() > kSecureHighWaterMaxBytes)
        highWaterRefuse("secure_high_water_record_size_invalid");
    const std::optional<Json> decoded = tryParseJson(text);
    if (!decoded) highWaterRefuse("secure_high_water_json_invalid");
    std::string canonical;
    // The encoder's own FormatError is turned into the record's code, so callers see one kind of
    // failure for a text that is not canonical.
    try {
        canonical = encodeCanonicalJson(*decoded);
    } catch (const FormatError&) {
        highWaterRefuse("secure_high_water_not_canonical");
    }
    // A text with the right values in another spelling is refused, although it parses.
    if (canonical != text) highWaterRefuse("secure_high_water_not_canonical");
    const Json& value = *decoded;
    if (!value.is_object()) highWaterRefuse("secure_high_water_object_invalid");

    const Json* format = findMember(value, "format");
    const Json* schema = findMember(value, "schema_version");
    // Both members must say version 2. A version 2 format with schema 1 is measured against the 11
    // keys of version 1: with a checkpoint its 12 keys fail the count, and without one it ends as
    // an unsupported version.
    const bool version2 = format != nullptr && schema != nullptr &&
                          highWaterIsText(*format, kSecureHighWaterFormatV2) && highWaterIsIntegerValue(*schema, 2);
    std::vector<std::string_view> keys = {"format",
                                          "schema_version",
                                          "record_version",
                                          "installation_id",
                                          "binding_sha256",
                                          "trusted_server_time_high_water",
                                          "local_wall_time_high_water",
                                          "monotonic_uptime_high_water_ms",
                                          "boot_session_id",
                                          "state",
                                          "reason"};
    if (version2) keys.push_back("cash_payout_checkpoint");
    // An equal count together with every expected key found means that no unknown key is present.
    if (value.size() != keys.size()) highWaterRefuse("secure_high_water_keys_invalid");
    for (std::string_view key : keys) {
        if (findMember(value, key) == nullptr) highWaterRefuse("secure_high_water_keys_invalid");
    }
    // The pointers can be followed here because the loop above has refused a text that lacks
    // either key.
    if (!version2 && !(highWaterIsText(*format, kSecureHighWaterFormatV1) && highWaterIsIntegerValue(*schema, 1))) {
        highWaterRefuse("secure_high_water_version_unsupported");
    }

    SecureHighWaterRecord fields;
    const std::string state = highWaterText(value.at("state"));
    const std::optional<NurvV3ClientPilotSecureHighWaterState> parsedState =
        parseEnumValueName<NurvV3ClientPilotSecureHighWaterState>(state);
    if (!parsedState) highWaterRefuse("secure_high_water_state_invalid");
    fields.state = *parsedState;
    // A bad checkpoint raises the FormatError of its reader, which passes through unchanged, so
    // callers must be ready for both exception types.
    if (version2) fields.cashPayoutCheckpoint = readCashPayoutCheckpoint(value.at("cash_payout_checkpoint"));
    fields.recordVersion = highWaterInteger(value.at("record_version"));
    fields.monotonicUptimeHighWaterMs = highWaterInteger(value.at("monotonic_uptime_high_water_ms"));
    fields.installationId = highWaterText(value.at("installation_id"));
    fields.bindingDigest = highWaterText(value.at("binding_sha256"));
    fields.bootSessionId = highWaterText(value.at("boot_session_id"));
    const Json& reason = value.at("reason");
    // Null leaves the reason unset, while an empty text is refused and not taken as no reason.
    if (!reason.is_null()) fields.reason = highWaterText(reason);
    fields.trustedServerTimeHighWater = highWaterTime(value.at("trusted_server_time_high_water"));
    fields.localWallTimeHighWater = highWaterTime(value.at("local_wall_time_high_water"));
    // The rules that join fields, such as state with reason, are checked here once all values are
    // in place.
    return makeSecureHighWaterRecord(std::move(fields));
}

SecureHighWaterReadResult secureHighWaterReadResultOf(const std::optional<std::string>& storedText) {
    SecureHighWaterReadResult result;
    if (!storedText) return result;
    result.present = true;
    // The digest is taken before validation, so even an unreadable text can be recognised by a
    // later comparison.
    result.textSha256 = sha256HexOfText(*storedText);
    try {
        result.record = validateSecureHighWaterRecord(*storedText);
    } catch (const NurvV3ClientPilotSecureHighWaterException&) {
        // A text that does not read leaves the record out; the anchor decides what follows.
    } catch (const FormatError&) {
        // The same for a checkpoint that does not read.
    }
    return result;
}

// The records are left out: two different unreadable texts both lack one, yet their digests tell
// them apart. Two empty slots compare equal, as neither has a digest.
bool sameHighWaterRead(const SecureHighWaterReadResult& a, const SecureHighWaterReadResult& b) {
    return a.present == b.present && a.textSha256 == b.textSha256;
}

}  // namespace nurv
