#pragma once
// The register connection requests of the settings: providers, connections,
// devices, and the change, check and removal of one provider's connection.
// Each takes the access token first; the keys a person enters for a
// provider never reach a log line or an error text.

#include "core/base/json.h"

#include <QCoroTask>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace nurv {

class ApiClient;

using AccessTokenSource = std::function<QCoro::Task<std::string>()>;

// A provider entry as the connection steps use it.
struct KassaProviderSteps {
    std::string provider;
    std::string title;
    std::vector<std::string> steps;  // trimmed, empty ones dropped
    std::optional<std::string> site;
    std::optional<std::string> note;
};

// One provider object of the providers answer.
KassaProviderSteps readKassaProviderSteps(const Json& provider);

// The provider code that goes into a path: ArgumentError unless it matches
// ^[a-z][a-z0-9_]{1,23}$.
const std::string& requireKassaProviderCode(const std::string& code);

struct KassaRequests {
    ApiClient* api = nullptr;
    AccessTokenSource accessToken;

    // GET /api/v3/kassa/devices?provider=all: the whole answer (devices and
    // problems).
    QCoro::Task<Json> requestKassaDevices();
    // GET /api/v3/kassa/providers: the provider objects as the server sends them.
    QCoro::Task<std::vector<Json>> requestKassaProviderObjects();
    QCoro::Task<std::vector<KassaProviderSteps>> requestKassaProviders();
    QCoro::Task<std::vector<Json>> requestKassaConnections();
    QCoro::Task<Json> updateKassaConnection(std::string provider, std::map<std::string, std::string> keys, bool enabled,
                                            std::int64_t expectedRevision);
    QCoro::Task<Json> checkKassaConnection(std::string provider);
    QCoro::Task<Json> deleteKassaConnection(std::string provider, std::int64_t expectedRevision);
};

// Replaces every entered key value in `text` by "<redacted>".
std::string redactEnteredKeys(std::string text, const std::map<std::string, std::string>& keys);

}  // namespace nurv
