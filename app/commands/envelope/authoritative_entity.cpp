/*
 * Converts an authoritative entity between JSON and its struct, and checks the payload of cash
 * payout adjudication references. Parsing settles the key set and field types first, then the
 * entity type's syntax and the revision range, and only then normalizes the payload. The reference
 * reader can also be called directly, with expected ids to compare against.
 */
#include "commands/envelope/authoritative_entity.h"

#include "commands/envelope/command_payload.h"
#include "commands/fields/command_syntax.h"
#include "commands/fields/contract_field_rules.h"
#include "core/json/contract_readers.h"

namespace nurv {

AuthoritativeEntity parseAuthoritativeEntity(const Json& value) {
    if (!value.is_object()) throwContractFormatError("authoritative entity must be an object");
    requireExactObjectKeys(value, {"entity_type", "entity_id", "revision", "payload"});
    AuthoritativeEntity entity;
    entity.entityType = readStringField(value.at("entity_type"), "entity_type");
    entity.entityId = readLowercaseUuidField(value.at("entity_id"), "entity_id");
    entity.revision = readIntegerField(value.at("revision"), "revision");
    const Json& payload = value.at("payload");
    // Null is accepted and skips normalization below, leaving the struct's payload as it was
    // initialized.
    if (!payload.is_null() && !payload.is_object()) throwContractFormatError("payload must be an object");
    requireEntityTypeSyntax(entity.entityType);
    requireIntegerInRange(entity.revision, 0, 2147483647, "revision");
    if (!payload.is_null()) entity.payload = normalizeCommandPayload(payload);
    // Called only for its checks; the returned reference is dropped. A null payload, acceptable
    // for other types, fails here because the reader needs the reference's fields.
    if (entity.entityType == kCashPayoutAdjudicationRefsEntityType) {
        static_cast<void>(readCashPayoutAdjudicationRef(entity.payload, entity.entityId, entity.revision));
    }
    return entity;
}

Json authoritativeEntityToJson(const AuthoritativeEntity& entity) {
    Json object = Json::object();
    object["entity_type"] = entity.entityType;
    object["entity_id"] = entity.entityId;
    object["revision"] = entity.revision;
    object["payload"] = entity.payload;
    return object;
}

CashPayoutAdjudicationRef readCashPayoutAdjudicationRef(const Json& payload, std::string_view entityId,
                                                        std::int64_t revision,
                                                        const std::optional<std::string>& expectedId,
                                                        const std::optional<std::string>& expectedOrganization,
                                                        const std::optional<std::string>& expectedPoint) {
    const ContractFieldRules rules(kCashPayoutAdjudicationRefInvalid);
    rules.object(payload, {"format", "id", "organization_id", "point_id", "rental_id", "request_hash"});
    // The revision belongs to the entity, not the payload: a reference at revision 2 is refused
    // even when its payload is well formed.
    rules.require(payload.at("format") == kCashPayoutAdjudicationRefFormat && revision == 1);
    for (const char* key : {"id", "organization_id", "point_id", "rental_id"}) {
        const Json& id = payload.at(key);
        // The type test must come first, because get_ref throws its own JSON type error on a value
        // that is not a string.
        rules.require(id.is_string() && isCanonicalUuidText(id.get_ref<const std::string&>()));
    }
    rules.sha256(payload.at("request_hash"));
    const std::string id = payload.at("id").get<std::string>();
    // Ties the payload to the entity carrying it. The expected values below are compared only when
    // supplied; an absent one skips its check.
    rules.require(id == entityId);
    if (expectedId) rules.require(*expectedId == id);
    if (expectedOrganization) rules.require(*expectedOrganization == payload.at("organization_id"));
    if (expectedPoint) rules.require(*expectedPoint == payload.at("point_id"));
    return CashPayoutAdjudicationRef(payload);
}

}  // namespace nurv
