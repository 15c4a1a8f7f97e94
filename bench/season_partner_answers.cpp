/*
 * Answers GET requests for partner routes with JSON computed on the spot, so it keeps no state and
 * equal requests get equal answers. seasonPartnerRequest passes the method and path to
 * seasonPartnerAnswer, which splits the path from its query and picks a builder by route. The bike
 * and rental builders also need the index that partnerIndex reads from the query. List answers are
 * wrapped by pageOf, and whatever matches no route ends in an exception.
 */
#include "season_partner_answers.h"

#include "season_cache.h"

#include <QUrl>
#include <QUrlQuery>

#include <stdexcept>

namespace nurv::bench {

namespace {

constexpr int kPartnerRentalsPage = 100;

// The index must stay below 10000: the phone pads it to four digits, and a longer number would
// make the unsigned padding length wrap. Index 7 gives "+79170000007".
Json partnerProfile(int index) {
    const std::string n = std::to_string(index);
    return Json{{"id", "pa-" + n},
                {"name", "Партнёров Партнёр " + n},
                {"phone", "+7917000" + std::string(4 - n.size(), '0') + n},
                {"contact_details", "Договор аренды парка"},
                {"created_at", "2026-03-01T09:00:00Z"},
                {"share_bps", 3000 + index * 50},
                {"revision", 1},
                {"terms_version", 1},
                {"is_active", true}};
}

// The partner's index from "pa-<n>", -1 for none or another text.
int partnerIndex(const QUrlQuery& query) {
    const QString id = query.queryItemValue(QStringLiteral("partner_id"));
    if (!id.startsWith(QStringLiteral("pa-"))) return -1;
    bool ok = false;
    const int index = id.mid(3).toInt(&ok);
    // toInt gives 0 for text it cannot read, so without ok "pa-x" would pass for partner 0.
    // "pa-19" gives 19, "pa-20" gives -1.
    return ok && index >= 0 && index < kSeasonPartners ? index : -1;
}

Json pageOf(Json items) { return Json{{"items", std::move(items)}, {"limit", kPartnerRentalsPage}, {"offset", 0}}; }

Json partnerBikes(int partner) {
    Json items = Json::array();
    for (int k = partner; k < kSeasonBikes; k += kSeasonPartners) {
        const std::string n = std::to_string(k);
        // The totals equal 75 of the rentals partnerRentals lists: 75 × 12 km = 900, 75 × 480
        // minutes = 36000, 75 × 700 = 52500. Change both together.
        items.push_back(Json{{"id", "b" + n},
                             {"name", "Велосипед " + n},
                             {"inventory_number", n},
                             {"status", "available"},
                             {"completed_rentals", 75},
                             {"distance_km", 900},
                             {"rental_minutes", 36000},
                             {"paid_rent_net", "52500.00"},
                             {"accrued", "15750.00"},
                             {"operator_amount", "36750.00"}});
    }
    return pageOf(std::move(items));
}

Json partnerRentals(int partner) {
    Json items = Json::array();
    for (int i = 0; i < kPartnerRentalsPage; ++i) {
        const std::string n = std::to_string(partner + i * kSeasonPartners);
        // The bike stays one of the partner's own because 800 is a multiple of 20: partner 3's
        // last row is rental 1983 on bike 1983 % 800 = 383, and 383 % 20 is 3.
        items.push_back(Json{{"id", "ri-" + n},
                             {"rental_id", "rn-" + n},
                             {"bike_id", "b" + std::to_string((partner + i * kSeasonPartners) % kSeasonBikes)},
                             {"item_status", "returned"},
                             {"start_time", "2026-05-01T10:00:00Z"},
                             {"end_time", "2026-05-01T18:00:00Z"},
                             {"odometer_start_km", 100},
                             {"odometer_end_km", 112},
                             {"distance_km", 12},
                             {"paid_rent_net", "700.00"},
                             {"accrued", "210.00"}});
    }
    return pageOf(std::move(items));
}

Json settlementPage() {
    // The sums agree: 630000 accrued less 600000 paid out leaves 30000 outstanding.
    return Json{{"currency", "RUB"},
                {"paid_rent_net", "2100000.00"},
                {"accrued", "630000.00"},
                {"paid_out", "600000.00"},
                {"outstanding", "30000.00"},
                {"opening_outstanding", "0.00"},
                {"closing_outstanding", "30000.00"},
                {"unreconciled_count", 0},
                {"complete", true},
                {"total", 0},
                {"items", Json::array()}};
}

}  // namespace

Json seasonPartnerAnswer(const std::string& method, const std::string& path) {
    const QUrl url(QString::fromStdString(path));
    const QString route = url.path();
    const QUrlQuery query(url);
    if (method == "GET") {
        if (route == QStringLiteral("/api/partner-rentals/capabilities")) return Json::object();
        if (route == QStringLiteral("/api/partner-rentals/settings")) return Json{{"enabled", true}};
        if (route == QStringLiteral("/api/partner-rentals/partners")) {
            Json items = Json::array();
            // A missing offset reads as 0 and gets the full list; another offset gets an empty
            // page, which ends a read that pages on.
            if (query.queryItemValue(QStringLiteral("offset")).toInt() == 0)
                for (int i = 0; i < kSeasonPartners; ++i) items.push_back(partnerProfile(i));
            return pageOf(std::move(items));
        }
        if (route == QStringLiteral("/api/partner-rentals/settlements")) return settlementPage();
        const int partner = partnerIndex(query);
        if (partner >= 0 && route == QStringLiteral("/api/partner-rentals/bikes")) return partnerBikes(partner);
        if (partner >= 0 && route == QStringLiteral("/api/partner-rentals/rentals")) return partnerRentals(partner);
    }
    // Also reached by methods other than GET and by the bikes and rentals routes when partner_id
    // is missing or out of range.
    throw std::runtime_error("the season's server has no answer to " + method + " " + path);
}

// The strings are taken by value so that the coroutine owns them; the body is ignored. An
// exception reaches the caller when it awaits the task.
QCoro::Task<Json> seasonPartnerRequest(std::string method, std::string path, std::optional<Json>) {
    co_return seasonPartnerAnswer(method, path);
}

}  // namespace nurv::bench
