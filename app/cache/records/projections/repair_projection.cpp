/*
 * Builds one display-ready RepairRecord from a cached repair, its lines and the lookup maps.
 * projectRepairRecord passes the service lines one by one to describeRepairServiceLine, which adds
 * to a shared RepairLineTally, and handles the part lines in its own loop. The labour and parts
 * split comes after both loops, because it depends on their sums. Line money is held to the bound
 * at every addition, so one absurd stored line cannot overflow a total. Status words and close
 * times go through their own functions, and the comparator at the end orders finished records.
 */
#include "cache/records/projections/repair_projection.h"

#include "cache/records/client_record.h"
#include "cache/records/projections/client_projection.h"
#include "cache/records/projections/repair_split_note.h"
#include "cache/records/values/payload_values.h"
#include "cache/records/values/row_value_rules.h"
#include "cache/store/entity_row_projection.h"
#include "core/base/errors.h"
#include "core/base/text.h"
#include "core/json/lenient_values.h"
#include "core/records/money_value.h"
#include "core/text/money_format.h"
#include "core/words/word_key.h"

#include <QRegularExpression>
#include <QtGlobal>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace nurv {

namespace {

// Money held to the bound of money either way.
Money heldToBound(Money amount) { return std::clamp(amount, -Money::bound(), Money::bound()); }

// The money of `count` units at `price` (a fraction of a unit rounded once),
// held to the bound: an absurd stored line never fails the projection, nor
// overflows the sums.
Money heldLineMoney(Money price, double count) {
    // A whole count below 9.0e18 fits a 64-bit integer and is multiplied directly. Any other count
    // becomes a percentage of the price, so 1.5 units are taken as 150 percent.
    try {
        return heldToBound(count == std::floor(count) && std::fabs(count) < 9.0e18
                               ? price.times(static_cast<std::int64_t>(count))
                               : price.percentShare(count * 100.0));
    } catch (const ArgumentError&) {
        // The result takes the sign the product would have had: negative when exactly one of price
        // and count is negative.
        return price.isNegative() != (count < 0) ? -Money::bound() : Money::bound();
    }
}

// A sum of money held to the bound (two held values never overflow).
Money heldSum(Money sum, Money part) { return heldToBound(heldToBound(sum) + heldToBound(part)); }

// A whole quantity prints without a decimal point, so 2.0 gives "2". The limit of 1e15 also keeps
// the cast inside the range of a 64-bit integer.
std::string quantityText(double qty) {
    if (qty == std::floor(qty) && std::fabs(qty) < 1e15) return std::to_string(static_cast<std::int64_t>(qty));
    return fixedPointText(qty, 1);
}

}  // namespace

// The service is looked up by id first, and by name only when the id finds nothing, so the two
// maps may be needed for the same line.
std::string describeRepairServiceLine(const CachedEntityRecord& line, RepairLineTally& tally,
                                      const CachedServicesMap& servicesByName, const CachedServicesMap& servicesById) {
    const std::string serviceId = trimmedPayloadText(line, "service_id");
    const ServiceRecord* service = serviceId.empty() ? nullptr : findInMap(servicesById, serviceId);

    const Json& nameValue = payloadValue(line, "service_name");
    std::string name;
    // The name stored on the line wins over the service's current name. The service's name stands
    // in only for a null one: a stored name that trims to nothing is not replaced, and the line is
    // dropped below.
    if (!nameValue.is_null()) {
        name = coerceRowText(nameValue);
    } else if (service != nullptr) {
        name = service->name;
    }
    name = trimText(name);

    const double qty = toDoubleLenient(payloadValue(line, "qty"));
    const Money price = parseExactMoney(payloadValue(line, "price")).value_or(Money());
    // This return has to come before the first change to the tally, so that a nameless line leaves
    // neither money nor ids behind.
    if (name.empty()) return {};

    if (service == nullptr) service = findInMap(servicesByName, normaliseWordKey(name));
    std::int64_t idNumber = 0;
    if (service != nullptr) {
        idNumber = service->id;
    } else {
        // Without a known service the number comes from the line's service id, or from the line's
        // own entity id when that is empty, so the line still has entries in the id list.
        idNumber = entityNumber(serviceId.empty() ? line.entity_id : serviceId);
    }

    // Infinity and NaN are replaced by 1 before the clamp, because NaN would pass through it and
    // its cast to an integer is undefined. A quantity of 2.6 gives 3 entries, 0.2 rounds to 0 and
    // is raised to 1, and 250 is cut to 99.
    const double rounded = std::isfinite(qty) ? std::round(qty) : 1;
    const auto count = static_cast<std::int64_t>(std::clamp(rounded, 1.0, static_cast<double>(kMaxRepairLineEntries)));
    // The line's money is what was sold: the quantity times its own price,
    // one unit when the quantity is absent or not positive. The rounded
    // count only fills the id list.
    tally.servicesTotal = heldSum(tally.servicesTotal, qty > 0 ? heldLineMoney(price, qty) : price);
    for (std::int64_t i = 0; i < count; ++i) tally.serviceIds.push_back(std::to_string(idNumber));

    std::string label = name;
    // The label shows the price of one unit, not the line's money: two units at 300 read as the
    // name, " x 2" and then the price text for 300. A quantity of one or less is not shown.
    if (qty > 1) label += " x " + quantityText(qty);
    if (price.isPositive()) label += " - " + formatRublesExact(price);
    return label;
}

// A client, point or master missing from its map does not stop the projection: the related fields
// keep their defaults or get a number taken from the raw id.
RepairRecord projectRepairRecord(const CachedEntityRecord& repair, std::span<const CachedEntityRecord> serviceLines,
                                 std::span<const CachedEntityRecord> partLines, const CachedPointsMap& points,
                                 const CachedClientsMap& clients, const CachedEmployeesMap& employees,
                                 const CachedPartsMap& parts, const CachedServicesMap& servicesByName,
                                 const CachedServicesMap& servicesById) {
    // These values are positions in the key table below, so both lists must keep the same order. A
    // key inserted in only one of them would make the later fields read their neighbours' values.
    enum Key : std::size_t {
        kClientId,
        kPointId,
        kMasterId,
        kWorkDescription,
        kTotalAmount,
        kBikeDescription,
        kProblemDescription,
        kPaidAmount,
        kPaymentMethod,
        kPaymentStatus,
        kStatus,
        kCreatedAt,
        kUpdatedAt,
        kWarrantySource,
        kReopenedAt,
        kReopenCount,
    };
    static const PayloadKeyTable keys{"client_id",
                                      "point_id",
                                      "master_id",
                                      "work_description",
                                      "total_amount",
                                      "bike_description",
                                      "problem_description",
                                      "paid_amount",
                                      "payment_method",
                                      "payment_status",
                                      "status",
                                      "created_at",
                                      "updated_at",
                                      "warranty_source_repair_id",
                                      "reopened_at",
                                      "reopen_count"};
    const PayloadFields fields(repair, keys);
    const std::string clientId = fields.trimmedText(kClientId);
    const std::string pointKey = fields.trimmedText(kPointId);
    const std::string masterId = fields.trimmedText(kMasterId);
    const ClientLookupRecord* client = findInMap(clients, clientId);
    const RentalPoint* point = findInMap(points, pointKey);
    const EmployeeRecord* master = findInMap(employees, masterId);

    RepairLineTally tally;
    std::vector<std::string> serviceLabels;
    for (const CachedEntityRecord& line : serviceLines) {
        std::string label = describeRepairServiceLine(line, tally, servicesByName, servicesById);
        // Nameless lines return an empty label; leaving them out keeps stray separators out of the
        // joined text.
        if (!label.empty()) serviceLabels.push_back(std::move(label));
    }
    const std::string servicesText = joinTexts(serviceLabels, ", ");

    std::vector<std::string> partLabels;
    Money partsSum;
    for (const CachedEntityRecord& line : partLines) {
        const PartStockRecord* part = findInMap(parts, trimmedPayloadText(line, "part_id"));
        const Json& qtyValue = payloadValue(line, "qty");
        const std::int64_t qty = readRoundedWholeNumber(qtyValue, 1);
        Money price = parseExactMoney(payloadValue(line, "price")).value_or(Money());
        // An unknown part adds no id, label or money, since the id, the name and the fallback
        // price all come from the part record.
        if (part == nullptr) continue;
        // A number too large for a whole count is past the bound too, not
        // the one unit of an unreadable quantity.
        if (qty > kMaxStockQuantity || toDoubleLenient(qtyValue) > static_cast<double>(kMaxStockQuantity)) {
            // The log gives the larger of the two readings, because the whole-number one may have
            // fallen back to 1 for a value too large to hold.
            qWarning("repairs: part line %s of repair %s left out: quantity %.17g above %lld", line.entity_id.c_str(),
                     repair.entity_id.c_str(), std::max(static_cast<double>(qty), toDoubleLenient(qtyValue)),
                     static_cast<long long>(kMaxStockQuantity));
            continue;
        }
        // Only the id list is capped here; the label and the money below use the full quantity.
        const std::int64_t entries = std::min(qty, kMaxRepairLineEntries);
        for (std::int64_t i = 0; i < entries; ++i) tally.partIds.push_back(std::to_string(part->id));
        partLabels.push_back(std::to_string(qty) + " x " + part->name);
        // A price that is missing, unreadable, zero or negative gives way to the part's selling
        // price in the lookup map.
        if (!price.isPositive()) price = part->selling_price;
        partsSum = heldSum(partsSum, heldLineMoney(price, static_cast<double>(qty)));
    }

    std::vector<std::string> summaryParts;
    if (!isBlank(servicesText)) summaryParts.push_back(servicesText);
    const std::string partsText = joinTexts(partLabels, ", ");
    if (!isBlank(partsText)) summaryParts.push_back(partsText);
    const std::string summary = joinTexts(summaryParts, ", ");

    // The note serves twice: its amounts may set the split, and its text fills in for a missing
    // line summary or problem description.
    const RepairSplitNote note = parseRepairSplitNote(fields.trimmedText(kWorkDescription));
    const Money total = parseExactMoney(fields[kTotalAmount]).value_or(Money());
    const bool pricedLines = tally.servicesTotal.isPositive() || partsSum.isPositive();

    RepairRecord r;
    // Amounts stated by the marker take precedence over computed ones, even when they are zero.
    // Otherwise labour is what the total leaves after parts: a total of 1000 with parts of 300
    // gives 700, and with parts of 1200 gives 0, not -200. Without a positive total, labour is the
    // sum of the service lines. With neither marker nor priced lines both amounts keep their
    // defaults and the split is not marked explicit.
    if (note.has_marker) {
        r.labor_amount = note.labor_amount;
        r.parts_amount = note.parts_amount;
    } else if (pricedLines) {
        r.labor_amount = total.isPositive() ? std::max(Money(), total - partsSum) : tally.servicesTotal;
        r.parts_amount = partsSum;
    }
    r.amount_split_explicit = note.has_marker || pricedLines;

    r.id = entityNumber(repair.entity_id);
    r.local_repair_id = repair.entity_id;
    r.revision = repair.revision;
    r.local_state.clear();

    if (!clientId.empty()) r.client_id = referencedClientNumber(client, clientId);
    if (client != nullptr) {
        r.client_name = client->display_name;
        r.client_phone = client->phone_normalized;
    }
    if (point != nullptr) {
        r.point_id = point->id;
        r.point_name = point->name;
    }
    if (master != nullptr) {
        r.employee_id = master->id;
        r.admin_name = master->name;
    } else if (!masterId.empty()) {
        // A master missing from the map still gives a number, but admin_name is left unset.
        r.employee_id = referencedEntityNumber(masterId);
    }

    r.service_ids = joinTexts(tally.serviceIds, ",");
    r.services_ids = r.service_ids;
    r.parts_ids = joinTexts(tally.partIds, ",");
    r.service_names = isBlank(summary) ? note.note : summary;
    r.bike_name = fields.text(kBikeDescription);
    const std::string problem = fields.text(kProblemDescription);
    r.description = problem.empty() ? note.note : stripRepairPriceAudit(problem);

    r.price = total;
    r.paid_amount = lenientMoneyOf(fields[kPaidAmount]);
    r.payment_type = fields.text(kPaymentMethod);
    r.payment_status = coerceRowText(fields[kPaymentStatus], "unpaid");
    const Json& status = fields[kStatus];
    // Null is handled before normalising, because an empty word would turn into "in_progress"
    // instead of "new".
    r.status = status.is_null() ? "new" : normalizeRepairPayloadStatus(coerceRowText(status));

    r.created_at = fields.optionalText(kCreatedAt);
    r.updated_at = fields.optionalText(kUpdatedAt);
    r.warranty_source_repair_id = fields.optionalText(kWarrantySource);
    r.reopened_at = fields.optionalText(kReopenedAt);
    r.closed_at = repairClosedAt(repair.payload);
    // This fallback needs the normalised status and updated_at, so it must follow both. It also
    // covers repairs stored as "paid" or "done", which have become "issued" by now.
    if (!r.closed_at && r.status == "issued") r.closed_at = r.updated_at;
    r.reopen_count = readRoundedWholeNumber(fields[kReopenCount]);
    return r;
}

std::optional<std::string> repairClosedAt(const Json& payload) {
    return lastEffectiveCloseTime(payload, {"closed_at", "issued_at", "completed_at"});
}

// Folds the stored synonyms into a few statuses, such as "done" into "issued" and an empty word
// into "in_progress". An unlisted word is returned in its normalizedKey form, so callers must
// expect values beyond these.
std::string normalizeRepairPayloadStatus(std::string_view status) {
    std::string word = normalizedKey(status);
    if (word == "completed" || word == "closed" || word == "done" || word == "issued" || word == "paid")
        return "issued";
    if (word == "ready") return "ready";
    if (word.empty() || word == "active" || word == "work" || word == "repair") return "in_progress";
    return word;
}

std::string stripRepairPriceAudit(std::string_view text) {
    const std::string trimmed = trimText(text);
    if (trimmed.empty()) return {};
    // The note must start after a line break and run to the end of the text. Because the dot
    // matches line breaks too, everything after the bar goes, even over several lines:
    // "Brakes\n\nАудит ручной цены ремонта | 500" becomes "Brakes".
    static const QRegularExpression audit(
        QStringLiteral("(?:\\r?\\n\\s*){1,2}Аудит ручной цены ремонта(?:\\s*\\|.*)?$"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption |
            QRegularExpression::UseUnicodePropertiesOption);
    QString subject = toQString(trimmed);
    const QRegularExpressionMatch match = audit.match(subject);
    if (!match.hasMatch()) return trimmed;
    // The match offsets count UTF-16 units, so the cut is made in the QString and not in the UTF-8
    // text, where Cyrillic letters take two bytes.
    subject.remove(match.capturedStart(), match.capturedLength());
    return trimText(toStdString(subject));
}

namespace {

// A view into the record: sorts compare each record many times.
std::string_view recencyKey(const RepairRecord& r) {
    if (r.updated_at) return *r.updated_at;
    if (r.closed_at) return *r.closed_at;
    if (r.created_at) return *r.created_at;
    return {};
}

}  // namespace

// The arguments are swapped to put the newest first, and a record without any time, having an
// empty key, goes last. Times are compared as text, so the order is chronological only while they
// share one sortable format.
int compareRepairRecordsByRecency(const RepairRecord& a, const RepairRecord& b) {
    return compareUtf16(recencyKey(b), recencyKey(a));
}

}  // namespace nurv
