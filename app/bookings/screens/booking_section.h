#pragma once
// The bookings section of the shell's workspace: the bookings screen over
// the shell's loaded bookings, bound to the booking operations on the
// backend in use (new booking with its prepayment, payment, no-show,
// cancellation, deletion, issue as a rental, refresh). The new-client flow
// of the booking form belongs to the clients section, which comes later:
// it arrives as hooks.

#include "rentals/screens/booking_form/booking_form_actions.h"
#include "rentals/screens/workspace/rental_section_screen.h"
#include "shell/frame/section_screen_registry.h"

#include <functional>
#include <memory>

namespace nurv {

class AppShellRuntime;

// The clients section's dialogs and save for "Добавить клиента"; an absent
// one ends the action without a change.
struct BookingClientHooks {
    std::function<QCoro::Task<std::optional<std::string>>()> pickReferralSource;
    std::function<QCoro::Task<std::optional<Json>>(NewBookingClientRequest)> openNewClientDialog;
    std::function<QCoro::Task<std::optional<ClientRecord>>(Json card)> saveClient;
    std::function<QCoro::Task<void>(std::string message)> showClientCreateError;
};
using BookingClientHooksOf = std::function<BookingClientHooks(AppShellRuntime& runtime)>;

// Adds the bookings section's entry (without the sign-in's preference store
// it builds nothing, so the section keeps its placeholder). With
// `bookingSlots` it binds, for each runtime, the new booking of a schedule
// board slot that the rentals section offers.
void registerBookingSectionScreens(SectionScreenRegistry& registry, BookingClientHooksOf clientHooks = {},
                                   std::shared_ptr<BookingSlotRoads> bookingSlots = {});

}  // namespace nurv
