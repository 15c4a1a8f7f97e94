#include "sync/pull/sync_transport_service.h"

#include "core/base/errors.h"
#include "core/base/text.h"
#include "core/json/lenient_values.h"
#include "session/store/auth_session_store.h"
#include "sync/outbox/outbox_repository.h"

namespace nurv {

std::string deviceDataScope(const DeviceSession& device) {
    if (device.scopeAll) return "*";
    return textOrQuestionMark(device.pointId);
}

SyncTransportService::SyncTransportService(ApiClient& api, AuthSessionStore& sessions, EntityCacheStore& cache,
                                           OutboxRepository& outbox, Clock& clock)
    : api_(api), sessions_(sessions), cache_(cache), outbox_(outbox), clock_(clock) {}

MainDatabase& SyncTransportService::database() const { return outbox_.database(); }

DeviceSession SyncTransportService::requireDeviceSession() const {
    std::optional<DeviceSession> device = sessions_.loadDeviceSession();
    if (!device) throw StateError(kDeviceNotRegisteredText);
    return std::move(*device);
}

void SyncTransportService::notifyWorkspace(const std::set<std::string>& changedTypes) const {
    std::set<std::string> names;
    for (const std::string& name : changedTypes) {
        std::string trimmed = trimText(name);
        if (!trimmed.empty()) names.insert(std::move(trimmed));
    }
    if (names.empty() || !applySyncedScopes) return;
    try {
        applySyncedScopes(names);
    } catch (const std::exception&) {
        // The workspace reloads on its next refresh; the sync goes on.
    }
}

}  // namespace nurv
