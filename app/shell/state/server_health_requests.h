#pragma once
// The health requests of both backends: GET "/health" through the health
// ApiClient (2 attempts, 3 s), or through the legacy client's transport
// (3 s), whose answer is normalised to an object with "app".

#include "core/base/json.h"
#include "core/enums/enums_core.h"
#include "shell/state/api_health_probe.h"

#include <QCoroTask>

#include <string>

namespace nurv {

class ApiClient;
class LegacyApiClient;

QCoro::Task<Json> requestServerHealth(ApiClient* api);
QCoro::Task<Json> requestLegacyHealth(LegacyApiClient* legacy);
// An empty body is "ok"; an object stays; any other value, or text that is
// not JSON, becomes "app" with its text.
Json legacyHealthAnswer(const std::string& body);

// The request of the configured backend.
HealthRequest healthRequestFor(BackendKind backend, ApiClient* api, LegacyApiClient* legacy);

}  // namespace nurv
