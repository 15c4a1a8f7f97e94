#pragma once
// The promo code operations of the loyalty page over the promotions client:
// the campaigns and uses, the creation of a series guarded against being made
// twice, the conditions and the switch of one campaign, and the unfinished
// reservations whose rental this computer does not know.

#include "core/base/json.h"
#include "core/database/main_database.h"
#include "rentals/operations/promotions/promotion_settings.h"
#include "rentals/operations/promotions/rental_promotion_service.h"
#include "rentals/operations/promotions/rental_promotions_client.h"

#include <QCoroTask>

#include <optional>
#include <string>
#include <vector>

namespace nurv {

inline constexpr const char* kPendingCampaignKey = "rental_promotions.pending_campaign.v1";

std::optional<Json> readPendingCampaign(MainDatabase& database);
// Stores the document before the POST and forgets it once the server
// confirmed its id or refused it (400, 409, 422); refuses a second series
// while another one waits ("Сначала проверь сохранение предыдущей серии.").
QCoro::Task<void> createPromotionCampaign(RentalPromotionsClient& client, MainDatabase& database, Json campaign);

struct PromotionCampaignLists {
    std::optional<Json> pendingCampaign;
    std::vector<Json> campaigns;
    std::vector<Json> uses;  // newest first
};
QCoro::Task<PromotionCampaignLists> loadPromotionCampaigns(RentalPromotionsClient& client, MainDatabase& database);

QCoro::Task<void> editCampaignConditions(RentalPromotionsClient& client, Json campaign, Json edited);
QCoro::Task<void> setCampaignEnabled(RentalPromotionsClient& client, Json campaign, bool enabled);

// Uses by `occurred_at`, then `received_at`, then `id` as text, newest and
// highest first; a time that does not parse counts as the earliest.
std::vector<Json> sortPromotionUses(std::vector<Json> uses);

// The server's pending reservations whose rental has no trace here.
QCoro::Task<std::vector<Json>> loadPendingReservationsWithoutContract(RentalPromotionsService& service,
                                                                      MainDatabase& database);

}  // namespace nurv
