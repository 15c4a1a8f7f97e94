#pragma once
// The bike a returning client is offered first: the bike of their last
// rental when it is free at the form's point, else the most similar free
// bike of the same category group.

#include "cache/records/client_record.h"
#include "cache/records/inventory_item_record.h"
#include "cache/records/rental_record.h"
#include "core/base/instant.h"

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace nurv {

struct LastRentalBikeChoice {
    RentalRecord lastRental;
    std::optional<InventoryItemRecord> lastBike;
    std::optional<InventoryItemRecord> chosenBike;
    bool sameBike = false;
};

// Lower-cased tokens of Latin and Cyrillic letters and digits, at least two
// characters long.
std::set<std::string> nameTokens(const std::string& text);
// The digits of the phone's canonical form.
std::string phoneDigits(const std::string& text);
bool rentalMatchesClientContact(const ClientRecord& client, const std::string& clientName,
                                const std::string& clientPhone);
bool rentalBelongsToClient(const ClientRecord& client, const RentalRecord& rental);
bool isClientBikeRental(const ClientRecord& client, const RentalRecord& rental);
Instant rentalRecencyTime(const RentalRecord& rental);
std::optional<InventoryItemRecord> findRentalBike(const RentalRecord& rental,
                                                  const std::vector<InventoryItemRecord>& bikes);
int bikeSimilarityScore(const InventoryItemRecord& candidate, const RentalRecord& lastRental,
                        const std::optional<InventoryItemRecord>& lastBike);
std::optional<LastRentalBikeChoice> findBikeFromLastRental(
    const std::vector<InventoryItemRecord>& allBikes, const std::vector<InventoryItemRecord>& bikesAtPoint,
    const ClientRecord& client, const std::function<bool(const InventoryItemRecord&)>& selectable,
    const std::vector<RentalRecord>& rentals);
// The last bike's name, else the name stored on the rental, else
// "велосипед из прошлого проката".
std::string lastBikeLabel(const LastRentalBikeChoice& choice);

}  // namespace nurv
