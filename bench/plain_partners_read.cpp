/*
 * Asks the season's server for the partner page's answers and flattens them into text lines. The
 * partners answer comes before the bikes, rentals and settlements, because those are asked for the
 * first partner's id. Every shown field passes through one helper that tolerates missing and null
 * values, while a missing items array throws.
 */
#include "plain_partners_read.h"

#include "season_partner_answers.h"

#include <QDate>
#include <QDateTime>

#include <string>

namespace nurv::bench {

namespace {

// A string comes back without quotes, other values as their JSON text (1500 as "1500", true as
// "true"), and a missing or null field as "".
std::string text(const Json& object, const char* key) {
    const auto it = object.find(key);
    if (it == object.end() || it->is_null()) return std::string();
    return it->is_string() ? it->get<std::string>() : it->dump();
}

QString line(const std::string& shown) { return QString::fromStdString(shown); }

}  // namespace

QStringList plainPartnerLines() {
    const std::string base = "/api/partner-rentals/";
    // The capabilities and the setting are read as the page reads them;
    // the lines show neither.
    const Json capabilities = seasonPartnerAnswer("GET", base + "capabilities");
    const Json settings = seasonPartnerAnswer("GET", base + "settings");
    const Json partners = seasonPartnerAnswer("GET", base + "partners?limit=100&offset=0");
    QStringList lines;
    lines.reserve(256);
    // This line comes first in the list, so the partners' lines start at index 1.
    lines << line(capabilities.dump() + "  " + text(settings, "enabled"));
    std::string first;
    for (const Json& partner : partners.at("items")) {
        if (first.empty()) first = text(partner, "id");
        lines << line(text(partner, "name") + "  " + text(partner, "share_bps") + "  " + text(partner, "is_active"));
    }
    const std::string of = "&partner_id=" + first;
    const Json bikes = seasonPartnerAnswer("GET", base + "bikes?limit=100&offset=0" + of);
    const Json rentals = seasonPartnerAnswer("GET", base + "rentals?limit=100&offset=0" + of);
    const QDate today = QDate::currentDate();
    // The UTC form ends in Z, with no plus sign to escape in a query. On 15 May 2024 the period
    // runs from 2024-05-01T00:00:00Z to 2024-05-16T00:00:00Z, so it spans the whole of today.
    const auto utc = [](const QDate& day) {
        return QDateTime(day, QTime(0, 0), Qt::UTC).toString(Qt::ISODate).toStdString();
    };
    const Json period =
        seasonPartnerAnswer("GET", base + "settlements?from=" + utc(QDate(today.year(), today.month(), 1)) +
                                       "&to=" + utc(today.addDays(1)) + "&limit=100&offset=0" + of);
    const Json allTime = seasonPartnerAnswer("GET", base + "settlements?limit=1&offset=0" + of);
    const Json& bikeItems = bikes.at("items");
    for (const Json& bike : bikeItems)
        lines << line("№ " + text(bike, "inventory_number") + " · " + text(bike, "name") + "  " + text(bike, "status"));
    // Each rental scans the bike list for its name; a bike outside the answer leaves the name
    // empty.
    for (const Json& rental : rentals.at("items")) {
        const std::string bikeId = text(rental, "bike_id");
        std::string bikeName;
        for (const Json& bike : bikeItems)
            if (text(bike, "id") == bikeId) bikeName = text(bike, "name");
        lines << line(text(rental, "start_time") + " — " + text(rental, "end_time") + "  " + bikeName + "  " +
                      text(rental, "item_status"));
    }
    lines << line(text(allTime, "paid_rent_net") + "  " + text(allTime, "accrued") + "  " + text(allTime, "paid_out") +
                  "  " + text(allTime, "outstanding") + "  " + text(period, "total"));
    return lines;
}

}  // namespace nurv::bench
