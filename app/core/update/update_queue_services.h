#pragma once
// The sync engine's calls that the queue flush before an update makes, for
// the next and the legacy backend. The shell implements them over the sync
// engine; tests use a fake.

#include "core/enums/enums_core.h"

#include <QCoroTask>

#include <string>

namespace nurv {

struct UpdatePushCounts {
    int applied = 0;
    int sent = 0;
};

struct UpdateLegacySendCounts {
    std::string resultText;
    int applied = 0;
    int failed = 0;
};

class UpdateQueueServices {
public:
    virtual ~UpdateQueueServices() = default;

    virtual BackendKind backendKind() const = 0;

    // Next backend.
    virtual QCoro::Task<int> countPendingOutboxEvents() = 0;
    virtual QCoro::Task<int> countPendingClientPhotos() = 0;
    virtual QCoro::Task<void> ensureSyncDeviceRegistration() = 0;
    // pushOutboxEvents with its force option set.
    virtual QCoro::Task<UpdatePushCounts> pushOutboxEventsForced() = 0;
    // The number of uploaded photos.
    virtual QCoro::Task<int> uploadPendingClientPhotos() = 0;
    // The number of changes the pull applied.
    virtual QCoro::Task<int> syncThenRefreshCashDrawer() = 0;

    // Legacy backend.
    virtual QCoro::Task<int> countPendingLegacyOperations() = 0;
    virtual QCoro::Task<int> countPendingLegacyPhotos() = 0;
    // The shell's legacy device id, taken from loadOrCreateLegacyDeviceId and
    // kept when it holds none yet.
    virtual QCoro::Task<std::string> legacyDeviceId() = 0;
    // Both join an operation already under way.
    virtual QCoro::Task<UpdateLegacySendCounts> sendLegacyOperations(std::string deviceId) = 0;
    virtual QCoro::Task<int> uploadLegacyClientPhotos(std::string deviceId) = 0;
};

}  // namespace nurv
