/*
 * Turns the bootstrap JSON into a ClientPilotBootstrap and back. Reading first settles the key set
 * and the format text, then takes the fields one by one and stops at the first that breaks its
 * rule, so a caller gets either a complete value or an exception. Writing applies no rules of its
 * own and puts out what the struct holds.
 */
#include "commands/binding/client_pilot_bootstrap.h"

#include "commands/fields/command_syntax.h"
#include "core/base/errors.h"
#include "core/json/contract_readers.h"
#include "core/json/contract_timestamps.h"

#include <string_view>

namespace nurv {

namespace {

constexpr std::string_view kBootstrapFieldName = "client pilot bootstrap response";

// Expects the key to be present, which the key check in readClientPilotBootstrap ensures. The
// refusal names the key, so one helper serves all the id fields.
std::string bootstrapUuid(const Json& object, std::string_view key) {
    const Json& value = object.at(std::string(key));
    if (!value.is_string() || !isCanonicalUuidText(value.get<std::string>())) {
        throwContractFormatError(std::string(key) + " must be a lowercase UUID");
    }
    return value.get<std::string>();
}

}  // namespace

ClientPilotBootstrap readClientPilotBootstrap(const Json& value) {
    const Json object = readJsonObjectField(value, kBootstrapFieldName);
    // Nine members with these nine names present leave no room for an unknown key; the count alone
    // would let a misspelled name through. The at() calls further down rely on this.
    if (object.size() != 9 || !object.contains("format") || !object.contains("organization_id") ||
        !object.contains("point_id") || !object.contains("user_id") || !object.contains("device_id") ||
        !object.contains("actor_employee_id") || !object.contains("role") ||
        !object.contains("user_authorization_epoch") || !object.contains("server_time")) {
        throwContractFormatError("response keys do not match its contract");
    }
    const Json& format = object.at("format");
    if (!format.is_string() || format.get<std::string>() != kClientPilotBootstrapFormat) {
        throwContractFormatError("unsupported client pilot bootstrap format");
    }
    ClientPilotBootstrap bootstrap;
    bootstrap.userAuthorizationEpoch =
        readIntegerField(object.at("user_authorization_epoch"), "user_authorization_epoch");
    // Zero is refused as well, so the struct's default of 0 cannot come out of a successful read.
    if (bootstrap.userAuthorizationEpoch <= 0) throwContractFormatError("user_authorization_epoch must be positive");
    bootstrap.organizationId = bootstrapUuid(object, "organization_id");
    bootstrap.pointId = bootstrapUuid(object, "point_id");
    bootstrap.userId = bootstrapUuid(object, "user_id");
    bootstrap.deviceId = bootstrapUuid(object, "device_id");
    // Null is the one way to say that there is no acting employee, and it leaves the optional
    // empty. Any other value must pass the same UUID rule as the other ids.
    if (!object.at("actor_employee_id").is_null())
        bootstrap.actorEmployeeId = bootstrapUuid(object, "actor_employee_id");
    const Json& role = object.at("role");
    // The match is exact and case-sensitive: "admin" passes, "Admin" does not.
    if (!role.is_string() || (role != "super_admin" && role != "admin" && role != "manager" && role != "employee")) {
        throwContractFormatError("role must be a canonical server role");
    }
    bootstrap.role = role.get<std::string>();
    // Replaces the timestamp reader's own message with one fixed text. Other exception types pass
    // through unchanged.
    try {
        bootstrap.serverTime = readUtcTimestampField(object.at("server_time"), "server_time");
    } catch (const ContractFormatError&) {
        throwContractFormatError("server_time must be an ISO-8601 UTC timestamp");
    }
    return bootstrap;
}

Json encodeClientPilotBootstrap(const ClientPilotBootstrap& bootstrap) {
    Json object = Json::object();
    object["format"] = kClientPilotBootstrapFormat;
    object["organization_id"] = bootstrap.organizationId;
    object["point_id"] = bootstrap.pointId;
    object["user_id"] = bootstrap.userId;
    object["device_id"] = bootstrap.deviceId;
    // The key is written even without an employee, because the reader insists on all nine keys.
    object["actor_employee_id"] = bootstrap.actorEmployeeId ? Json(*bootstrap.actorEmployeeId) : Json(nullptr);
    object["role"] = bootstrap.role;
    object["user_authorization_epoch"] = bootstrap.userAuthorizationEpoch;
    object["server_time"] = formatUtcIsoTimestamp(bootstrap.serverTime);
    return object;
}

}  // namespace nurv
