#include "rentals/screens/submission/new_rental_entry.h"

#include "rentals/screens/submission/rental_submission.h"
#include "rentals/screens/submission/submit_new_rental.h"
#include "session/access/quick_actions.h"

#include <utility>

namespace nurv {

std::string rentalDurationTextForSlot(const std::optional<std::int64_t>& slotMinutes) {
    if (!slotMinutes || *slotMinutes <= 0) return "1";
    const std::int64_t hours = *slotMinutes / 60;
    return rentalDurationFieldText(hours, *slotMinutes % 60 >= 30);
}

QCoro::Task<void> prefillRentalFormWithBike(NewRentalShell* shell, std::optional<RentalSlotPrefill> slot) {
    NewRentalFormPrefill prefill;
    if (slot) prefill.bike = slot->bike;
    prefill.durationText = rentalDurationTextForSlot(slot ? std::optional(slot->minutes) : std::nullopt);
    prefill.priceText = "0";
    shell->applyNewRentalPrefill(std::move(prefill));
    shell->postStatus(slot ? "Новый прокат из шахматки: проверьте клиента и время"
                           : "Новый прокат: выберите клиента и свободный велосипед");
    co_await startNewRental(shell, std::move(slot));
}

QCoro::Task<void> runHomeQuickAction(NewRentalShell* shell, QuickActionId action) {
    if (!isQuickActionAllowed(shell->loginRecord(), action, shell->backendKind())) {
        shell->postStatus("Быстрое действие недоступно для вашего профиля");
        co_return;
    }
    // The form opens only once the screen on show agreed to be left.
    if (action == QuickActionId::newRental) {
        const bool left = co_await shell->switchSection(AppSection::rental);
        if (!left) co_return;
        co_await prefillRentalFormWithBike(shell);
    } else if (action == QuickActionId::newRepair) {
        const bool left = co_await shell->switchSection(AppSection::repair);
        if (!left) co_return;
        co_await shell->openRepairEditor();
    } else {
        co_await shell->openQuickActionScreen(action);
    }
}

}  // namespace nurv
