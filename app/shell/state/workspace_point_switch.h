#pragma once
// Making another rental point, or all points, the workspace's point. On the
// next backend a point-bound user's installation is first rebound to the
// point on the server, as an exclusive job of the sync run coalescer; every
// refusal is a notice and keeps the old point. The rebind holds the busy
// guard itself, so it is refused while a guarded action holds it.

#include "cache/store/rental_point.h"

#include <QCoroTask>

#include <functional>
#include <optional>
#include <string>

namespace nurv {

class AppShellState;
class UiPreferenceStore;

inline constexpr const char* kWorkspacePointPreference = "workspace.point.external_id";
inline constexpr const char* kAllPointsNotice = "Точка: все точки";
inline constexpr const char* kPointNoticePrefix = "Точка: ";
inline constexpr const char* kNoAccessToPointText = "Нет доступа к этой точке";
inline constexpr const char* kSwitchNeedsServerText = "Переключить точку можно только при подключенном сервере";
inline constexpr const char* kSwitchWhileBusyText = "Дождитесь окончания текущей операции, затем переключите точку";
inline constexpr const char* kCloseShiftBeforeSwitchText =
    "Сначала закройте смену на текущей точке, затем переключите точку";
inline constexpr const char* kPointSwitchFailedText =
    "Не удалось переключить точку. Проверьте интернет и нажмите «Синх».";
inline constexpr const char* kFinishSyncBeforeSwitchText = "Сначала завершите синхронизацию операций текущей точки";

// What the switch needs of other subsystems; empty hooks do nothing.
struct PointSwitchHooks {
    UiPreferenceStore* preferences = nullptr;
    // The rebind job, run exclusively in the sync coalescer's queue: true
    // when the device now works at the point, false while an unsent business
    // operation remains.
    std::function<QCoro::Task<bool>(std::string pointExternalId)> rebindDevicePoint;
    // The current shift of the workspace point's cash bundle is active.
    std::function<bool()> currentShiftActive;
    // Releases the point-bound protected read scope.
    std::function<void()> clearSearchSelection;
    // Detaches the command pipeline session when it works at another point.
    std::function<void(const RentalPoint&)> detachPipelineForPoint;
    std::function<QCoro::Task<void>()> clearSelectedPoint;
    std::function<QCoro::Task<void>(RentalPoint)> saveSelectedPoint;
    // Legacy backend: rentals, bikes, bookings and repairs of the point name.
    std::function<QCoro::Task<void>(std::string pointName)> loadLegacyPointWorkspace;
    std::function<QCoro::Task<void>()> loadAnalyticsSection;
};

// none: all points. The section's leave guards are asked first; a refusal
// keeps the point. Completes when the switch and its reload are done.
QCoro::Task<void> switchWorkspacePoint(AppShellState* shell, std::optional<RentalPoint> point);

}  // namespace nurv
