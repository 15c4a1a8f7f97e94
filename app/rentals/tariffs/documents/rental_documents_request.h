#pragma once
// The requests of the rental documents interface (GET and PUT
// /api/rental-documents) and their gate: next mode and a signed-in
// super-administrator only, the session token (refreshed once after a 401)
// and the installation's device identity; a change of account while the
// token is awaited refuses the request instead of sending it.

#include "core/base/json.h"

#include <QCoroTask>

#include <functional>
#include <optional>
#include <string>

namespace nurv {

class ApiClient;
class SyncDeviceRegistrar;

inline constexpr const char* kRentalDocumentsPath = "/api/rental-documents";
inline constexpr const char* kRentalDocumentsNeedSuperAdminText =
    "Договоры и правила доступны суперадминистратору после входа.";
inline constexpr const char* kRentalDocumentsAccountChangedText = "Учётная запись или устройство изменились.";
inline constexpr const char* kUnsupportedRentalDocumentRouteText = "Unsupported rental document route";

struct RentalDocumentsRequestInputs {
    SyncDeviceRegistrar* registrar = nullptr;
    std::function<bool()> nextMode;
    // The signed-in server user id, none while nobody is signed in.
    std::function<std::optional<std::string>()> actorUserId;
    // The login record's role, none without a login record.
    std::function<std::optional<std::string>()> signedInRole;
};

// One request: GET (2 attempts) or PUT (1 attempt), 30 s in all; any other
// method is an ArgumentError before anything is sent.
QCoro::Task<Json> sendRentalDocumentsRequest(ApiClient& api, std::string method, std::string token,
                                             std::optional<Json> body, std::string deviceId, std::string deviceKey);

// The gate around sendRentalDocumentsRequest.
QCoro::Task<Json> requestRentalDocuments(RentalDocumentsRequestInputs inputs, std::string method,
                                         std::optional<Json> body);

}  // namespace nurv
