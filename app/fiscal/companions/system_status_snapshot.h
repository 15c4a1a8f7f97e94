#pragma once
// The system status panel of the settings screen: on request, whether the
// server answered the health check just made, whether a synchronisation
// runs, what the application update does, the send queue by status, the
// client photos waiting and the last successful synchronisation of this
// session. A sign-out or another sign-in during the check fails it with
// "Session changed", so that nothing of the previous session reads as
// current.

#include "core/base/instant.h"
#include "core/enums/enums_core.h"

#include <QCoroTask>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace nurv {

class MainDatabase;

inline constexpr const char* kApiCheckedAvailableLine = "Последняя проверка: API доступен";
inline constexpr const char* kApiCheckedUnavailableLine =
    "Последняя проверка: API недоступен. Проверь подключение и повтори.";
inline constexpr const char* kApiUnconfirmedLine = "Доступность ещё не подтверждена";
inline constexpr const char* kUpdateInstallingLine = "Установка обновления";
inline constexpr const char* kUpdateCheckingLine = "Проверка обновления";
inline constexpr const char* kSessionChangedError = "Session changed";
// The legacy backend's single queue key.
inline constexpr const char* kLegacyPendingQueueKey = "Pending";

struct SystemStatusSnapshot {
    std::string apiLine;
    bool syncInProgress = false;
    std::string updateLine;
    // Send queue entries per status.
    std::map<std::string, std::int64_t> queueCounts;
    std::int64_t pendingPhotos = 0;
    // UTC; none before the first success of this session.
    std::optional<Instant> lastSuccessfulSync;
};

// What the snapshot reads of the shell.
class SystemStatusSources {
public:
    virtual ~SystemStatusSources() = default;
    // Changes at every sign-in and sign-out.
    virtual std::int64_t sessionGeneration() = 0;
    virtual bool signedIn() = 0;
    // The health probe; it updates the health state.
    virtual QCoro::Task<void> probeServerHealth() = 0;
    virtual ApiConnectionStatus healthState() = 0;
    virtual bool legacyBackend() = 0;
    virtual MainDatabase& database() = 0;
    virtual std::int64_t countPendingClientPhotos() = 0;
    virtual bool manualSyncInProgress() = 0;
    virtual bool backgroundSyncRunning() = 0;
    virtual bool updateInstalling() = 0;
    virtual bool mandatoryUpdateCheckRunning() = 0;
    virtual std::optional<Instant> lastSuccessfulSync() = 0;
};

// "Проверка сейчас не выполняется. Установлено " and the installed version.
std::string idleUpdateLine();

QCoro::Task<SystemStatusSnapshot> buildSystemStatusSnapshot(std::shared_ptr<SystemStatusSources> sources);

}  // namespace nurv
