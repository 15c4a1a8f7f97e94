#include "clients/promotions/promotion_campaigns.h"

#include "core/base/errors.h"
#include "core/json/lenient_values.h"
#include "rentals/operations/inputs/uuid_path_segment.h"
#include "rentals/operations/promotions/is_rental_stored_locally.h"

#include <algorithm>
#include <exception>
#include <tuple>

namespace nurv {
namespace {

std::int64_t useTime(const Json& use, const char* key) {
    const Json* value = findMember(use, key);
    if (value == nullptr || !value->is_string()) return 0;
    const std::optional<Instant> at = Instant::parseIso8601(value->get<std::string>());
    return at ? at->microsSinceEpoch() : 0;
}

// A list member whose shape is wrong fails the load: showing it as empty
// would hide the campaigns or uses that the server does hold.
std::vector<Json> objectsOf(const Json& answer, const char* key) {
    const Json* list = findMember(answer, key);
    if (list == nullptr || !list->is_array()) throw StateError("Сервер вернул повреждённый список промокодов.");
    std::vector<Json> objects;
    for (const Json& entry : *list) {
        if (!entry.is_object()) throw StateError("Сервер вернул повреждённый список промокодов.");
        objects.push_back(entry);
    }
    return objects;
}

// A list the server does not know (404) is a server without promo code
// lists, not a record someone deleted.
QCoro::Task<std::vector<Json>> promotionList(RentalPromotionsClient& client, std::string path, std::string key) {
    static constexpr const char* kNoLists =
        "Сервер не отдаёт списки промокодов и акций. Обратитесь к администратору сервера.";
    Json answer;
    try {
        answer = co_await client.requestRentalPromotionsJson("GET", path, std::nullopt);
    } catch (const ApiHttpError& error) {
        if (error.status() != 404) throw;
        // The server's answer stays nested in the sentence, for the log.
        std::throw_with_nested(StateError(kNoLists));
    }
    if (answer.is_null()) throw StateError(kNoLists);
    co_return objectsOf(answer, key.c_str());
}

std::string campaignSegment(const Json& campaign) {
    return uuidPathSegment(jsonTextForm(campaign.value("id", Json())), "promotion campaign");
}

}  // namespace

std::optional<Json> readPendingCampaign(MainDatabase& database) {
    const std::optional<std::string> stored = readAppMetaValue(database, kPendingCampaignKey);
    if (!stored || stored->empty()) return std::nullopt;
    std::optional<Json> campaign = tryParseJson(*stored);
    if (!campaign || !campaign->is_object()) return std::nullopt;
    return campaign;
}

QCoro::Task<void> createPromotionCampaign(RentalPromotionsClient& client, MainDatabase& database, Json campaign) {
    const std::string text = campaign.dump();
    const std::optional<std::string> stored = readAppMetaValue(database, kPendingCampaignKey);
    if (stored && !stored->empty() && *stored != text) throw StateError("Сначала проверь сохранение предыдущей серии.");
    writeAppMetaValue(database, kPendingCampaignKey, text);
    Json answer;
    try {
        answer = co_await client.requestRentalPromotionsJson("POST", "/campaigns", campaign);
    } catch (const ApiHttpError& error) {
        // A refused document will never be accepted as it is.
        if (error.status() == 400 || error.status() == 409 || error.status() == 422)
            writeAppMetaValue(database, kPendingCampaignKey, "");
        throw;
    }
    if (jsonTextForm(answer.value("id", Json())) != jsonTextForm(campaign.value("id", Json())))
        throw StateError("Не совпал идентификатор сохранённой серии.");
    writeAppMetaValue(database, kPendingCampaignKey, "");
}

std::vector<Json> sortPromotionUses(std::vector<Json> uses) {
    const auto key = [](const Json& use) {
        return std::make_tuple(useTime(use, "occurred_at"), useTime(use, "received_at"),
                               jsonTextForm(use.value("id", Json())));
    };
    std::stable_sort(uses.begin(), uses.end(), [&key](const Json& a, const Json& b) { return key(a) > key(b); });
    return uses;
}

QCoro::Task<PromotionCampaignLists> loadPromotionCampaigns(RentalPromotionsClient& client, MainDatabase& database) {
    PromotionCampaignLists lists;
    lists.pendingCampaign = readPendingCampaign(database);
    co_await loadPromotionSettings(client, database);
    lists.campaigns = co_await promotionList(client, "/campaigns", "campaigns");
    std::vector<Json> uses = co_await promotionList(client, "/uses", "uses");
    lists.uses = sortPromotionUses(std::move(uses));
    co_return lists;
}

QCoro::Task<void> editCampaignConditions(RentalPromotionsClient& client, Json campaign, Json edited) {
    const Json body{{"name", edited.value("name", Json())},
                    {"policy", edited.value("policy", Json())},
                    {"expected_revision", campaign.value("revision", Json())}};
    co_await client.requestRentalPromotionsJson("PUT", "/campaigns/" + campaignSegment(campaign), body);
}

QCoro::Task<void> setCampaignEnabled(RentalPromotionsClient& client, Json campaign, bool enabled) {
    const Json body{{"enabled", enabled}, {"expected_revision", campaign.value("revision", Json())}};
    co_await client.requestRentalPromotionsJson("PUT", "/campaigns/" + campaignSegment(campaign) + "/state", body);
}

QCoro::Task<std::vector<Json>> loadPendingReservationsWithoutContract(RentalPromotionsService& service,
                                                                      MainDatabase& database) {
    const std::vector<Json> pending = co_await service.listPendingPromoReservations();
    std::vector<Json> kept;
    for (const Json& reservation : pending) {
        if (!isRentalStoredLocally(*database.open(), jsonTextForm(reservation.value("rental_id", Json()))))
            kept.push_back(reservation);
    }
    co_return kept;
}

}  // namespace nurv
