#pragma once
// Values of the booking form's tests: clients, bikes, a form opened with a
// client and a bike, at a fixed local hour.

#include "rentals/screens/booking_form/booking_form_rules.h"

#include <chrono>

#include "local_time.h"

namespace nurv::testing {

inline ClientRecord bookingClient(std::int64_t id, const char* lastName, const char* phone = "") {
    ClientRecord client;
    client.id = id;
    client.last_name = lastName;
    client.first_name = "Анна";
    client.phone_normalized = phone;
    return client;
}

inline InventoryItemRecord bookingBike(std::int64_t id, const char* status = "available",
                                       const char* category = "adult") {
    InventoryItemRecord bike;
    bike.id = id;
    bike.name = "Stels Navigator " + std::to_string(id);
    bike.category = category;
    bike.status = status;
    return bike;
}

// A form opened with a client, one free bike, the employee 7 and no
// prepayment method, left as it opened: an hour from 10:00.
struct OpenedBookingForm {
    BookingFormState state;
    BookingFormContext context;
};

inline OpenedBookingForm openedBookingForm() {
    OpenedBookingForm form;
    const ClientRecord client = bookingClient(5, "Орлова", "79001234567");
    form.context.initialClient = client;
    form.context.initialItems = {bookingBike(11)};
    form.context.initialEmployeeId = 7;
    form.context.inventory = {bookingBike(11), bookingBike(12), bookingBike(13, "rented")};
    form.state.client = client;
    form.state.clients = {client, bookingClient(6, "Кузнецов")};
    form.state.items = {bookingBike(11)};
    form.state.start = localAt(2026, 5, 1, 10, 0);
    form.state.end = form.state.start + std::chrono::minutes(60);
    form.state.clientSearchText = "79001234567";
    form.state.prepaymentMethod = "Наличные";
    form.state.employeeId = 7;
    return form;
}

}  // namespace nurv::testing
