#pragma once
// The small functions one load of the rental close workspace hands to its
// flows: the close history filter, the dismissal of its dialog, the check
// that the load is still the current one, and the 15 s refresh of the rental
// form's models while the load runs. The workspace and the shell enter as
// interfaces; the refresh timer runs on the shell's injected clock.

#include "commands/workspace/rental_close_history_entry.h"
#include "core/async/timer_slot.h"
#include "core/base/clock.h"
#include "core/enums/enums_rentals.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace nurv {

inline constexpr const char* kRentalCloseWorkspaceLoadingText = "Проверяем прокаты и исходный наличный залог…";
inline constexpr Duration kRentalFormRefreshPeriod = std::chrono::seconds(15);

// The view-state holder a load installs as the shell's current loading
// state; loads compare it by identity, never by content.
struct RentalCloseWorkspaceLoadingState {
    std::string text = kRentalCloseWorkspaceLoadingText;
};

// The workspace dialog's route on the navigator it was pushed on.
class RentalCloseWorkspaceRoute {
public:
    virtual ~RentalCloseWorkspaceRoute() = default;
    virtual bool isActive() const = 0;
    // Takes the route off its navigator without passing it a result.
    virtual void remove() = 0;
};

// What the hooks read and start on the shell.
class RentalCloseWorkspaceShell {
public:
    virtual ~RentalCloseWorkspaceShell() = default;
    virtual std::shared_ptr<const RentalCloseWorkspaceLoadingState> currentLoadingState() const = 0;
    // Mounted, signed in, the workspace generation unchanged, the rental
    // still selected and still the close read model's, at the same revision.
    virtual bool isRentalCloseRequestCurrent(std::int64_t workspaceGeneration, const std::string& rentalId,
                                             std::int64_t rentalRevision) const = 0;
    // Started and not awaited; its failures stay inside it.
    virtual void refreshRentalFormModels() = 0;
    virtual Clock& clock() = 0;
    virtual std::shared_ptr<TimerSlot> currentRefreshTimer() const = 0;
    virtual void setCurrentRefreshTimer(std::shared_ptr<TimerSlot> timer) = 0;
};

// The values one opening of the workspace captures.
struct RentalCloseWorkspaceLoad {
    RentalCloseWorkspaceShell* shell = nullptr;
    std::string rentalId;
    std::int64_t workspaceGeneration = 0;
    std::int64_t rentalRevision = 0;
    std::shared_ptr<const RentalCloseWorkspaceLoadingState> loadingState;
    std::shared_ptr<RentalCloseWorkspaceRoute> dialogRoute;
    std::shared_ptr<TimerSlot> refreshTimer;
};

bool isFinalReturnCloseEntry(const RentalCloseHistoryEntry& entry);
// The final-return entries of a close history, in its order.
std::vector<RentalCloseHistoryEntry> finalReturnCloseEntries(const std::vector<RentalCloseHistoryEntry>& history);

// Removes the dialog's route while it is still active; else nothing.
void dismissCloseWorkspaceDialog(const RentalCloseWorkspaceLoad& load);

// The dialog still shown, this load's loading state still the shell's
// current one, and the close request still current; never fails.
bool isCloseWorkspaceLoadCurrent(const RentalCloseWorkspaceLoad& load);

// The timer's tick: starts the models' refresh and does not wait for it.
void rentalFormRefreshTick(RentalCloseWorkspaceShell& shell);

// At the start of a load: cancels the shell's current refresh timer (an
// earlier load's) and starts this load's, which becomes the current one.
void startRentalFormRefreshTimer(RentalCloseWorkspaceLoad& load);
// At the end of a load, successful or not: cancels this load's timer; the
// shell forgets it when it is still its current one.
void endRentalFormRefreshTimer(RentalCloseWorkspaceLoad& load);
// The rental workspace's invalidation: cancels and forgets the current one.
void cancelRentalFormRefreshTimer(RentalCloseWorkspaceShell& shell);

}  // namespace nurv
