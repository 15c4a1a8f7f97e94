#pragma once
// The partner routes of the fake server in one place: the partner list, the
// withdrawal requests of each partner (by the query's partner_id), the
// payouts with their receipts (an answer may be lost after the server applied
// the payout) and refusals with a code inside "detail".

#include "server_answers/partner_answers.h"

#include "support/fake_http_server.h"

#include <QUrlQuery>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace nurv::testing {

inline Json partnerRouteRecord(const std::string& id, const std::string& name, bool active = true) {
    return Json{{"id", id},      {"name", name},       {"share_bps", 5000},
                {"revision", 1}, {"terms_version", 1}, {"is_active", active}};
}

inline Json partnerWithdrawalItem(const std::string& id, const std::string& partnerId, const std::string& amount,
                                  const std::string& state = "pending",
                                  const std::string& occurredAt = "2026-12-28T09:07:00Z") {
    return Json{{"id", id},
                {"partner_id", partnerId},
                {"amount", amount},
                {"state", state},
                {"occurred_at", occurredAt},
                {"requisites", {{"recipient", "ИП Кузнецов А. В."}, {"bank_name", "Т-Банк"}, {"bic", "044525974"}}}};
}

inline std::string partnerQueryValue(const RecordedRequest& request, const char* key) {
    const std::size_t mark = request.target.find('?');
    if (mark == std::string::npos) return {};
    const QUrlQuery query(QString::fromStdString(request.target.substr(mark + 1)));
    return query.queryItemValue(QString::fromUtf8(key), QUrl::FullyDecoded).toStdString();
}

// The partner list as one page.
inline void routePartnerList(FakeHttpServer& server, std::vector<Json> partners) {
    Json items = Json::array();
    for (Json& partner : partners) items.push_back(std::move(partner));
    server.route("GET", "/api/partner-rentals/partners",
                 FakeResponse::json(200, Json{{"items", items}, {"limit", 100}, {"offset", 0}}));
}

// The withdrawal requests per partner id; the map is read at each request.
inline void routePartnerWithdrawals(FakeHttpServer& server,
                                    std::shared_ptr<std::map<std::string, std::vector<Json>>> byPartner) {
    server.route("GET", "/api/partner-rentals/withdrawal-requests", [byPartner](const RecordedRequest& request) {
        Json items = Json::array();
        const auto found = byPartner->find(partnerQueryValue(request, "partner_id"));
        if (found != byPartner->end())
            for (const Json& item : found->second) items.push_back(item);
        return FakeResponse::json(200, Json{{"items", items}, {"limit", 100}, {"offset", 0}});
    });
}

// POST …/partners/<id>/payouts: the receipt, after `lostAnswers` payouts
// whose connection dropped once the server had applied them.
inline void routePartnerPayouts(FakeHttpServer& server, const std::string& partnerId, int lostAnswers = 0) {
    auto lost = std::make_shared<int>(lostAnswers);
    server.route("POST", "/api/partner-rentals/partners/" + partnerId + "/payouts",
                 [partnerId, lost](const RecordedRequest& request) {
                     if (*lost > 0) {
                         --*lost;
                         return FakeResponse::reset();
                     }
                     return FakeResponse::json(
                         201, serving::partnerPayoutReceiptAnswer(request.json(), partnerId, "payout-1", "cash-op-1"));
                 });
}

inline FakeResponse partnerRefusal(int status, const std::string& code) {
    return FakeResponse::json(status, serving::partnerRefusalAnswer(code, "refused"));
}

}  // namespace nurv::testing
