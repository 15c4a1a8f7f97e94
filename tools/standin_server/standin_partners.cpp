// The partner rentals paths of the stand-in: partners with their revisions,
// contacts, requisites and change history, payouts (one per operation id,
// paying a withdrawal request when it names one, each one cash expense of
// the chosen point's open shift), partners' withdrawal
// requests with the operator's refusal, readiness, settlements, the fleet
// lists and the partner rentals switch. A partner's revenue is the rent the
// clients paid for the finished rental items of its bikes, after discounts
// and refunds, its share accrued at the bike's terms; a payout or a withdrawal request is held against what is
// accrued and not yet paid out.

#include "core/base/text.h"
#include "core/crypto/identifiers.h"
#include "core/records/money_value.h"
#include "core/text/money_format.h"
#include "server_answers/partner_answers.h"
#include "standin_activity_audit.h"
#include "standin_operation_support.h"
#include "standin_route_table.h"
#include "standin_state.h"
#include "standin_users.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <map>
#include <optional>
#include <regex>
#include <set>

namespace nurv::standin {

namespace {

using serving::ServerResponse;

ServerResponse partnerRefusal(int status, const std::string& code, const std::string& message) {
    return ServerResponse::json(status, serving::partnerRefusalAnswer(code, message));
}

// Finds a member for editing in place. The contains() test keeps operator[] from inserting a null
// under an unknown key. An empty key gives null as well, which lets payout() pass an absent
// withdrawal request id straight in.
Json* mutableMember(Json& object, const std::string& key) {
    if (!object.is_object() || key.empty() || !object.contains(key)) return nullptr;
    return &object[key];
}

bool isMoneyText(const Json& value) {
    // Accepts digits, a dot and exactly two digits: "1500.00" passes, while "1500", "1500.5",
    // "-5.00" and a JSON number do not. "0.00" passes too, so callers also ask for a positive
    // amount. The pattern is static so that it is compiled once.
    static const std::regex money("^\\d+\\.\\d{2}$");
    return value.is_string() && std::regex_match(value.get<std::string>(), money);
}

std::int64_t queryNumber(const RouteCall& call, const char* name, std::int64_t fallback) {
    const std::string text = standinQueryValue(call.request, name);
    // Anything but plain digits falls back, a minus sign included, so a parsed number is never
    // negative and can be used as an offset.
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) return fallback;
    return std::stoll(text);
}

// One page of `items` as the partner lists answer it.
Json pageOf(const std::vector<Json>& items, const RouteCall& call) {
    // The limit is pulled into range instead of refused: 0 becomes 1 and 500 becomes 100.
    const std::int64_t limit = std::clamp<std::int64_t>(queryNumber(call, "limit", 100), 1, 100);
    const std::int64_t offset = queryNumber(call, "offset", 0);
    Json page = Json::array();
    // An offset past the end gives an empty page, not an error. The total counts the whole list:
    // with 250 items, limit 100 and offset 200, the page holds 50 and the total says 250.
    for (std::size_t i = static_cast<std::size_t>(offset);
         i < items.size() && page.size() < static_cast<std::size_t>(limit); ++i) {
        page.push_back(items[i]);
    }
    return Json{{"items", page}, {"limit", limit}, {"offset", offset}, {"total", items.size()}};
}

// The rent money of one rental from its cash rows: what the client paid for
// the rent (its incomes, a deposit aside) and what was given back of it.
struct RentalRentMoney {
    Money gross;     // the items' prices
    Money paid;      // paid for them, at most the prices (a discount paid less)
    Money refunded;  // refunds of the rental
    // The latest occurred_at among the refunds; empty when there were none.
    std::string refundedAt;
};

std::map<std::string, RentalRentMoney> rentMoneyByRental(const Json& tables) {
    std::map<std::string, RentalRentMoney> money;
    std::map<std::string, Money> income;
    // The items open the map, so a rental without items has no entry and its cash rows are passed
    // over below. This is also why rentalLines() can use at() for the rental of any item it reads.
    for (const Json& item : tables.value("rental_items", Json::array()))
        money[operationText(item, "rental_id")].gross += operationMoney(item, "price");
    for (const Json& row : tables.value("cash_operations", Json::array())) {
        // Both spellings of a cancelled row are dropped, in any letter case.
        const std::string status = toLowerText(operationText(row, "status"));
        if (status == "cancelled" || status == "canceled" || status == "deleted") continue;
        const std::string entityType = operationText(row, "entity_type");
        if (entityType == "rental_deposit") continue;
        // Rows may name their rental in either member. What matches no known rental, such as a
        // partner payout's own expense, is skipped just below.
        std::string rentalId = operationText(row, "rental_id");
        if (rentalId.empty()) rentalId = operationText(row, "entity_id");
        const auto found = money.find(rentalId);
        if (found == money.end()) continue;
        Money amount = operationMoney(row, "amount");
        // The direction comes from the row's type, so the sign is dropped and an expense counts
        // the same whether it is stored as a negative or a positive amount.
        if (amount.isNegative()) amount = -amount;
        const std::string type = toLowerText(operationText(row, "type"));
        if (type == "income") {
            income[rentalId] += amount;
        } else if (type == "expense" && entityType == "rental_refund") {
            // Of the expenses, just those marked as a rental refund lower the rent. Others tied to
            // the rental leave the partner's share alone.
            found->second.refunded += amount;
            // The moments are compared as text, which gives the later one as long as they are
            // written in the same ISO form.
            found->second.refundedAt = std::max(found->second.refundedAt, operationText(row, "occurred_at"));
        }
    }
    for (auto& [id, rental] : money) {
        // A rental without cash rows was paid its price.
        const auto paid = income.find(id);
        // Income above the prices is not rent: with prices of 1000, income of 900 gives 900 and
        // income of 1200 gives 1000.
        rental.paid = paid == income.end() ? rental.gross : std::min(rental.gross, paid->second);
        // A refund cannot exceed what was paid, so the rent kept never falls below zero: 950 given
        // back on 900 paid counts as 900.
        rental.refunded = std::min(rental.refunded, rental.paid);
    }
    return money;
}

// One finished rental of a partner's bike.
struct PartnerRentalLine {
    std::string bikeId;
    std::string rentalId;
    std::string month;  // "YYYY-MM" of the start
    std::optional<Instant> start;
    std::string finishedAt;  // when the bike came back: the moment of the accrual
    Money paid;              // the rent the client kept paid: after discounts and refunds
    Money accrued;           // the partner's share of it
    Money refunded;          // what was given back of the item's rent
    Money refundAccrual;     // the share that refund took off (negative)
    std::string refundedAt;  // when the last refund was given
    double shareBps = 0;
    // Taken from the bike, as written there by assignBike().
    Json termsVersion;
    std::int64_t minutes = 0;
    // Whole hundredths of a kilometre, so that adding many rentals gathers no rounding error.
    // bikeFigures() turns the sum into kilometres.
    std::int64_t distanceHundredths = 0;  // end less start reading, 0 without both
};

// One money event of a partner's settlements, as the journal lists them.
struct SettlementEntry {
    // The sort key of the journal, compared as text.
    std::string occurredAt;
    // Signed: an accrual adds to what the partner is owed, a refund's share and a payout take from
    // it. Running sums of this figure give the opening and closing balances in settlements().
    Money partnerAmount;
    Json item;
};

// Answers from sections of the shared state and from its live tables; no balance is stored, each
// is worked out again on every call. The methods that change something check everything first,
// then edit the state and save once at the end, so a refusal written before the edits leaves
// nothing half done.
class PartnerRoutes {
public:
    explicit PartnerRoutes(StandinRouteContext& context) : context_(context) {}

    // The handlers keep a bare pointer to this object, so it must outlive their use by the table.
    void install(StandinRouteTable& table) {
        const RouteAccess signedIn = RouteAccess::signedIn;
        table.add("GET", "/api/partner-rentals/partners", RouteAccess::signedInOrDevice,
                  [this](const RouteCall& c) { return ServerResponse::json(200, pageOf(partnerList(), c)); });
        table.add("POST", "/api/partner-rentals/partners", signedIn, [this](const RouteCall& c) { return create(c); });
        table.add("PATCH", "/api/partner-rentals/partners/{}", signedIn,
                  [this](const RouteCall& c) { return change(c); });
        table.add("GET", "/api/partner-rentals/partners/{}/history", signedIn,
                  [this](const RouteCall& c) { return history(c); });
        table.add("POST", "/api/partner-rentals/partners/{}/payouts", signedIn,
                  [this](const RouteCall& c) { return payout(c); });
        table.add("GET", "/api/partner-rentals/payouts", signedIn, [this](const RouteCall& c) { return payouts(c); });
        table.add("GET", "/api/partner-rentals/me", signedIn, [this](const RouteCall& c) { return me(c); });
        table.add("GET", "/api/partner-rentals/payout-readiness", signedIn,
                  [this](const RouteCall& c) { return readiness(c); });
        table.add("GET", "/api/partner-rentals/settlements", signedIn,
                  [this](const RouteCall& c) { return settlements(c); });
        table.add("GET", "/api/partner-rentals/bikes", signedIn, [this](const RouteCall& c) { return bikes(c); });
        table.add("GET", "/api/partner-rentals/fleet", signedIn, [this](const RouteCall& c) { return fleet(c); });
        table.add("GET", "/api/partner-rentals/dashboard", signedIn,
                  [this](const RouteCall& c) { return dashboard(c); });
        table.add("GET", "/api/partner-rentals/rentals", signedIn,
                  [](const RouteCall& c) { return ServerResponse::json(200, pageOf({}, c)); });
        table.add("POST", "/api/partner-rentals/bikes/{}/assignment", signedIn,
                  [this](const RouteCall& c) { return assignBike(c); });
        table.add("GET", "/api/partner-rentals/withdrawal-requests", signedIn,
                  [this](const RouteCall& c) { return withdrawals(c); });
        table.add("POST", "/api/partner-rentals/withdrawal-requests", signedIn,
                  [this](const RouteCall& c) { return requestWithdrawal(c); });
        table.add("POST", "/api/partner-rentals/withdrawal-requests/{}/reject", signedIn,
                  [this](const RouteCall& c) { return rejectWithdrawal(c); });
        table.add("GET", "/api/partner-rentals/settings", RouteAccess::signedInOrDevice,
                  [this](const RouteCall&) { return ServerResponse::json(200, settings()); });
        table.add("PUT", "/api/partner-rentals/settings", signedIn,
                  [this](const RouteCall& c) { return changeSettings(c); });
    }

private:
    Json& partners() { return context_.state.section("partners"); }
    // Keyed by operation id. Each entry holds the request body next to its receipt, so payout()
    // can tell a retry from a reused id.
    Json& payoutsById() { return context_.state.section("partner_payouts"); }

    // The partner's finished rentals: the paid price of each returned item of
    // its bikes and the share accrued at the bike's terms.
    std::vector<PartnerRentalLine> rentalLines(const std::string& partnerId) {
        std::vector<PartnerRentalLine> lines;
        const Json* partner = findMember(partners(), partnerId);
        if (partner == nullptr) return lines;
        // The four tables are read in one call and used for the whole calculation, so items,
        // rentals, bikes and cash rows come from one reading.
        const Json tables = context_.state.liveTables({"bikes", "rentals", "rental_items", "cash_operations"});
        const std::map<std::string, RentalRentMoney> money = rentMoneyByRental(tables);
        std::map<std::string, Json> bikes, rentals;
        // Indexed by id, so that each item finds its bike and its rental without another pass over
        // the tables.
        for (const Json& bike : tables.value("bikes", Json::array())) bikes[operationText(bike, "id")] = bike;
        for (const Json& rental : tables.value("rentals", Json::array())) rentals[operationText(rental, "id")] = rental;
        for (const Json& item : tables.value("rental_items", Json::array())) {
            const std::string status = operationText(item, "status");
            if (status != "returned" && status != "completed") continue;
            const auto bike = bikes.find(operationText(item, "bike_id"));
            const auto rental = rentals.find(operationText(item, "rental_id"));
            // Ownership is read from the bike as it stands now, not as it stood when the rental
            // took place. An item whose bike or rental is no longer among the live rows gives no
            // line.
            if (bike == bikes.end() || rental == rentals.end() ||
                operationText(bike->second, "partner_id") != partnerId)
                continue;
            // A finished rental brings the partner nothing until its payment status is "paid".
            if (operationText(rental->second, "payment_status") != "paid") continue;
            // The share written into the bike goes first, and the partner's own is used when the
            // bike has none. It is in hundredths of a percent: 7000 is 70%.
            const double share =
                operationNumber(bike->second, "partner_share_bps", operationNumber(*partner, "share_bps"));
            PartnerRentalLine line;
            line.bikeId = bike->first;
            line.rentalId = rental->first;
            // The first seven characters of the start. A rental without a start gets an empty
            // month, which monthFigures() leaves out.
            line.month = operationText(rental->second, "start_time").substr(0, 7);
            // The item's part of what the rental kept: its price's share of
            // the paid rent, less its share of the refunds.
            // Counted in kopecks.
            const RentalRentMoney& rent = money.at(rental->first);
            const std::int64_t gross = rent.gross.kopecks();
            const std::int64_t priceKopecks = operationMoney(item, "price").kopecks();
            // Spreads a rental's amount over its items by price. With items of 600 and 400, 900
            // paid and 100 refunded, the first item gets 900 * 600 / 1000 = 540 of the payment and
            // 60 of the refund. Items that all cost nothing give 0 instead of a division by zero.
            const auto partOf = [&](Money rentalAmount) -> std::int64_t {
                return gross > 0 ? std::llround(static_cast<double>(rentalAmount.kopecks()) *
                                                static_cast<double>(priceKopecks) / static_cast<double>(gross))
                                 : 0;
            };
            const auto shareOf = [share](std::int64_t kopecks) -> std::int64_t {
                return std::llround(static_cast<double>(kopecks) * share / 10000.0);
            };
            const std::int64_t paid = partOf(rent.paid);
            // Each part is rounded on its own, so the refund is held to the item's payment once
            // more and the difference below cannot turn negative.
            const std::int64_t refunded = std::min(paid, partOf(rent.refunded));
            line.refunded = Money::fromKopecks(refunded);
            line.refundedAt = rent.refundedAt;
            line.paid = Money::fromKopecks(paid - refunded);
            // The share is taken from what was kept. In the example, 540 - 60 = 480 at 70% accrues
            // 336.
            line.accrued = Money::fromKopecks(shareOf(paid - refunded));
            // The difference of two rounded shares: 336 - 378 = -42 in the example. Rounding the
            // refund's own share could be a kopeck off. At 50%, 102 kopecks paid and 51 refunded
            // give 26 - 51 = -25, though half of 51 rounds to 26. This way accrued less
            // refundAccrual restores the share of the full payment exactly, as settlementEntries()
            // needs.
            line.refundAccrual = Money::fromKopecks(shareOf(paid - refunded) - shareOf(paid));
            line.shareBps = share;
            line.termsVersion = operationMember(bike->second, "partner_terms_version");
            const std::optional<Instant> start = Instant::parseIso8601(operationText(rental->second, "start_time"));
            const std::optional<Instant> end = Instant::parseIso8601(operationText(rental->second, "actual_end_time"));
            line.start = start;
            // The first moment that is filled in wins, from the most exact to the least: the
            // item's return, the item's end, the rental's end and, failing those, the rental's
            // start.
            for (const std::string& at :
                 {operationText(item, "returned_at"), operationText(item, "actual_end_time"),
                  operationText(rental->second, "actual_end_time"), operationText(rental->second, "start_time")}) {
                if (line.finishedAt.empty()) line.finishedAt = at;
            }
            // The length is that of the whole rental, cut to full minutes, and each of its items
            // carries it. Without both ends it stays 0.
            if (start && end) line.minutes = std::chrono::duration_cast<std::chrono::minutes>(*end - *start).count();
            // The distance ridden: the return reading less the issue's.
            const std::string startKm = operationText(item, "odometer_start_km");
            const std::string endKm = operationText(item, "odometer_end_km");
            if (!startKm.empty() && !endKm.empty()) {
                // Both readings are rounded to hundredths before the subtraction, so 20.10 less
                // 12.34 is 2010 - 1234 = 776. A return reading below the issue's counts as 0, not
                // as a negative distance.
                line.distanceHundredths =
                    std::max<std::int64_t>(std::llround(operationNumber(item, "odometer_end_km") * 100.0) -
                                               std::llround(operationNumber(item, "odometer_start_km") * 100.0),
                                           0);
            }
            lines.push_back(std::move(line));
        }
        return lines;
    }

    // Accrued, paid out, the rest and what pending requests hold of it.
    struct PartnerBalance {
        Money paidRent;
        Money accrued;
        Money paidOut;
        // The sum of the pending withdrawal requests. It is not taken off in outstanding(), so a
        // caller that needs the free amount subtracts it.
        Money reserved;
        // This can be negative: if 378 was accrued and paid out and a later refund takes 42 off
        // the accrual, the result is -42, and payouts are refused until new rentals make up for
        // it.
        Money outstanding() const { return accrued - paidOut; }
    };
    // `exceptRequest` is the request being paid. Its own hold must not stand in its way: with 1000
    // outstanding and one pending request for 800, paying that request would otherwise find 200
    // free and be refused.
    PartnerBalance balanceOf(const std::string& partnerId, const std::string& exceptRequest = {}) {
        PartnerBalance balance;
        for (const PartnerRentalLine& line : rentalLines(partnerId)) {
            balance.paidRent += line.paid;
            balance.accrued += line.accrued;
        }
        for (const Json& payout : payoutsOf(partnerId)) balance.paidOut += operationMoney(payout, "amount");
        for (const auto& [id, request] : withdrawalsById().items()) {
            // A request holds money while it is pending. Once its state is "paid" or "rejected" it
            // drops out of this sum, with no other step needed to release it.
            if (operationText(request, "partner_id") == partnerId && operationText(request, "state") == "pending" &&
                id != exceptRequest)
                balance.reserved += operationMoney(request, "amount");
        }
        return balance;
    }

    // The state of the partner's newest agreement ("none" without one).
    std::string agreementStateOf(const std::string& partnerId) {
        std::string state = "none";
        std::int64_t newest = 0;
        for (const auto& [id, agreement] : context_.state.section("partner_agreements").items()) {
            if (operationText(agreement, "partner_id") != partnerId) continue;
            const std::int64_t version = agreement.value("version", std::int64_t{0});
            // The highest version decides alone. When version 1 is signed and version 2 awaits its
            // signature, the answer is "awaiting_signature", so preparing a new version stops
            // withdrawal requests until it is signed.
            if (version > newest) {
                newest = version;
                state = operationText(agreement, "state");
            }
        }
        return state;
    }
    // Keyed by the operation id of the request. The reject path captures that key, and a payout
    // names it as withdrawal_request_id.
    Json& withdrawalsById() { return context_.state.section("partner_withdrawals"); }
    // Creating a partner, changing one and assigning a bike keep their answers in this one
    // section, so an operation id has to be unique across all three.
    Json& operations() { return context_.state.section("partner_operations"); }
    Json& historyOf(const std::string& partnerId) {
        Json& all = context_.state.section("partner_history");
        // The list is created on first use, so a partner without entries yields an empty history
        // and remember() can append without a check.
        if (!all.contains(partnerId)) all[partnerId] = Json::array();
        return all[partnerId];
    }

    std::vector<Json> partnerList() {
        std::vector<Json> list;
        for (const auto& [id, partner] : partners().items()) list.push_back(partner);
        return list;
    }

    static std::string callerPartnerId(const RouteCall& call) {
        // The account is tested first because value() throws on JSON that is not an object. A
        // caller without a linked partner gets an empty id.
        const Json user = call.account.is_object() ? call.account.value("user", Json::object()) : Json::object();
        return user.is_object() ? operationText(user, "partner_id") : std::string();
    }

    // The partner of a staff query (partner_id) or the signed-in partner's.
    std::string partnerOfQuery(const RouteCall& call) const {
        const std::string asked = standinQueryValue(call.request, "partner_id");
        return asked.empty() ? callerPartnerId(call) : asked;
    }

    // One journal entry; `result` is the record after the change, with the
    // record before it under "previous" when there was one.
    void remember(const std::string& partnerId, const std::string& action, const Json& body,
                  const Json& result = Json(), const RouteCall* call = nullptr) {
        // Both times of the entry are the moment of recording, even for a payout whose body
        // carries its own occurred_at.
        const std::string now = context_.clock.now().toUtc().toIso8601();
        Json entry{{"id", generateUuidV4()},
                   {"action", action},
                   {"operation_id", operationMember(body, "operation_id")},
                   {"occurred_at", now},
                   {"received_at", now}};
        if (!result.is_null()) entry["result"] = result;
        if (call != nullptr) {
            // The name is copied into the entry, so the journal keeps it as it was at the time. It
            // is left out when the caller has none or when no call was passed.
            const Json user = call->account.is_object() ? call->account.value("user", Json::object()) : Json();
            const std::string name = user.is_object() ? operationText(user, "full_name") : std::string();
            if (!name.empty()) entry["actor_name"] = name;
        }
        // Appends without saving. The caller saves afterwards, which puts the entry and the change
        // it describes into the same save.
        historyOf(partnerId).push_back(std::move(entry));
    }

    ServerResponse create(const RouteCall& call) {
        if (!isStandinAdministrator(call)) return partnerRefusal(403, "forbidden", "Нет прав на партнёров.");
        const Json body = standinRequestBody(call.request);
        const std::string operationId = operationText(body, "operation_id");
        // The stored answer is returned before the body is checked, so a retry does not run into
        // "partner_exists" because of its own first attempt.
        if (const Json* done = findMember(operations(), operationId)) return ServerResponse::json(200, *done);
        const std::string id = operationText(body, "id");
        const Json share = operationMember(body, "share_bps");
        // The integer test stands before get(), which must not run on another type. The range 0 to
        // 10000 is 0% to 100%.
        if (operationId.empty() || id.empty() || operationText(body, "name").empty() || !share.is_number_integer() ||
            share.get<std::int64_t>() < 0 || share.get<std::int64_t>() > 10000) {
            return partnerRefusal(422, "partner_invalid", "Проверь название и долю партнёра.");
        }
        // The id is chosen by the caller, so a new operation with a taken id is refused instead of
        // overwriting that partner.
        if (partners().contains(id)) return partnerRefusal(409, "partner_exists", "Такой партнёр уже есть.");
        const Json record{{"id", id},
                          {"name", operationText(body, "name")},
                          {"user_id", nullptr},
                          {"phone", nullptr},
                          {"contact_details", nullptr},
                          {"admin_comment", nullptr},
                          {"requisites", nullptr},
                          {"share_bps", share},
                          {"revision", 1},
                          {"terms_version", 1},
                          {"is_active", true},
                          {"created_at", context_.clock.now().toUtc().toIso8601()}};
        partners()[id] = record;
        // The copy kept here is what a retry receives, even after the partner has been changed.
        operations()[operationId] = record;
        remember(id, "partner_create", body, record, &call);
        context_.state.save();
        return ServerResponse::json(200, record);
    }

    ServerResponse change(const RouteCall& call) {
        if (!isStandinAdministrator(call)) return partnerRefusal(403, "forbidden", "Нет прав на партнёров.");
        const Json body = standinRequestBody(call.request);
        const std::string operationId = operationText(body, "operation_id");
        if (const Json* done = findMember(operations(), operationId)) return ServerResponse::json(200, *done);
        Json* record = mutableMember(partners(), call.captures[0]);
        if (record == nullptr) return partnerRefusal(404, "partner_not_found", "Партнёр не найден.");
        if (operationId.empty()) return partnerRefusal(422, "partner_invalid", "В изменении нет номера операции.");
        // Guards against lost edits: of two editors who both read revision 4, the first saves and
        // makes it 5, and the second is refused and has to read again.
        if (operationMember(body, "expected_revision") != operationMember(*record, "revision")) {
            return partnerRefusal(409, "partner_revision_conflict", "Партнёра уже изменили. Обнови данные.");
        }
        // The link is kept on both sides: the account learns its partner.
        if (const Json* account = findMember(body, "user_id")) {
            // Null and text are the two forms accepted; null is passed on below as an empty
            // account id.
            if (!account->is_null() && !account->is_string())
                return partnerRefusal(422, "partner_account_invalid", "Аккаунт партнёра не найден.");
            // The account side is handled before the partner record is touched, so a refused link
            // returns with the record's fields and revision as they were.
            if (std::optional<std::string> refused = standinRelinkPartnerAccount(
                    context_.state, call.captures[0], account->is_string() ? account->get<std::string>() : ""))
                return partnerRefusal(422, "partner_account_invalid", *refused);
        }
        // Has to be copied before the loop, which overwrites the record in place.
        const Json previous = *record;
        // Members outside this list are ignored, so a caller cannot set the id or the revision. A
        // listed key that is absent keeps its value, while one sent as null clears it.
        for (const char* key :
             {"name", "share_bps", "is_active", "user_id", "phone", "contact_details", "admin_comment", "requisites"}) {
            if (body.contains(key)) (*record)[key] = body.at(key);
        }
        (*record)["revision"] = record->value("revision", std::int64_t{1}) + 1;
        operations()[operationId] = *record;
        // The earlier record goes into the journal copy alone. The partner and the stored answer
        // stay free of it, so records do not grow with each change.
        Json result = *record;
        result["previous"] = previous;
        remember(call.captures[0], "partner_patch", body, result, &call);
        context_.state.save();
        return ServerResponse::json(200, *record);
    }

    ServerResponse history(const RouteCall& call) {
        if (findMember(partners(), call.captures[0]) == nullptr)
            return partnerRefusal(404, "partner_not_found", "Партнёр не найден.");
        const Json& entries = historyOf(call.captures[0]);
        // Entries are appended as they happen, so reading them backwards puts the newest on the
        // first page.
        std::vector<Json> newestFirst(entries.rbegin(), entries.rend());
        return ServerResponse::json(200, pageOf(newestFirst, call));
    }

    ServerResponse payout(const RouteCall& call) {
        if (!isStandinAdministrator(call)) return partnerRefusal(403, "forbidden", "Нет прав на выплату партнёру.");
        const std::string partnerId = call.captures[0];
        const Json body = standinRequestBody(call.request);
        const std::string operationId = operationText(body, "operation_id");
        if (const Json* done = findMember(payoutsById(), operationId)) {
            // A true retry repeats the whole body and gets its receipt again, with no second
            // expense. The same id with any other content, even a changed comment, is refused.
            if (operationMember(*done, "body") != body)
                return partnerRefusal(409, "partner_payout_identity_reuse", "Номер выплаты уже занят другой выплатой.");
            return ServerResponse::json(200, operationMember(*done, "receipt"));
        }
        if (findMember(partners(), partnerId) == nullptr ||
            !liveEntity(context_.state, "rental_points", operationText(body, "point_id"))) {
            return partnerRefusal(404, "partner_payout_target_missing", "Точка или партнёр не найдены.");
        }
        // The amount must have the exact text form as well as be positive, since "0.00" fits the
        // form. The comment's length is counted in bytes.
        if (operationId.empty() || !isMoneyText(operationMember(body, "amount")) ||
            !operationMoney(body, "amount").isPositive() || operationText(body, "occurred_at").empty() ||
            operationText(body, "comment").size() < 3) {
            return partnerRefusal(422, "partner_payout_invalid", "Проверь сумму, время и основание выплаты.");
        }
        const std::string requestId = operationText(body, "withdrawal_request_id");
        Json* request = mutableMember(withdrawalsById(), requestId);
        // A payout that names a request must match it in full: still pending, of this partner, and
        // for the same amount. Amounts are compared as JSON values, so a request cannot be paid in
        // part.
        if (!requestId.empty() && (request == nullptr || operationText(*request, "state") != "pending" ||
                                   operationText(*request, "partner_id") != partnerId ||
                                   operationMember(*request, "amount") != operationMember(body, "amount"))) {
            return partnerRefusal(409, "partner_withdrawal_mismatch", "Заявка уже обработана или её сумма другая.");
        }
        const PartnerBalance balance = balanceOf(partnerId, request != nullptr ? requestId : std::string());
        const Money amount = operationMoney(body, "amount");
        // This check and the next tell two cases apart. With 1000 outstanding and 300 held by
        // other requests, 1100 exceeds the whole remainder, 800 runs into the held part, and 700
        // passes.
        if (amount > balance.outstanding())
            return partnerRefusal(409, "partner_payout_exceeds_outstanding",
                                  "Сумма больше остатка к выплате партнёру.");
        if (amount > balance.outstanding() - balance.reserved)
            return partnerRefusal(409, "partner_payout_reserved", "Часть остатка ждёт по заявкам партнёра.");
        // The shift is looked for before anything is written, because the expense row needs one to
        // belong to.
        const std::optional<StoredEntity> shift = openShiftOf(context_.state, operationText(body, "point_id"));
        if (!shift)
            return partnerRefusal(409, "partner_payout_shift_required",
                                  "Для выплаты нужна открытая смена на этой точке.");
        // The receipt comes before the cash row, which takes its own id and its entity id from it.
        const Json receipt = serving::partnerPayoutReceiptAnswer(body, partnerId, generateUuidV4(), generateUuidV4());
        // The lookup is dereferenced without a test because the partner's presence was established
        // at the start of the method.
        writePayoutCashRow(call, body, receipt, shift->id, operationText(*findMember(partners(), partnerId), "name"));
        recordStandinCallActivity(context_.state, "partner_payout", operationId, body, call.account,
                                  context_.clock.now());
        payoutsById()[operationId] = Json{{"body", body}, {"receipt", receipt}};
        // Set together with the stored payout: the amount enters the paid-out sum as its hold
        // disappears, so the partner's free balance is reduced once, not twice.
        if (request != nullptr) (*request)["state"] = "paid";
        remember(partnerId, "payout", body);
        context_.state.save();
        return ServerResponse::json(200, receipt);
    }

    // The money that left the point's cash: one expense of the point's open
    // shift under the receipt's cash operation id, reaching the desks
    // through the feed as every cash row does; the partner is its recipient.
    void writePayoutCashRow(const RouteCall& call, const Json& body, const Json& receipt, const std::string& shiftId,
                            const std::string& partnerName) {
        const Json user = call.account.is_object() ? call.account.value("user", Json::object()) : Json::object();
        const Json payload{{"point_id", operationText(body, "point_id")},
                           {"shift_id", shiftId},
                           {"employee_id", user.is_object() ? operationText(user, "employee_id") : std::string()},
                           {"occurred_at", operationText(body, "occurred_at")}};
        OperationRun run{context_.state, payload, operationText(body, "operation_id"),
                         OperationActor{operationText(user, "id"), standinCallerRole(call), std::string()},
                         context_.clock.now()};
        // An absent method means cash.
        const std::string method = toLowerText(operationText(body, "payment_method"));
        // The row's id is the receipt's cash operation id, which ties the two together. As an
        // expense that is not a rental refund, it does not enter the rent that rentMoneyByRental()
        // counts.
        const Json line{{"id", operationText(receipt, "cash_operation_id")},
                        {"type", "expense"},
                        {"category", "Выплата партнёру"},
                        {"amount", moneyJsonReal(operationMoney(body, "amount"))},
                        {"payment_method", method.empty() ? std::string("cash") : method},
                        {"comment", operationMember(body, "comment")},
                        {"entity_type", "partner_payout"},
                        {"entity_id", operationText(receipt, "id")},
                        {"recipient_name", partnerName}};
        writeCashLines(run, Json::array({line}));
    }

    std::vector<Json> payoutsOf(const std::string& partnerId) {
        std::vector<Json> list;
        for (const auto& [id, stored] : payoutsById().items()) {
            const Json receipt = operationMember(stored, "receipt", Json::object());
            if (operationText(receipt, "partner_id") == partnerId) list.push_back(receipt);
        }
        // Newest first by the text of the moment. dashboard() relies on this order when it takes
        // the first five.
        std::sort(list.begin(), list.end(), [](const Json& a, const Json& b) {
            return operationText(a, "occurred_at") > operationText(b, "occurred_at");
        });
        return list;
    }

    static std::string sumOf(const std::vector<Json>& payouts) {
        Money total;
        for (const Json& payout : payouts) total += operationMoney(payout, "amount");
        return formatMoneyTwoDecimals(total);
    }

    ServerResponse payouts(const RouteCall& call) {
        const std::vector<Json> list = payoutsOf(partnerOfQuery(call));
        Json page = pageOf(list, call);
        // The sum and the count cover all payouts of the partner, whichever page was asked for.
        page["paid_total"] = sumOf(list);
        page["applied_count"] = list.size();
        return ServerResponse::json(200, page);
    }

    ServerResponse me(const RouteCall& call) {
        const Json* record = findMember(partners(), callerPartnerId(call));
        if (record == nullptr)
            return partnerRefusal(404, "partner_not_found", "Учётная запись не связана с партнёром.");
        return ServerResponse::json(200, *record);
    }

    static bool requisitesFilled(const Json& partner) {
        const Json requisites = operationMember(partner, "requisites");
        if (!requisites.is_object()) return false;
        // All four must be non-empty. readiness() and requestWithdrawal() both use this test, so
        // what the first reports agrees with what the second accepts.
        for (const char* key : {"recipient", "bank_name", "bic", "account"})
            if (operationText(requisites, key).empty()) return false;
        return true;
    }

    ServerResponse readiness(const RouteCall& call) {
        const Json* partner = findMember(partners(), partnerOfQuery(call));
        if (partner == nullptr) return partnerRefusal(404, "partner_not_found", "Партнёр не найден.");
        const bool filled = requisitesFilled(*partner);
        const std::string partnerId = operationText(*partner, "id");
        const std::string agreement = agreementStateOf(partnerId);
        // The codes are the ones requestWithdrawal() refuses with. The balance plays no part here,
        // so a partner with no blockers can still be refused for the amount.
        Json blockers = Json::array();
        if (!filled) blockers.push_back("partner_requisites_required");
        if (agreement != "signed") blockers.push_back("partner_agreement_required");
        const Json bikes = partnerBikes(partnerId);
        return ServerResponse::json(
            200, Json{{"requisites_filled", filled},
                      {"agreement", {{"state", agreement}, {"bikes", agreement == "signed" ? bikes : Json::array()}}},
                      {"current_bikes", bikes},
                      {"missing_bikes", Json::array()},
                      {"returned_bikes", Json::array()},
                      {"can_request_withdrawal", filled && agreement == "signed"},
                      {"blockers", blockers}});
    }

    // Every money event of the partner, oldest first: each finished rental
    // line accrues the partner's share, each payout takes its amount off.
    std::vector<SettlementEntry> settlementEntries(const std::string& partnerId) {
        std::vector<SettlementEntry> entries;
        for (const PartnerRentalLine& line : rentalLines(partnerId)) {
            // The line holds net figures, so the refund is added back to show the payment as it
            // was made: 480 + 60 = 540 paid, and 336 - (-42) = 378 accrued. The refund entry below
            // then takes off 60 and 42, and the two entries together come to the net 336.
            const Money paid = line.paid + line.refunded;
            const Money accrued = line.accrued - line.refundAccrual;
            Json item{{"kind", "rental_payment"},
                      {"occurred_at", line.finishedAt},
                      {"rental_id", line.rentalId},
                      {"bike_id", line.bikeId},
                      {"amount", formatMoneyTwoDecimals(paid)},
                      {"partner_amount", formatMoneyTwoDecimals(accrued)},
                      {"share_bps", static_cast<std::int64_t>(std::llround(line.shareBps))},
                      {"terms_version", line.termsVersion}};
            entries.push_back({line.finishedAt, accrued, std::move(item)});
            // A refund takes its share off again, as a line of its own.
            if (!line.refunded.isPositive()) continue;
            // A refund row without a time is placed at the bike's return, so it still falls into
            // the journal after its accrual.
            const std::string at = line.refundedAt.empty() ? line.finishedAt : line.refundedAt;
            Json refund{{"kind", "rental_refund"},
                        {"occurred_at", at},
                        {"rental_id", line.rentalId},
                        {"bike_id", line.bikeId},
                        {"amount", formatMoneyTwoDecimals(-line.refunded)},
                        {"partner_amount", formatMoneyTwoDecimals(line.refundAccrual)},
                        {"share_bps", static_cast<std::int64_t>(std::llround(line.shareBps))},
                        {"terms_version", line.termsVersion}};
            entries.push_back({at, line.refundAccrual, std::move(refund)});
        }
        // Payouts enter with a minus on the partner's side while the shown amount stays positive.
        for (const Json& payout : payoutsOf(partnerId)) {
            const Money amount = operationMoney(payout, "amount");
            Json item{{"kind", "payout"},
                      {"occurred_at", operationMember(payout, "occurred_at")},
                      {"payout_id", operationMember(payout, "id")},
                      {"amount", formatMoneyTwoDecimals(amount)},
                      {"partner_amount", formatMoneyTwoDecimals(-amount)}};
            entries.push_back({operationText(payout, "occurred_at"), -amount, std::move(item)});
        }
        // The stable sort matters for equal moments: a rental's accrual was added before its
        // refund and has to stay ahead of it.
        std::stable_sort(entries.begin(), entries.end(), [](const SettlementEntry& a, const SettlementEntry& b) {
            return a.occurredAt < b.occurredAt;
        });
        return entries;
    }

    // The events of the asked period (from its first moment up to, not
    // including, "to") with the balance before and after them.
    ServerResponse settlements(const RouteCall& call) {
        const std::string partnerId = partnerOfQuery(call);
        const PartnerPeriod period = periodOfQuery(call);
        const PartnerBalance balance = balanceOf(partnerId);
        Money opening, closing;
        std::vector<Json> list;
        for (SettlementEntry& entry : settlementEntries(partnerId)) {
            const std::optional<Instant> at = Instant::parseIso8601(entry.occurredAt);
            // An entry whose time cannot be read is not "before" anything, and the next line
            // counts it as after any given end. It is therefore listed just when the period has no
            // end.
            const bool before = period.from && at && *at < *period.from;
            const bool after = period.to && (!at || !(*at < *period.to));
            // Earlier entries go into both sums but not into the list, so for an ordinary period
            // closing is opening plus the entries listed. With 378 accrued earlier and then -42
            // and -300 inside the period, opening is 378 and closing 36.
            if (before) opening += entry.partnerAmount;
            if (after) continue;
            closing += entry.partnerAmount;
            if (!before) list.push_back(std::move(entry.item));
        }
        Json page = pageOf(list, call);
        page["currency"] = "RUB";
        // These four figures cover the partner's whole time, not the period. When no period is
        // given, the closing balance equals the outstanding one.
        page["paid_rent_net"] = formatMoneyTwoDecimals(balance.paidRent);
        page["accrued"] = formatMoneyTwoDecimals(balance.accrued);
        page["paid_out"] = formatMoneyTwoDecimals(balance.paidOut);
        page["outstanding"] = formatMoneyTwoDecimals(balance.outstanding());
        page["opening_outstanding"] = formatMoneyTwoDecimals(opening);
        page["closing_outstanding"] = formatMoneyTwoDecimals(closing);
        page["unreconciled_count"] = 0;
        page["complete"] = true;
        return ServerResponse::json(200, page);
    }

    // The period of a statistics query ("from" and "to", either open).
    struct PartnerPeriod {
        std::optional<Instant> from;
        std::optional<Instant> to;
        bool holds(const std::optional<Instant>& at) const {
            // With no bounds a rental without a start still counts; with either bound it does not.
            // Both ends are included here, whereas settlements() leaves its end out.
            if (!from && !to) return true;
            return at && (!from || *from <= *at) && (!to || *at <= *to);
        }
    };
    static PartnerPeriod periodOfQuery(const RouteCall& call) {
        // A side that gives no moment stays open.
        return {Instant::parseIso8601(standinQueryValue(call.request, "from")),
                Instant::parseIso8601(standinQueryValue(call.request, "to"))};
    }

    // The partner's bikes with the figures of their finished rentals that
    // started in the period.
    std::vector<Json> bikeFigures(const std::string& partnerId, const PartnerPeriod& period = {}) {
        std::vector<PartnerRentalLine> lines = rentalLines(partnerId);
        // The filter looks at the start of the rental, so one that began in the period counts in
        // full even if it ended later.
        std::erase_if(lines, [&](const PartnerRentalLine& line) { return !period.holds(line.start); });
        std::vector<Json> bikes;
        // The loop runs over the bikes, not the lines, so a bike without rentals is still listed,
        // with zeros.
        for (Json bike : partnerBikes(partnerId)) {
            std::int64_t rentals = 0, minutes = 0, distance = 0;
            Money paid, accrued;
            for (const PartnerRentalLine& line : lines) {
                if (line.bikeId != operationText(bike, "id")) continue;
                ++rentals;
                minutes += line.minutes;
                distance += line.distanceHundredths;
                paid += line.paid;
                accrued += line.accrued;
            }
            bike["completed_rentals"] = rentals;
            bike["rental_minutes"] = minutes;
            // Back from hundredths: 776 becomes 7.76.
            bike["distance_km"] = static_cast<double>(distance) / 100.0;
            bike["paid_rent_net"] = formatMoneyTwoDecimals(paid);
            bike["accrued"] = formatMoneyTwoDecimals(accrued);
            // What remains for the operator, taken as a difference so that the two parts add up to
            // the paid rent exactly: 480 - 336 = 144.
            bike["operator_amount"] = formatMoneyTwoDecimals(paid - accrued);
            bike["current_owner"] = true;
            bikes.push_back(std::move(bike));
        }
        return bikes;
    }

    // The partner's months, oldest first: paid rent, its share, payouts and
    // the rentals finished (a rental of two of the partner's bikes is one).
    std::vector<Json> monthFigures(const std::string& partnerId) {
        // The key is the month as "YYYY-MM", whose text order is also its time order, so the map
        // yields the oldest first. The three slots are paid rent, accrued share and payouts.
        std::map<std::string, std::array<Money, 3>> months;
        // A set of rental ids, because a rental with two of the partner's bikes gives two lines
        // but has to be counted once.
        std::map<std::string, std::set<std::string>> rentalsOfMonth;
        for (const PartnerRentalLine& line : rentalLines(partnerId)) {
            months[line.month][0] += line.paid;
            months[line.month][1] += line.accrued;
            rentalsOfMonth[line.month].insert(line.rentalId);
        }
        // A payout belongs to the month it was made in, a rental to the month it started in. A
        // month can thus show a payout and no rentals at all.
        for (const Json& payout : payoutsOf(partnerId))
            months[operationText(payout, "occurred_at").substr(0, 7)][2] += operationMoney(payout, "amount");
        std::vector<Json> list;
        for (const auto& [month, figures] : months) {
            // Skips entries whose date was missing or too short to give a month.
            if (month.size() != 7) continue;
            list.push_back(Json{{"month", month},
                                {"paid_rent_net", formatMoneyTwoDecimals(figures[0])},
                                {"accrued", formatMoneyTwoDecimals(figures[1])},
                                {"paid_out", formatMoneyTwoDecimals(figures[2])},
                                {"completed_rentals", rentalsOfMonth[month].size()}});
        }
        return list;
    }

    ServerResponse fleet(const RouteCall& call) {
        // The figures of all bikes are passed on with the offset and the limit, held to the same 1
        // to 100 as in pageOf().
        const std::int64_t limit = std::clamp<std::int64_t>(queryNumber(call, "limit", 100), 1, 100);
        return ServerResponse::json(
            200, serving::partnerFleetAnswer(bikeFigures(partnerOfQuery(call)), true,
                                             static_cast<std::size_t>(queryNumber(call, "offset", 0)),
                                             static_cast<std::size_t>(limit)));
    }

    ServerResponse dashboard(const RouteCall& call) {
        const std::string partnerId = partnerOfQuery(call);
        const Json* partner = findMember(partners(), partnerId);
        serving::PartnerDashboardFigures figures;
        figures.partnerId = partnerId;
        // An unknown partner is not refused here: the answer comes with an empty name and empty
        // figures.
        figures.name = partner != nullptr ? operationText(*partner, "name") : std::string();
        if (partner != nullptr) figures.shareBps = partner->value("share_bps", std::int64_t{0});
        // The rentals' figures are those of the asked period; the payouts and
        // the balance stay the partner's whole.
        figures.bikes = bikeFigures(partnerId, periodOfQuery(call));
        const std::vector<Json> payouts = payoutsOf(partnerId);
        for (std::size_t i = 0; i < payouts.size() && i < 5; ++i) figures.recentPayouts.push_back(payouts[i]);
        figures.paidOutTotal = sumOf(payouts);
        figures.payoutsCountTotal = static_cast<std::int64_t>(payouts.size());
        figures.months = monthFigures(partnerId);
        figures.outstanding = formatMoneyTwoDecimals(balanceOf(partnerId).outstanding());
        return ServerResponse::json(200, serving::partnerDashboardAnswer(figures));
    }

    // A bike's owner: a partner (its terms written into the bike) or the
    // company (partner_id null), against the bike's revision, once per
    // operation id.
    ServerResponse assignBike(const RouteCall& call) {
        if (!isStandinAdministrator(call)) return partnerRefusal(403, "forbidden", "Нет прав на владельца велосипеда.");
        const Json body = standinRequestBody(call.request);
        const std::string operationId = operationText(body, "operation_id");
        if (const Json* done = findMember(operations(), operationId)) return ServerResponse::json(200, *done);
        const std::optional<StoredEntity> bike = liveEntity(context_.state, "bikes", call.captures[0]);
        if (!bike) return partnerRefusal(404, "bike_not_found", "Велосипед не найден.");
        if (operationId.empty()) return partnerRefusal(422, "bike_assignment_invalid", "В заявке нет номера операции.");
        // The bike's revision is kept by the entity store, outside the payload, and is wrapped as
        // JSON so that it compares with the value from the body.
        if (operationMember(body, "expected_bike_revision") != Json(bike->revision))
            return partnerRefusal(409, "bike_revision_conflict", "Велосипед уже изменили. Обнови данные.");
        const Json partnerId = operationMember(body, "partner_id");
        // Starts from the full stored payload, so the bike's other fields survive the write.
        Json payload = bike->payload;
        if (partnerId.is_null()) {
            // Every member that the partner branch sets is cleared here. A term added to one
            // branch has to be added to the other, or it would stay on a bike given back to the
            // company.
            for (const char* key :
                 {"partner_id", "partner_name", "partner_share_bps", "partner_terms_version", "minimum_duration_hours"})
                payload[key] = nullptr;
        } else {
            const Json* partner = findMember(partners(), partnerId.is_string() ? partnerId.get<std::string>() : "");
            // Bikes can be given to active partners only; a record without the flag counts as
            // inactive.
            if (partner == nullptr || !partner->value("is_active", false))
                return partnerRefusal(409, "partner_inactive", "Партнёр не найден или не действует.");
            payload["partner_id"] = partnerId;
            payload["partner_name"] = operationMember(*partner, "name");
            // The share is copied into the bike, and rentalLines() prefers it to the partner's
            // own. A later change of the partner's share therefore reaches this bike when it is
            // assigned again.
            payload["partner_share_bps"] = operationMember(*partner, "share_bps");
            payload["partner_terms_version"] = operationMember(*partner, "terms_version");
            payload["minimum_duration_hours"] = 24;
        }
        const StoredEntity written =
            context_.state.writeEntity("bikes", bike->id, payload, "upsert", context_.clock.now());
        // The payload as the store returned it is both the answer and what a retry receives.
        operations()[operationId] = written.payload;
        context_.state.save();
        return ServerResponse::json(200, written.payload);
    }

    Json partnerBikes(const std::string& partnerId) const {
        Json bikes = Json::array();
        for (const Json& bike : context_.state.liveTables({"bikes"}).value("bikes", Json::array())) {
            // The test for an empty id matters: a company bike has no partner, so an empty id
            // would otherwise match those bikes.
            if (operationText(bike, "partner_id") == partnerId && !partnerId.empty()) {
                bikes.push_back(Json{{"id", operationMember(bike, "id")},
                                     {"name", operationMember(bike, "name")},
                                     {"inventory_number", operationMember(bike, "inventory_number")},
                                     {"status", operationMember(bike, "status")}});
            }
        }
        return bikes;
    }

    ServerResponse bikes(const RouteCall& call) {
        const Json list = partnerBikes(partnerOfQuery(call));
        return ServerResponse::json(200, pageOf(std::vector<Json>(list.begin(), list.end()), call));
    }

    ServerResponse withdrawals(const RouteCall& call) {
        const std::string partnerId = partnerOfQuery(call);
        std::vector<Json> list;
        for (const auto& [id, request] : withdrawalsById().items())
            if (operationText(request, "partner_id") == partnerId) list.push_back(request);
        std::sort(list.begin(), list.end(), [](const Json& a, const Json& b) {
            return operationText(a, "occurred_at") > operationText(b, "occurred_at");
        });
        return ServerResponse::json(200, pageOf(list, call));
    }

    ServerResponse requestWithdrawal(const RouteCall& call) {
        // The partner comes from the signed-in account, never from the query or the body, so a
        // request is made in the caller's own name.
        const std::string partnerId = callerPartnerId(call);
        const Json* partner = findMember(partners(), partnerId);
        if (partner == nullptr) return partnerRefusal(403, "forbidden", "Заявку подаёт только партнёр.");
        const Json body = standinRequestBody(call.request);
        const std::string operationId = operationText(body, "operation_id");
        if (const Json* done = findMember(withdrawalsById(), operationId)) {
            // A retry is recognised by its id and amount, and gets the request in its present
            // state, which may by now be "paid" or "rejected".
            if (operationMember(*done, "amount") != operationMember(body, "amount"))
                return partnerRefusal(409, "partner_withdrawal_identity_reuse", "Номер заявки уже занят.");
            return ServerResponse::json(200, *done);
        }
        if (operationId.empty() || !isMoneyText(operationMember(body, "amount")) ||
            !operationMoney(body, "amount").isPositive()) {
            return partnerRefusal(422, "partner_withdrawal_invalid", "Проверь сумму заявки.");
        }
        if (!requisitesFilled(*partner))
            return partnerRefusal(409, "partner_requisites_required", "Не заполнены реквизиты для выплаты.");
        if (agreementStateOf(partnerId) != "signed")
            return partnerRefusal(409, "partner_agreement_required", "Договор о партнёрском прокате не подписан.");
        const PartnerBalance balance = balanceOf(partnerId);
        // Pending requests are subtracted, so several requests together cannot promise more than
        // is owed. With 1000 outstanding and 800 pending, 300 is refused and 200 passes.
        if (operationMoney(body, "amount") > balance.outstanding() - balance.reserved)
            return partnerRefusal(409, "partner_withdrawal_unavailable", "Сумма больше доступного остатка.");
        const Json request = serving::partnerWithdrawalRequestAnswer(body, partnerId, "pending");
        // From here on the request is pending and balanceOf() counts it as reserved.
        withdrawalsById()[operationId] = request;
        remember(partnerId, "withdrawal_requested", body);
        context_.state.save();
        return ServerResponse::json(200, request);
    }

    ServerResponse rejectWithdrawal(const RouteCall& call) {
        if (!isStandinAdministrator(call)) return partnerRefusal(403, "forbidden", "Нет прав на заявки партнёров.");
        Json* request = mutableMember(withdrawalsById(), call.captures[0]);
        if (request == nullptr) return partnerRefusal(404, "partner_withdrawal_not_found", "Заявка не найдена.");
        const Json body = standinRequestBody(call.request);
        if (operationText(body, "comment").size() < 3)
            return partnerRefusal(422, "partner_withdrawal_reason_required", "Укажи причину отказа.");
        // A paid or already rejected request cannot be rejected again. Leaving the pending state
        // is what frees the held amount, since balanceOf() counts no other state.
        if (operationText(*request, "state") != "pending")
            return partnerRefusal(409, "partner_withdrawal_mismatch", "Заявка уже обработана.");
        (*request)["state"] = "rejected";
        (*request)["resolution_comment"] = operationText(body, "comment");
        context_.state.save();
        return ServerResponse::json(200, *request);
    }

    Json settings() {
        Json& stored = context_.state.section("partner_settings");
        // The first read fills in the switched-off default at revision 1, without saving it. The
        // first change thus has to expect revision 1 and produces revision 2.
        if (!stored.contains("revision")) stored = Json{{"revision", 1}, {"enabled", false}};
        return stored;
    }

    ServerResponse changeSettings(const RouteCall& call) {
        if (!isStandinAdministrator(call)) return partnerRefusal(403, "forbidden", "Нет прав на настройки.");
        const Json body = standinRequestBody(call.request);
        // settings() returns a copy, so a refusal below leaves the stored settings alone, and an
        // accepted change has to be written back to the section before the save.
        Json current = settings();
        if (operationMember(body, "expected_revision") != operationMember(current, "revision"))
            return partnerRefusal(409, "partner_settings_conflict", "Настройки уже изменили. Обнови данные.");
        const Json enabled = operationMember(body, "enabled");
        // Just a JSON true or false is taken, so a missing value is refused and never read as
        // "off".
        if (!enabled.is_boolean())
            return partnerRefusal(422, "partner_settings_invalid", "Нет значения переключателя.");
        current["enabled"] = enabled;
        current["revision"] = current.value("revision", std::int64_t{1}) + 1;
        context_.state.section("partner_settings") = current;
        context_.state.save();
        return ServerResponse::json(200, current);
    }

    StandinRouteContext& context_;
};

}  // namespace

void addPartnerRoutes(StandinRouteTable& table, StandinRouteContext& context) {
    // Shared ownership goes to the table through keep(), since the handlers hold a bare pointer to
    // the object and run long after this function has returned.
    auto routes = std::make_shared<PartnerRoutes>(context);
    routes->install(table);
    table.keep(routes);
}

}  // namespace nurv::standin
