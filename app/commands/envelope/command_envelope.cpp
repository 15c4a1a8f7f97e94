/*
 * Turns an untyped JSON command into a CommandEnvelope, then writes it back as JSON or as a
 * SHA-256 digest. Parsing first reads the fields by type, then applies the value rules, then the
 * rules of the named contract, and returns an envelope only if none of them threw. The order of
 * the steps decides which message a command with several faults gets. The payload's canonical text
 * is produced once during parsing and kept in the envelope, so the digest reuses it instead of
 * encoding the payload again.
 */
#include "commands/envelope/command_envelope.h"

#include "commands/envelope/command_payload.h"
#include "commands/envelope/command_payload_contracts.h"
#include "commands/fields/command_syntax.h"
#include "commands/fields/payload_field_checks.h"
#include "core/base/text.h"
#include "core/crypto/digests.h"
#include "core/json/canonical_json.h"
#include "core/json/contract_readers.h"
#include "core/json/contract_timestamps.h"

#include <algorithm>
#include <array>
#include <limits>
#include <string_view>

namespace nurv {

namespace {

// Upper bound for expected_revision, the largest signed 32-bit value, although the field is held
// in 64 bits; client_sequence may use the full 64-bit range.
constexpr std::int64_t kCommandEnvelopeMaxRevision = 2147483647;
constexpr std::size_t kCommandEnvelopeMaxClientVersion = 64;

// Contracts whose envelope does not demand an expected revision.
bool commandEnvelopeRevisionOptional(std::string_view contract) {
    // A contract left out of this list must carry a revision, so a newly added name is strict by
    // default. Being listed only lifts the demand: shop_sale.create.v3 may still send a revision,
    // which is then range-checked.
    static const std::vector<std::string_view> kOptional = {
        "client.create.v3",          "rental.create.v3",        "cash_shift.open.v3",  "cash_operation.record.v3",
        "payroll_advance.record.v3", "salary_payout.record.v3", "shop_sale.create.v3", "repair.create.v3",
        "stock.receive.v3",          "stock.write_off.v3",      "stock.count.v3"};
    return std::find(kOptional.begin(), kOptional.end(), contract) != kOptional.end();
}

// Only JSON null means absent. An empty string goes to the UUID reader like other text, and the
// key itself must be present even when its value is null.
std::optional<std::string> commandEnvelopeOptionalUuid(const Json& value, std::string_view field) {
    if (value.is_null()) return std::nullopt;
    return readLowercaseUuidField(value, field);
}

}  // namespace

const std::vector<std::string_view>& frozenCommandContracts() {
    // The views point at string literals, so the shared vector stays valid for the whole run.
    // Names match exactly, version included: both consent.record.v2 and consent.record.v3 are
    // listed, but client.create.v2 would be refused. A name added here also needs a fitting branch
    // in checkCommandPayloadContract.
    static const std::vector<std::string_view> kContracts = {
        "client.create.v3",
        "client.update.v3",
        "club_card.issue.v2",
        "consent.record.v2",
        "club_card.activate.v2",
        "client.blacklist.set.v1",
        "client.blacklist.clear.v1",
        "consent.record.v3",
        "rental.create.v3",
        "rental.close.v3",
        "rental.cash_payout_adjudicate.v3",
        "cash_shift.open.v3",
        "cash_shift.close.v3",
        "cash_operation.record.v3",
        "cash_operation.correct.v3",
        "payroll_advance.record.v3",
        "salary_payout.record.v3",
        "shop_sale.create.v3",
        "repair.create.v3",
        "repair.update.v3",
        "repair.issue.v3",
        "stock.receive.v3",
        "stock.write_off.v3",
        "stock.count.v3",
    };
    return kContracts;
}

bool isFrozenCommandContract(std::string_view contract) {
    const std::vector<std::string_view>& contracts = frozenCommandContracts();
    return std::find(contracts.begin(), contracts.end(), contract) != contracts.end();
}

CommandEnvelope parseCommandEnvelope(const Json& command) {
    if (!command.is_object()) throwContractFormatError("command must be an object");
    // Must precede the at() calls below, which for a missing key would throw the JSON library's
    // own exception instead of a ContractFormatError.
    requireExactObjectKeys(
        command, {"operation_id", "contract", "organization_id", "point_id", "actor_user_id", "actor_employee_id",
                  "device_id", "occurred_at", "client_sequence", "expected_revision", "dependencies", "payload",
                  "client_version", "schema_version"});
    CommandEnvelope envelope;
    envelope.schemaVersion_ = readIntegerField(command.at("schema_version"), "schema_version");
    envelope.operationId_ = readLowercaseUuidField(command.at("operation_id"), "operation_id");
    envelope.contract_ = readStringField(command.at("contract"), "contract");
    envelope.organizationId_ = readLowercaseUuidField(command.at("organization_id"), "organization_id");
    envelope.pointId_ = readLowercaseUuidField(command.at("point_id"), "point_id");
    envelope.actorUserId_ = readLowercaseUuidField(command.at("actor_user_id"), "actor_user_id");
    envelope.actorEmployeeId_ = commandEnvelopeOptionalUuid(command.at("actor_employee_id"), "actor_employee_id");
    envelope.deviceId_ = readLowercaseUuidField(command.at("device_id"), "device_id");
    envelope.occurredAt_ = readIsoUtcTimestampField(command.at("occurred_at"), "occurred_at");
    envelope.clientSequence_ = readIntegerField(command.at("client_sequence"), "client_sequence");
    const Json& revision = command.at("expected_revision");
    if (!revision.is_null()) envelope.expectedRevision_ = readIntegerField(revision, "expected_revision");
    const std::vector<std::string> dependencies = readDependencyArray(command.at("dependencies"), "dependencies");
    const Json& payload = command.at("payload");
    if (!payload.is_object()) throwContractFormatError("payload must be an object");
    envelope.clientVersion_ = readStringField(command.at("client_version"), "client_version");

    // The first pass over the dependencies already refused wrong types, malformed UUIDs and
    // repeats. This one adds the length limit and the ban on the command's own id, so operationId_
    // has to be filled by now.
    envelope.dependencies_ = readEnvelopeDependencies(dependencies, envelope.operationId_);
    // Runs before the schema_version and contract checks, so a command with schema_version 2 and a
    // payload nested too deeply is refused for its depth. Payload and text come from the same call
    // and must stay a pair, because the digest uses the text and the JSON form uses the payload.
    NormalizedCommandPayload normalized = normalizeCommandPayloadWithText(payload);
    envelope.payload_ = std::move(normalized.payload);
    envelope.payloadCanonicalJson_ = std::move(normalized.canonicalJson);
    if (envelope.schemaVersion_ != 1) throwContractFormatError("schema_version must be 1");
    // Separates two refusals: "rental" fails the syntax check, while "rental.create.v9" is well
    // formed and is refused as unsupported.
    requireContractSyntax(envelope.contract_, "contract");
    if (!isFrozenCommandContract(envelope.contract_)) throwContractFormatError("unsupported frozen NURV v3 contract");
    requireUtcTimestamp(envelope.occurredAt_, "occurred_at");
    requireIntegerInRange(envelope.clientSequence_, 0, std::numeric_limits<std::int64_t>::max(), "client_sequence");
    if (envelope.expectedRevision_)
        requireIntegerInRange(*envelope.expectedRevision_, 0, kCommandEnvelopeMaxRevision, "expected_revision");
    const std::string& contract = envelope.contract_;
    // client.create.v3 is on the optional list, which alone would let a revision through; this
    // rule narrows it to null only.
    if (contract == "client.create.v3" && envelope.expectedRevision_)
        throwContractFormatError("client.create.v3 requires expected_revision=null");
    if (!commandEnvelopeRevisionOptional(contract) && !envelope.expectedRevision_)
        throwContractFormatError(contract + " requires expected_revision");
    if (contract == "client.create.v3" && !envelope.dependencies_.empty())
        throwContractFormatError("client.create.v3 requires an empty dependency list");
    // Needs a finished envelope and a name known to be in the frozen set, since its last branch
    // passes whatever name is left to the client family check.
    checkCommandPayloadContract(envelope);
    if (contract == "consent.record.v3") {
        static constexpr std::int64_t kConsentSkewMicros = 300000000;
        // The dereference relies on the earlier revision rule: consent.record.v3 is not on the
        // optional list, so a null revision has already thrown. Taking the name onto that list
        // would break this line. Revision 0 passes the range check but is refused here.
        const bool revised = *envelope.expectedRevision_ >= 1;
        // Signed distance in microseconds, limited to five minutes either way. With occurred_at
        // 10:00:00, a confirmed_at of 10:05:00 gives 300000000 and passes; one microsecond later
        // is refused.
        const std::int64_t skew = readPayloadTimestamp(envelope.payload_, "confirmed_at").microsSinceEpoch() -
                                  envelope.occurredAt_.microsSinceEpoch();
        if (!revised || skew > kConsentSkewMicros || skew < -kConsentSkewMicros)
            throwContractFormatError("profile consent revision or occurrence is invalid");
    }
    // Counted in UTF-16 units, so a character outside the basic plane counts as two and at most 32
    // of those fit.
    if (utf16Length(envelope.clientVersion_) < 1 ||
        utf16Length(envelope.clientVersion_) > kCommandEnvelopeMaxClientVersion) {
        throwContractFormatError("client_version length must be 1..64");
    }
    return envelope;
}

namespace {

// The fields in their stored order; the payload only when asked for.
Json commandEnvelopeFields(const CommandEnvelope& envelope, bool withPayload) {
    Json object = Json::object();
    object["operation_id"] = envelope.operationId();
    object["contract"] = envelope.contract();
    object["organization_id"] = envelope.organizationId();
    object["point_id"] = envelope.pointId();
    object["actor_user_id"] = envelope.actorUserId();
    // Absence is written as an explicit null, not by dropping the key: the parser requires all
    // fourteen keys, and the digest loop looks each one up with at().
    object["actor_employee_id"] = envelope.actorEmployeeId() ? Json(*envelope.actorEmployeeId()) : Json();
    object["device_id"] = envelope.deviceId();
    // Input may end in "Z" or "+00:00", but the output has one form, so the spelling of the zone
    // does not change the digest.
    object["occurred_at"] = formatServerUtcTimestamp(envelope.occurredAt());
    object["client_sequence"] = envelope.clientSequence();
    object["expected_revision"] = envelope.expectedRevision() ? Json(*envelope.expectedRevision()) : Json();
    object["dependencies"] = envelope.dependencies();
    if (withPayload) object["payload"] = envelope.payload();
    object["client_version"] = envelope.clientVersion();
    object["schema_version"] = envelope.schemaVersion();
    return object;
}

// The fourteen keys in canonical order: plain ASCII, so byte order, the
// UTF-16 order the canonical text sorts by.
constexpr std::array<std::string_view, 14> kCommandEnvelopeSortedKeys = {
    "actor_employee_id", "actor_user_id", "client_sequence",   "client_version", "contract",
    "dependencies",      "device_id",     "expected_revision", "occurred_at",    "operation_id",
    "organization_id",   "payload",       "point_id",          "schema_version"};

}  // namespace

Json commandEnvelopeToJson(const CommandEnvelope& envelope) { return commandEnvelopeFields(envelope, true); }

std::string commandEnvelopeSha256(const CommandEnvelope& envelope) {
    // The canonical text written member by member in key order, the payload's
    // as it was written when the payload was checked.
    const Json fields = commandEnvelopeFields(envelope, false);
    std::string text = "{";
    for (std::string_view key : kCommandEnvelopeSortedKeys) {
        // The text starts as "{", length 1, so the comma is skipped for the first member only.
        if (text.size() > 1) text += ',';
        text += '"';
        text += key;
        text += "\":";
        // The payload was left out of fields, so at("payload") would throw; the conditional
        // evaluates just the chosen side and splices in the stored text.
        text += key == "payload" ? envelope.payloadCanonicalJson_ : encodeCanonicalJson(fields.at(key));
    }
    text += '}';
    return sha256HexOfText(text);
}

}  // namespace nurv
