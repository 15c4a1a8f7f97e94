// The stand-in's promo code campaigns: the campaigns of the loyalty page
// (a single code or a series under one discount policy), the reservation of
// a code's use when a rental is prepared with it, the uses and unfinished
// reservations, the release of a reservation and a client's registration
// code. A reservation counts as applied once the rental it was made for
// reaches the stand-in.

#include "core/base/text.h"
#include "core/text/money_format.h"
#include "core/text/typed_decimal.h"
#include "standin_operation_support.h"
#include "standin_route_table.h"

#include <algorithm>
#include <memory>

namespace nurv::standin {

namespace {

using serving::ServerResponse;

constexpr const char* kCampaignsPart = "promotion_campaigns";
constexpr const char* kUsesPart = "promotion_uses";
constexpr std::int64_t kMaxCodesOfSeries = 1000;

// The refusal body nests a stable code for the caller's program and a Russian message for the
// person under "detail". Each refusal in this class is built here, so the shape stays the same
// whatever the status.
ServerResponse promotionRefusal(int status, const std::string& code, const std::string& message) {
    return ServerResponse::json(status, Json{{"detail", {{"code", code}, {"message", message}}}});
}

// The kopecks of an amount written as a decimal text or a number; none for
// anything else.
std::optional<std::int64_t> kopecksOf(const Json& value) {
    // An integer is taken as whole units, so 12 gives 1200. A fractional number goes through its
    // JSON text instead, so the digits are read as typed text is and not multiplied as floating
    // point.
    if (value.is_number_integer()) return value.get<std::int64_t>() * 100;
    const std::string text = value.is_string() ? value.get<std::string>() : value.is_number() ? value.dump() : "";
    return text.empty() ? std::nullopt : readTypedKopecks(text);
}

std::string moneyText(std::int64_t kopecks) { return formatKopecksTwoDecimals(kopecks); }

// Holds no data beyond the route context, so each call works on the current state. The context is
// kept by reference and must outlive this object.
class Promotions {
public:
    explicit Promotions(StandinRouteContext& context) : context_(context) {}

    // The handlers capture a bare this, so the object must stay at its address for as long as the
    // table can call them; addPromotionRoutes arranges that. The "{}" in a path arrives as
    // captures.at(0).
    void install(StandinRouteTable& table) {
        using A = RouteAccess;
        table.add("GET", "/api/rental-promotions/campaigns", A::signedInOrDevice, [this](const RouteCall&) {
            return ServerResponse::json(200, Json{{"campaigns", campaignList()}});
        });
        table.add("POST", "/api/rental-promotions/campaigns", A::signedInOrDevice,
                  [this](const RouteCall& c) { return createCampaign(c); });
        // Both PUT routes share one handler so that the revision check and its increment work
        // alike; the flag tells whether the body carries the switch or the conditions.
        table.add("PUT", "/api/rental-promotions/campaigns/{}", A::signedInOrDevice,
                  [this](const RouteCall& c) { return editCampaign(c, false); });
        table.add("PUT", "/api/rental-promotions/campaigns/{}/state", A::signedInOrDevice,
                  [this](const RouteCall& c) { return editCampaign(c, true); });
        table.add("GET", "/api/rental-promotions/uses", A::signedInOrDevice, [this](const RouteCall&) {
            return ServerResponse::json(200, Json{{"uses", useList(false)}});
        });
        table.add("GET", "/api/rental-promotions/reservations/pending", A::signedInOrDevice, [this](const RouteCall&) {
            return ServerResponse::json(200, Json{{"reservations", useList(true)}});
        });
        table.add("POST", "/api/rental-promotions/reservations", A::signedInOrDevice,
                  [this](const RouteCall& c) { return reserve(c); });
        table.add("POST", "/api/rental-promotions/reservations/{}/release", A::signedInOrDevice,
                  [this](const RouteCall& c) { return release(c.captures.at(0)); });
        table.add("GET", "/api/rental-promotions/clients/{}", A::signedInOrDevice,
                  [this](const RouteCall& c) { return clientCode(c.captures.at(0)); });
    }

private:
    Json& campaigns() { return context_.state.section(kCampaignsPart); }
    Json& uses() { return context_.state.section(kUsesPart); }

    // The state a use has now: a reservation whose rental reached the
    // stand-in is applied.
    std::string useState(const Json& use) const {
        // The stored state is "reserved" or "released"; "applied" is not written by this class but
        // derived on each read. A released use stays released even if its rental turns up later,
        // because the rental is looked up only for reserved ones.
        const std::string state = operationText(use, "state");
        if (state == "reserved" && liveEntity(context_.state, "rentals", operationText(use, "rental_id")))
            return "applied";
        return state;
    }

    // The campaigns with each code's uses and open reservations counted.
    Json campaignList() {
        Json list = Json::array();
        for (const auto& [id, stored] : campaigns().items()) {
            // Works on a copy, because "codes" is replaced below by objects with counts. The
            // stored array must keep plain strings, which codeTaken and campaignOfCode compare
            // against.
            Json campaign = stored;
            Json codes = Json::array();
            for (const Json& code : stored.value("codes", Json::array())) {
                int used = 0;
                int reserved = 0;
                // The counts are taken afresh from the uses for each code, so there is no stored
                // counter to keep in step. A released use adds to neither number.
                for (const auto& [useId, use] : uses().items()) {
                    if (operationText(use, "code") != code.get<std::string>()) continue;
                    const std::string state = useState(use);
                    used += state == "applied" ? 1 : 0;
                    reserved += state == "reserved" ? 1 : 0;
                }
                codes.push_back(Json{{"code", code}, {"used", used}, {"reserved", reserved}});
            }
            campaign["codes"] = std::move(codes);
            list.push_back(std::move(campaign));
        }
        return list;
    }

    Json useList(bool pendingOnly) {
        Json list = Json::array();
        for (const auto& [id, stored] : uses().items()) {
            Json use = stored;
            // The derived state overwrites the stored one in the copy before the filter runs, so a
            // reservation whose rental has arrived drops out of the pending list and shows as
            // applied in the full one.
            use["state"] = useState(stored);
            if (pendingOnly && use["state"] != "reserved") continue;
            list.push_back(std::move(use));
        }
        return list;
    }

    // What a policy may hold: a percentage up to 100 or a sum, positive
    // limits or none, times that read.
    static std::optional<std::string> policyRefusal(const Json& policy) {
        if (!policy.is_object()) return "В условиях акции нет политики скидки.";
        const std::string type = operationText(policy, "discount_type");
        // The same reader serves both discount types: a percentage comes out in hundredths, so 10
        // becomes 1000 and the ceiling of 100 % is 10000. A fixed sum has no upper bound here;
        // reserve caps it at the price of the rental.
        const std::optional<std::int64_t> value = kopecksOf(operationMember(policy, "discount_value"));
        if ((type != "percent" && type != "fixed") || !value || *value <= 0 || (type == "percent" && *value > 10000))
            return "Скидка указана неверно.";
        // A null limit means no limit. Zero is refused, and so is a fractional number such as 2.0,
        // since useRefusal applies only limits stored as integers.
        for (const char* key : {"max_uses", "max_uses_per_client"}) {
            const Json limit = operationMember(policy, key);
            if (!limit.is_null() && (!limit.is_number_integer() || limit.get<std::int64_t>() < 1))
                return "Лимит должен быть положительным целым числом.";
        }
        // Times are only checked for being readable, as useRefusal parses the stored text again on
        // each use. Their order is not compared here.
        for (const char* key : {"starts_at", "ends_at"}) {
            const Json at = operationMember(policy, key);
            if (!at.is_null() && (!at.is_string() || !Instant::parseIso8601(at.get<std::string>())))
                return "Срок акции не читается.";
        }
        return std::nullopt;
    }

    // Looks through the codes of each campaign, switched off or ended ones included, so a code
    // belongs to one campaign at most. campaignOfCode relies on this when it returns the first
    // match.
    bool codeTaken(const std::string& code) {
        for (const auto& [id, campaign] : campaigns().items()) {
            for (const Json& taken : campaign.value("codes", Json::array()))
                if (taken == code) return true;
        }
        return false;
    }

    // A campaign is created once by its id: a repeat of the same document
    // answers as the first time, another document under that id is refused.
    ServerResponse createCampaign(const RouteCall& call) {
        const Json body = standinRequestBody(call.request);
        const std::string id = operationText(body, "id");
        const std::string name = operationText(body, "name");
        // Codes are kept in upper case, and reserve and the registration code check convert theirs
        // the same way, so the comparison of texts does not depend on how the code was typed.
        const std::string code = toUpperText(operationText(body, "code"));
        const Json quantity = operationMember(body, "quantity");
        const Json policy = operationMember(body, "policy");
        // The repeat check comes before validation and before the search for taken codes;
        // otherwise a resent request would be refused because of the codes it created itself.
        if (campaigns().contains(id)) {
            const Json& stored = campaigns()[id];
            // The comparison is with the request body kept at creation, which editCampaign leaves
            // alone. A late repeat therefore still matches after edits and gets the current
            // revision, not 1.
            if (stored.value("document", Json()) != body)
                return promotionRefusal(409, "promotion_campaign_conflict",
                                        "Серия с этим идентификатором уже сохранена иначе.");
            return ServerResponse::json(200, Json{{"id", id}, {"revision", stored.value("revision", 1)}});
        }
        // The type of quantity is tested before its value is read, and the upper bound limits both
        // the loop below and the number of codes searched for.
        if (id.empty() || name.empty() || code.size() < 3 || !quantity.is_number_integer() ||
            quantity.get<std::int64_t>() < 1 || quantity.get<std::int64_t>() > kMaxCodesOfSeries)
            return promotionRefusal(422, "promotion_campaign_invalid",
                                    "Укажи название, код и количество кодов от 1 до 1000.");
        if (const std::optional<std::string> refused = policyRefusal(policy))
            return promotionRefusal(422, "promotion_policy_invalid", *refused);
        // A series numbers its codes after the code it is given.
        Json codes = Json::array();
        const std::int64_t count = quantity.get<std::int64_t>();
        // A quantity of 1 keeps the bare code, "SPRING"; a quantity of 3 gives "SPRING-1",
        // "SPRING-2" and "SPRING-3", and "SPRING" itself is not among them.
        for (std::int64_t n = 1; n <= count; ++n) codes.push_back(count == 1 ? code : code + "-" + std::to_string(n));
        // The whole series is checked before anything is stored, so one clash refuses all of it.
        // An existing "SPRING-2" blocks a series of three under "SPRING".
        for (const Json& one : codes) {
            if (codeTaken(one.get<std::string>()))
                return promotionRefusal(409, "promotion_code_taken", "Код " + one.get<std::string>() + " уже занят.");
        }
        campaigns()[id] =
            Json{{"id", id},        {"name", name},  {"code", code},   {"quantity", count}, {"policy", policy},
                 {"enabled", true}, {"revision", 1}, {"codes", codes}, {"document", body}};
        context_.state.save();
        return ServerResponse::json(200, Json{{"id", id}, {"revision", 1}});
    }

    // A change of the conditions or of the switch, over the revision the
    // page read.
    ServerResponse editCampaign(const RouteCall& call, bool switchOnly) {
        const Json body = standinRequestBody(call.request);
        const std::string& id = call.captures.at(0);
        // Checked before the lookup with [], which would insert an empty entry for an unknown id.
        if (!campaigns().contains(id))
            return promotionRefusal(404, "promotion_campaign_not_found", "Акция не найдена: обновите список.");
        Json& campaign = campaigns()[id];
        // Two pages that both read revision 4 cannot both write: the first edit makes it 5, and
        // the second, still expecting 4, is refused and has to reload. A body without the expected
        // revision is refused too.
        if (operationMember(body, "expected_revision") != campaign["revision"])
            return promotionRefusal(409, "promotion_campaign_revision",
                                    "Акцию уже изменили: обновите список и повторите.");
        if (switchOnly) {
            const Json enabled = operationMember(body, "enabled");
            if (!enabled.is_boolean())
                return promotionRefusal(422, "promotion_campaign_invalid", "Не указано, включена ли акция.");
            campaign["enabled"] = enabled;
        } else {
            // The name and the policy are both checked before either is assigned, because campaign
            // refers to the stored entry and a half-made change would stay in the state. The codes
            // and the quantity are not editable here.
            const std::string name = operationText(body, "name");
            if (name.empty()) return promotionRefusal(422, "promotion_campaign_invalid", "Укажи название акции.");
            if (const std::optional<std::string> refused = policyRefusal(operationMember(body, "policy")))
                return promotionRefusal(422, "promotion_policy_invalid", *refused);
            campaign["name"] = name;
            // policyRefusal has already turned away a body whose policy is not an object, so at()
            // finds the member.
            campaign["policy"] = body.at("policy");
        }
        // Both kinds of edit raise the revision, so a flip of the switch also makes a page with
        // older conditions reload.
        campaign["revision"] = campaign["revision"].get<std::int64_t>() + 1;
        context_.state.save();
        return ServerResponse::json(200, Json{{"id", id}, {"revision", campaign["revision"]}});
    }

    // Returns a copy, so the caller can go on reading it while the state changes, but changes to
    // it would not reach the stored campaign.
    std::optional<Json> campaignOfCode(const std::string& code) {
        for (const auto& [id, campaign] : campaigns().items()) {
            for (const Json& taken : campaign.value("codes", Json::array()))
                if (taken == code) return campaign;
        }
        return std::nullopt;
    }

    // Why the code may not be used for this client now, if it may not.
    std::optional<ServerResponse> useRefusal(const Json& campaign, const std::string& code,
                                             const std::string& clientId) {
        const Json policy = campaign.value("policy", Json::object());
        const Instant now = context_.clock.now();
        if (!campaign.value("enabled", false)) return promotionRefusal(409, "promotion_disabled", "Акция выключена.");
        // A bound that is null or not given comes back empty, and the check that uses it is
        // skipped.
        const auto at = [&policy](const char* key) {
            const Json value = operationMember(policy, key);
            return value.is_string() ? Instant::parseIso8601(value.get<std::string>()) : std::nullopt;
        };
        // The period includes its start and excludes its end: a use exactly at "starts_at" passes,
        // one exactly at "ends_at" is refused.
        if (const std::optional<Instant> start = at("starts_at"); start && now < *start)
            return promotionRefusal(409, "promotion_not_started", "Акция ещё не началась.");
        if (const std::optional<Instant> end = at("ends_at"); end && !(now < *end))
            return promotionRefusal(409, "promotion_ended", "Акция уже закончилась.");
        std::int64_t ofCode = 0;
        std::int64_t ofClient = 0;
        // Open reservations count along with applied uses, so two rentals being prepared at once
        // cannot both take the last use. Released ones are left out, which is how a release gives
        // the use back.
        for (const auto& [id, use] : uses().items()) {
            const std::string state = useState(use);
            if (operationText(use, "code") != code || (state != "applied" && state != "reserved")) continue;
            ++ofCode;
            ofClient += operationText(use, "client_id") == clientId ? 1 : 0;
        }
        // The total is counted per code, not per campaign: with "max_uses" of 5, each code of a
        // series has its own 5. The comparison is >= because the use being asked for is not stored
        // yet; with 5 held, a sixth is refused.
        const Json total = operationMember(policy, "max_uses");
        const Json perClient = operationMember(policy, "max_uses_per_client");
        if (total.is_number_integer() && ofCode >= total.get<std::int64_t>())
            return promotionRefusal(409, "promotion_limit_reached", "Лимит использований кода исчерпан.");
        if (perClient.is_number_integer() && ofClient >= perClient.get<std::int64_t>())
            return promotionRefusal(409, "promotion_client_limit_reached", "Клиент уже использовал этот код.");
        // Only a literal true switches this on. The client must already be in the state with this
        // very code as the registration code, so an unknown client is refused as well.
        if (operationMember(policy, "new_clients_only") == Json(true)) {
            const std::optional<StoredEntity> client = liveEntity(context_.state, "clients", clientId);
            if (!client || toUpperText(operationText(client->payload, "registration_promo_code")) != code)
                return promotionRefusal(409, "promotion_new_clients_only",
                                        "Код действует только при регистрации клиента.");
        }
        return std::nullopt;
    }

    // The reservation of a code's use for a rental being prepared: the
    // discount spread over the rental's items in kopecks, the last item
    // its share rounded to the kopeck and the last taking what is left. A repeat of the reservation id answers as
    // the first time.
    ServerResponse reserve(const RouteCall& call) {
        const Json body = standinRequestBody(call.request);
        const std::string id = operationText(body, "id");
        // Must stay ahead of the limit checks: with "max_uses" of 1, a resent request would
        // otherwise be refused by its own earlier reservation. The stored answer is returned even
        // if the campaign has been edited or switched off since.
        if (uses().contains(id)) return ServerResponse::json(200, uses()[id].at("answer"));
        const std::string code = toUpperText(operationText(body, "code"));
        const std::string clientId = operationText(body, "client_id");
        const Json items = operationMember(body, "items", Json::array());
        if (id.empty() || code.empty() || operationText(body, "rental_id").empty() || !items.is_array() ||
            items.empty())
            return promotionRefusal(422, "promotion_reservation_invalid", "Резерв промокода не читается.");
        // Without stored settings promo codes count as switched off. This switch covers the
        // organisation and is separate from the one on each campaign.
        const Json settings = context_.state.document().value("rental_promotion_settings", Json::object());
        if (!settings.value("enabled", false))
            return promotionRefusal(409, "promotions_disabled", "Промокоды в организации выключены.");
        const std::optional<Json> campaign = campaignOfCode(code);
        if (!campaign) return promotionRefusal(404, "promotion_code_unknown", "Промокод не найден.");
        if (std::optional<ServerResponse> refused = useRefusal(*campaign, code, clientId)) return *refused;
        std::vector<std::int64_t> prices;
        std::int64_t gross = 0;
        // One unreadable, negative or too large price refuses the whole reservation. A price of
        // zero is accepted, and the cap of 100000000 kopecks keeps the products in the calculation
        // below well within 64 bits for lists of ordinary length.
        for (const Json& item : items) {
            const std::optional<std::int64_t> price = kopecksOf(operationMember(item, "price"));
            if (!price || *price < 0 || *price > 100000000)
                return promotionRefusal(422, "promotion_reservation_invalid", "Стоимость позиции не читается.");
            prices.push_back(*price);
            gross += *price;
        }
        const Json policy = campaign->value("policy", Json::object());
        // For a percentage, adding 5000 before dividing rounds half a kopeck up: 10 % of 12345 is
        // (12345 * 1000 + 5000) / 10000 = 1235. A fixed discount is cut to the gross, so 50000 off
        // a rental of 30000 takes 30000.
        const std::int64_t value = kopecksOf(operationMember(policy, "discount_value")).value_or(0);
        // A percentage is kept in hundredths: 10.00 % is 1000 of 10000.
        std::int64_t discount = operationText(policy, "discount_type") == "percent" ? (gross * value + 5000) / 10000
                                                                                    : std::min(value, gross);
        discount = std::clamp<std::int64_t>(discount, 0, gross);
        Json lines = Json::array();
        std::int64_t spread = 0;
        for (std::size_t i = 0; i < prices.size(); ++i) {
            // Rounded shares need not add up to the discount, so the last item takes the remainder
            // and the sum matches exactly. A discount of 1000 over three items of 1000 gives 333,
            // 333 and 334. The test for a zero gross avoids dividing by zero when each item is
            // free.
            const std::int64_t share = i + 1 == prices.size()
                                           ? discount - spread
                                           : (gross == 0 ? 0 : (discount * prices[i] + gross / 2) / gross);
            spread += share;
            lines.push_back(Json{{"item_id", operationMember(items[i], "item_id")},
                                 {"bike_id", operationMember(items[i], "bike_id")},
                                 {"price", moneyText(prices[i] - share)},
                                 {"discount_amount", moneyText(share)}});
        }
        const Json answer{{"schema_version", "rental_promo.v1"},
                          {"reservation_id", id},
                          {"code", code},
                          {"gross_amount", moneyText(gross)},
                          {"discount_amount", moneyText(discount)},
                          {"net_amount", moneyText(gross - discount)},
                          {"items", lines}};
        // The client and the point are looked up only for the names shown in the lists. If either
        // is not found its name is null and the reservation still goes through.
        const std::optional<StoredEntity> client = liveEntity(context_.state, "clients", clientId);
        const std::optional<StoredEntity> point =
            liveEntity(context_.state, "rental_points", operationText(body, "point_id"));
        uses()[id] = Json{{"id", id},
                          {"code", code},
                          {"client_id", clientId},
                          {"client_name", client ? operationMember(client->payload, "full_name") : Json(nullptr)},
                          {"discount_amount", moneyText(discount)},
                          {"point_name", point ? operationMember(point->payload, "name") : Json(nullptr)},
                          {"rental_id", operationText(body, "rental_id")},
                          {"state", "reserved"},
                          {"occurred_at", operationMember(body, "occurred_at")},
                          {"received_at", context_.clock.now().toUtc().toIso8601()},
                          {"answer", answer}};
        context_.state.save();
        return ServerResponse::json(200, answer);
    }

    // A reservation whose rental was not made frees its code; one whose
    // rental reached the stand-in is applied and stays.
    ServerResponse release(const std::string& id) {
        if (!uses().contains(id))
            return promotionRefusal(404, "promotion_reservation_not_found",
                                    "Резерв промокода не найден: обновите список.");
        Json& use = uses()[id];
        // The derived state is needed here, since the stored one still says "reserved" after the
        // rental has arrived. Releasing an already released reservation passes and answers the
        // same again.
        const std::string state = useState(use);
        if (state == "applied")
            return promotionRefusal(409, "promotion_reservation_applied", "Прокат с этим промокодом уже оформлен.");
        // The entry is marked and not erased, so it stays in the list of uses, and its id remains
        // known to reserve.
        use["state"] = "released";
        context_.state.save();
        return ServerResponse::json(200, Json{{"id", id}, {"state", "released"}});
    }

    // A client without a registration code gets null and not an empty text. The code is answered
    // in upper case, the form in which campaigns hold theirs.
    ServerResponse clientCode(const std::string& clientId) {
        const std::optional<StoredEntity> client = liveEntity(context_.state, "clients", clientId);
        if (!client) return promotionRefusal(404, "client_not_found", "Клиент не найден на сервере.");
        const std::string code = toUpperText(operationText(client->payload, "registration_promo_code"));
        return ServerResponse::json(200,
                                    Json{{"client_id", clientId}, {"code", code.empty() ? Json(nullptr) : Json(code)}});
    }

    StandinRouteContext& context_;
};

}  // namespace

void addPromotionRoutes(StandinRouteTable& table, StandinRouteContext& context) {
    auto promotions = std::make_shared<Promotions>(context);
    promotions->install(table);
    // Hands shared ownership to the table, since the handlers hold only a bare pointer to the
    // object. Without this it would be destroyed when the function returns and the routes would
    // call into freed memory.
    table.keep(std::move(promotions));
}

}  // namespace nurv::standin
