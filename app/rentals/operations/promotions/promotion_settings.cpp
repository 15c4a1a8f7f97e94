/*
 * Passes the server's settings document through one path, whether it was fetched or came back from
 * saving the switch: check the contract, store the document, then update the client. The client's
 * setter also tells its own listeners, so they run after the row is written.
 */
#include "rentals/operations/promotions/promotion_settings.h"

#include "core/base/errors.h"
#include "core/json/lenient_values.h"

namespace nurv {
namespace {

bool isCurrentSettings(const Json& settings) {
    return settings.is_object() && settings.value("contract", Json()) == "rental_promo.v1";
}

bool enabledOf(const Json& settings) {
    const Json* enabled = findMember(settings, "enabled");
    return enabled != nullptr && enabled->is_boolean() && enabled->get<bool>();
}

// A missing switch counts as off, and 0 is the fallback revision.
void takeSettings(RentalPromotionsClient& client, const Json& settings) {
    client.setPromotionSettings(enabledOf(settings), toIntLenient(settings.value("revision", Json()), 0));
}

}  // namespace

void applyPromotionSettings(RentalPromotionsClient& client, MainDatabase& database, const Json& settings) {
    if (!isCurrentSettings(settings)) throw StateError("Сервер не поддерживает текущие промокоды.");
    // Storing comes before the client update, so a failed write leaves the client with its old
    // settings.
    writeAppMetaValue(database, kPromotionSettingsKey, settings.dump());
    takeSettings(client, settings);
}

QCoro::Task<void> loadPromotionSettings(RentalPromotionsClient& client, MainDatabase& database) {
    const Json settings = co_await client.requestRentalPromotionsJson("GET", "/settings", std::nullopt);
    applyPromotionSettings(client, database, settings);
}

QCoro::Task<void> savePromotionsEnabled(RentalPromotionsClient& client, MainDatabase& database, bool enabled) {
    // Sends the revision the client last took; the answer then brings the new one, which the next
    // save will send.
    const Json body{{"enabled", enabled}, {"expected_revision", client.revision()}};
    const Json settings = co_await client.requestRentalPromotionsJson("PUT", "/settings", body);
    applyPromotionSettings(client, database, settings);
}

}  // namespace nurv
