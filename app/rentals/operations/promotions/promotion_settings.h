#pragma once
// The promotion settings of the organisation: the server's settings document
// checked for its contract, kept in the settings table and given to the
// promotions client (its switch and revision), and the switch saved back.
// The stored copy is read at start by OrganizationSettingsService.

#include "core/base/json.h"
#include "core/database/main_database.h"
#include "rentals/operations/promotions/rental_promotions_client.h"

#include <QCoroTask>

namespace nurv {

inline constexpr const char* kPromotionSettingsKey = "rental_promotions.settings.v1";

// Checks the contract ("Сервер не поддерживает текущие промокоды."), stores
// the document and gives the client its switch and revision.
void applyPromotionSettings(RentalPromotionsClient& client, MainDatabase& database, const Json& settings);
// GET /settings, then applied.
QCoro::Task<void> loadPromotionSettings(RentalPromotionsClient& client, MainDatabase& database);
// PUT /settings {enabled, expected_revision}, then the answer applied.
QCoro::Task<void> savePromotionsEnabled(RentalPromotionsClient& client, MainDatabase& database, bool enabled);

}  // namespace nurv
