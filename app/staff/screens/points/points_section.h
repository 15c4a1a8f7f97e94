#pragma once
// The points section's shell side: creating, renaming and retiring a rental
// point as the workspace's guarded action (a super-administrator on the
// next backend only), the panel's inputs from the shell, and the section's
// screen, which on the next backend reads the cached bikes and open repairs
// of all points, beside the running rentals the shell's lists hold, once
// per change of the shell's lists (a screen built anew while the lists stay
// shows the read of the one before).

#include "cache/store/rental_point.h"
#include "staff/points/point_load_lists.h"

#include <QCoroTask>

#include <memory>
#include <optional>
#include <string>

class QWidget;

namespace nurv {

class AppShellRuntime;
class SectionScreenRegistry;
struct PointsAdminPanelInputs;

inline constexpr const char* kPointNotCreatedTitle = "Точка не создана";
inline constexpr const char* kPointNotRenamedTitle = "Точка не переименована";
inline constexpr const char* kPointNotRetiredTitle = "Точка не удалена";
inline constexpr const char* kPointsSuperAdminOnly = "Управление точками доступно только суперадминистратору.";

class ShellRentalPoints {
public:
    explicit ShellRentalPoints(AppShellRuntime& runtime) : runtime_(runtime) {}

    AppShellRuntime& runtime() const { return runtime_; }

    QCoro::Task<void> createRentalPoint(std::string name);
    QCoro::Task<void> renameRentalPoint(RentalPoint point, std::string name);
    QCoro::Task<void> archiveRentalPoint(RentalPoint point);
    // The next backend and a signed-in super-administrator.
    bool mayManagePoints() const;
    // The panel's inputs; without the shell's bikes, rentals and repairs
    // where the caller puts the read lists in their place.
    PointsAdminPanelInputs panelInputs(bool withShellLists = true);
    // The loader's key: "points-loads:" and the shell's list generation.
    std::string loadsKey() const;
    // The lists read for the current key; none until read.
    const PointLoadLists* loadedLists() const;
    // Reads the lists for the current key, unless they are read; a failed
    // read is logged and leaves the lists empty.
    void loadLists();

private:
    enum class Change { create, rename, archive };
    QCoro::Task<void> guarded(Change change, RentalPoint point, std::string name);
    QCoro::Task<void> runChange(Change change, RentalPoint point, std::string name);

    AppShellRuntime& runtime_;
    std::optional<PointLoadLists> loaded_;
    std::string loadedKey_;
};

QWidget* buildPointsSection(const std::shared_ptr<ShellRentalPoints>& points);
void registerPointsSectionScreen(SectionScreenRegistry& registry);

}  // namespace nurv
