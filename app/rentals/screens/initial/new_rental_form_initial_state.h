#pragma once
// What the new-rental form holds when it opens: client, point, responsible
// employee, start and end, tariff kind, the preselected bikes that are
// available, and the automatic bike of a returning client.

#include "cache/records/client_record.h"
#include "cache/records/employee_record.h"
#include "core/base/clock.h"
#include "core/records/client_photo_outbox_row.h"
#include "rentals/operations/rules/rental_form_bikes.h"

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace nurv {

struct NewRentalFormInputs {
    std::vector<ClientRecord> clients;
    std::vector<ClientPhotoOutboxRow> clientPhotos;
    std::vector<InventoryItemRecord> bikes;
    std::vector<RentalRecord> rentals;
    std::vector<RentalPoint> points;
    std::optional<EmployeeRecord> employee;
    std::optional<RentalPoint> point;
    std::optional<ClientRecord> client;
    std::vector<InventoryItemRecord> preselectedBikes;
    std::int64_t hours = 1;
    std::optional<Instant> start;
    std::optional<std::int64_t> minutes;
};

struct NewRentalFormInitialState {
    NewRentalFormValues form;
    std::vector<ClientRecord> clients;
    std::vector<ClientPhotoOutboxRow> clientPhotos;
    std::optional<ClientRecord> client;
    bool clubCardApplied = false;
    bool clientClubCard = false;
    std::string paymentMethod;
    std::string paymentStatus;
    std::optional<std::int64_t> responsibleEmployeeId;
    std::string clientFieldText;
    std::string secondFieldText;
    std::set<std::string> equipmentPromptedKeys;
    // The start is the moment the form opened (no slot or booking gave one).
    bool startIsOpening = false;
};

// The client field shows the normalised phone, else the display name.
std::string clientFieldText(const std::optional<ClientRecord>& client);

NewRentalFormInitialState newRentalFormInitialState(const NewRentalFormInputs& inputs,
                                                    const Clock& clock = Clock::system());

}  // namespace nurv
