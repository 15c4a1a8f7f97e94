#pragma once
// The writer of clients on the current backend. A new client (or a club
// card given to a client found by phone) is a client_resolve_or_create
// business command with the clients row as its local projection; a change
// of a saved client is a direct clients write whose outbox event merges
// into the client's unsent one. Each write is one transaction of the main
// database; every check runs before it.

#include "cache/records/client_record.h"
#include "cache/store/cached_entity_record.h"
#include "core/base/json.h"
#include "core/sqlite/sqlite_database.h"

#include <cstdint>
#include <optional>
#include <string>

namespace nurv {

class BusinessOperationStore;

// The key a cached client is indexed on by phone: the first of its
// normalized_phone, phone_normalized and phone members that is not null,
// when that is already canonical ("+7" and ten digits), which the phone
// rule then gives back unchanged; NULL for any other client, whose phone
// only the rule itself can tell.
inline constexpr const char* kClientPhoneKeyExpression =
    "(CASE WHEN json_valid(payload_json) AND coalesce(json_extract(payload_json, '$.normalized_phone'), "
    "json_extract(payload_json, '$.phone_normalized'), json_extract(payload_json, '$.phone')) GLOB "
    "'+7[0-9][0-9][0-9][0-9][0-9][0-9][0-9][0-9][0-9][0-9]' THEN coalesce(json_extract(payload_json, "
    "'$.normalized_phone'), json_extract(payload_json, '$.phone_normalized'), json_extract(payload_json, '$.phone')) "
    "END)";

// CREATE INDEX IF NOT EXISTS idx_next_client_phone over the clients rows of
// the entity cache on kClientPhoneKeyExpression; idempotent. Without it a
// client creation reads every cached client's payload.
void ensureClientPhoneIndex(SqliteDatabase& db);

struct ClientIdentityInput {
    std::string lastName;
    std::string firstName;
    std::string middleName;
    std::string phone;  // as typed (new client) or already normalised (saved client)
    std::string documentNumber;
    std::string comment;  // the card's address line
    std::string referralSource;
    bool clubCard = false;
    std::string registrationPromoCode;
    bool passportCleared = false;  // an emptied document number erases the stored one
};

struct ClientIdentityResult {
    std::string clientId;
    bool created = false;
};

// The last, first and middle name, each trimmed, empty ones dropped, joined
// with one blank.
std::string identityRequestFullName(const ClientIdentityInput& input);

// The clients entity payload over an optional earlier one (whose other keys
// stay). Registration point keys only when given; registration_channel
// "point" with a registration point or without an earlier payload.
Json buildClientEntityPayload(const std::optional<std::string>& createdAt, const ClientIdentityInput& input,
                              const std::string& clientId, const Json* earlier, std::int64_t revision,
                              const std::string& updatedAt, const std::string& registrationPointId = {},
                              const std::string& registrationPointName = {});

class ClientIdentityService {
public:
    explicit ClientIdentityService(BusinessOperationStore& store);

    // Without an existing client: creates the client, or finds the live one
    // with the identity phone (then writes nothing unless it is given a club
    // card). With one: changes that client.
    ClientIdentityResult resolveOrCreateClientIdentity(const std::string& actorEmployeeId,
                                                       const ClientIdentityInput& input, const std::string& pointId,
                                                       const std::string& pointName,
                                                       const ClientRecord* existing = nullptr);

    ClientIdentityResult buildClientResolveOrCreateCommand(const std::string& actorEmployeeId,
                                                           const ClientIdentityInput& input, const std::string& phone,
                                                           const std::string& pointId, const std::string& pointName,
                                                           const CachedEntityRecord* found);

    // The newest live cached client whose phone (normalised_phone, else
    // phone_normalized, else phone) has this canonical form, other than the
    // excluded id.
    std::optional<CachedEntityRecord> findLiveClientByPhone(const std::string& phone,
                                                            const std::optional<std::string>& excludedEntityId = {});

    // The payload of the client's oldest never-sent Pending clients event.
    std::optional<Json> readPendingClientEventPayload(SqliteDatabase& tx, const std::string& entityId);

private:
    ClientIdentityResult changeClient(const ClientIdentityInput& input, std::optional<std::string> entityId,
                                      std::optional<CachedEntityRecord> stored);

    BusinessOperationStore& store_;
};

}  // namespace nurv
