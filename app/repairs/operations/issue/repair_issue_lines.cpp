/*
 * Condenses a repair's live service and part lines into one digest. loadRepairLineRows picks the
 * rows, buildRepairSnapshotLine checks each one and writes its amounts as texts,
 * repairLineSnapshotText sorts and totals them, and repairLineSnapshotDigest hashes the result;
 * repairLineSnapshotHash runs that whole path. Line order, decimal counts and the fixed strings
 * all feed the hash, so changing one of them gives other digests for the same lines. The number
 * checks refuse a value by throwing, which repairLineSnapshotHash turns into no digest.
 */
#include "repairs/operations/issue/repair_issue_lines.h"

#include "core/base/errors.h"
#include "core/base/text.h"
#include "core/crypto/digests.h"
#include "core/json/lenient_values.h"
#include "core/text/money_format.h"
#include "rentals/operations/store/decode_entity_payload.h"
#include "rentals/operations/store/encode_json_text_canonical.h"
#include "rentals/operations/store/load_live_child_rows.h"
#include "rentals/operations/store/payload_member.h"
#include "rentals/operations/store/real_from_text.h"
#include "rentals/operations/store/require_server_uuid.h"
#include "repairs/operations/store/repair_errors.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

namespace nurv {

namespace {

// First line of the hashed text, separate from the document's own schema_version; editing it
// changes every digest.
constexpr const char* kSnapshotHeader = "karisto-repair-line-snapshot.v1";

void sortByLineId(std::vector<Json>& lines) {
    std::stable_sort(lines.begin(), lines.end(), [](const Json& a, const Json& b) {
        return compareUtf16(a.at("line_id").get<std::string>(), b.at("line_id").get<std::string>()) < 0;
    });
}

}  // namespace

std::optional<double> readRepairIssueNumber(const Json& value) {
    if (value.is_number()) return value.get<double>();
    // Null is read as an empty text, and commas are swapped before parsing, so "12,5" reaches
    // realFromText as "12.5".
    std::string text = value.is_null() ? std::string() : jsonTextForm(value);
    std::replace(text.begin(), text.end(), ',', '.');
    return realFromText(text);
}

double requireFiniteNonNegative(const Json& value, const std::string& label) {
    const std::optional<double> number = readRepairIssueNumber(value);
    // NaN has to be caught by isfinite, since NaN < 0 is false. The sign is tested before
    // rounding, so -0.001 is refused although it would round to 0.
    if (!number || !std::isfinite(*number) || *number < 0) {
        throw RepairIssueRejected(label + " должна быть конечным неотрицательным числом.");
    }
    return roundDoubleTo(*number, 2);
}

Money requireFiniteNonNegativeMoney(const Json& value, const std::string& label) {
    return Money::fromRoubles(requireFiniteNonNegative(value, label));
}

double requireFinitePositive(const Json& value, const std::string& label) {
    const std::optional<double> number = readRepairIssueNumber(value);
    if (!number || !std::isfinite(*number) || *number <= 0) {
        throw RepairInputRejected(label + " должно быть конечным положительным числом.");
    }
    // Not rounded here: buildRepairSnapshotLine multiplies by the full quantity and rounds only
    // the product.
    return *number;
}

double roundDoubleTo(double x, int decimals) {
    const double scale = std::pow(10.0, decimals);
    const double rounded = std::round(x * scale) / scale;
    // At two decimals -0.001 becomes round(-0.1), which is negative zero; it compares equal to 0,
    // so the plain zero is returned instead.
    return rounded == 0 ? 0.0 : rounded;
}

std::string fixedDecimalsText(double x, int decimals) {
    std::string text = fixedPointText(x == 0 ? 0.0 : x, decimals);
    // A tiny negative value prints as "-0.00"; the snapshot writes no signed zero.
    if (text.front() == '-' && text.find_first_not_of("-0.") == std::string::npos) text.erase(0, 1);
    return text;
}

std::vector<Json> loadRepairLineRows(SqliteDatabase& db, const std::string& entityType, const std::string& repairId) {
    // The parent_id index narrows the rows; the payload decides, as before.
    std::vector<Json> rows;
    for (Json& row : loadLiveChildRows(db, entityType, "repair_id", repairId, ParentIdMatch::anyCase)) {
        const Json payload = decodeEntityPayload(row);
        // repairId is compared as it stands, so it must arrive trimmed and in lower case, else no
        // row matches.
        if (toLowerText(trimText(payloadMemberText(payload, "repair_id"))) == repairId) {
            rows.push_back(std::move(row));
        }
    }
    return rows;
}

Json buildRepairSnapshotLine(const Json& row, const std::string& idKey, const std::string& categoryCode) {
    const Json payload = decodeEntityPayload(row);
    const std::string lineId =
        requireServerUuid(Json(jsonTextForm(row.value("entity_id", Json()))), "repair issue line");
    const std::string reference =
        requireServerUuid(Json(payloadMemberText(payload, idKey.c_str())), "repair issue line reference");
    const double quantity = requireFinitePositive(payloadMember(payload, "qty"), "repair issue quantity");
    const Money price =
        Money::fromRoubles(requireFiniteNonNegative(payloadMember(payload, "price"), "repair issue price"));
    Json line = Json::object();
    line["line_id"] = lineId;
    // Any idKey other than "service_id" is written under "part_id".
    line[idKey == "service_id" ? "service_id" : "part_id"] = reference;
    line["quantity"] = fixedDecimalsText(roundDoubleTo(quantity, 3), 3);
    line["unit_sale_price"] = formatMoneyTwoDecimals(price);
    // The total uses the unrounded quantity but the price already rounded to kopecks: 0.3336 at
    // 1000 shows quantity "0.334" and total "333.60", not "334.00".
    line["line_total"] = fixedDecimalsText(roundDoubleTo(quantity * price.roubles(), 2), 2);
    line["category_code"] = categoryCode;
    return line;
}

std::string repairLineSnapshotText(std::vector<Json> serviceLines, std::vector<Json> partLines) {
    sortByLineId(serviceLines);
    sortByLineId(partLines);
    Money total;
    // Sums the line totals as written, so the total matches the rounded lines: three lines of
    // 33.336 count as 33.34 each and give 100.02, not 100.01.
    for (const std::vector<Json>* lines : {&serviceLines, &partLines}) {
        for (const Json& line : *lines)
            total += Money::fromRoubles(realFromText(line.at("line_total").get<std::string>()).value_or(0.0));
    }
    Json document = Json::object();
    document["schema_version"] = "repair-line-snapshot.v1";
    document["rounding"] = "ROUND_HALF_UP:0.01-per-line";
    document["service_lines"] = Json(serviceLines);
    document["part_lines"] = Json(partLines);
    document["total"] = formatMoneyTwoDecimals(total);
    return std::string(kSnapshotHeader) + "\n" + encodeJsonTextCanonical(document);
}

std::string repairLineSnapshotDigest(std::vector<Json> serviceLines, std::vector<Json> partLines) {
    return sha256HexOfText(repairLineSnapshotText(std::move(serviceLines), std::move(partLines)));
}

// All or nothing: one refused line leaves the whole repair without a digest. A repair with no
// lines is not a failure and is hashed with two empty lists.
std::optional<std::string> repairLineSnapshotHash(SqliteDatabase& db, const std::string& repairId) {
    try {
        std::vector<Json> services;
        for (const Json& row : loadRepairLineRows(db, "repair_services", repairId)) {
            services.push_back(buildRepairSnapshotLine(row, "service_id", "repair.service"));
        }
        std::vector<Json> parts;
        for (const Json& row : loadRepairLineRows(db, "repair_parts", repairId)) {
            parts.push_back(buildRepairSnapshotLine(row, "part_id", "repair.part"));
        }
        return repairLineSnapshotDigest(std::move(services), std::move(parts));
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

}  // namespace nurv
