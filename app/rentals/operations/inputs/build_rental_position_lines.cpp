/*
 * Turns money drafts into complete cash rows whose ids do not depend on the order of the drafts. A
 * first pass checks each draft and builds a text key from its normalised values; the lines are
 * then sorted by key, and a second pass derives the ids and fills in the rows. Only the same
 * operation id, kind and line content lead to the same derived ids, so a caller that retries must
 * pass its earlier operation id.
 */
#include "rentals/operations/inputs/build_rental_position_lines.h"

#include "core/base/errors.h"
#include "core/base/text.h"
#include "core/crypto/digests.h"
#include "core/crypto/identifiers.h"
#include "core/json/lenient_values.h"
#include "core/records/money_value.h"
#include "core/text/money_format.h"
#include "rentals/operations/inputs/normalise_sale_payment_method.h"
#include "rentals/operations/store/require_server_uuid.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace nurv {

namespace {

// A checked draft together with the text that both sorts it and seeds its id.
struct Line {
    Json intermediate;
    std::string key;
};

}  // namespace

std::string cashActorName(const LoginRecord* login) {
    if (login == nullptr) return {};
    return !trimText(login->fullName).empty() ? login->fullName : login->login;
}

Json buildRentalPositionLines(const LoginRecord* login, const RentalCommandScope& scope,
                              const std::vector<CashEntryDraft>& drafts, const std::string& kind,
                              const Instant& occurredAt, const std::string& operationId, const std::string& entityId) {
    std::vector<Line> lines;
    for (const CashEntryDraft& draft : drafts) {
        if (draft.amount.isNegative()) throw StateError("cash amount must be finite and non-negative.");
        const Money amount = draft.amount;
        // Zero is refused as well, so each row that leaves this function carries a positive
        // amount.
        if (!amount.isPositive()) throw StateError("Сумма оплаты должна быть больше нуля.");
        const Json providedId = draft.id ? Json(requireServerUuid(draft.id, "cash operation")) : Json(nullptr);
        const std::string method = requireRentalPaymentMethodCode(draft.payment_method);
        std::string category = trimText(draft.category);
        if (category.empty()) category = "Rental";
        Line line;
        line.intermediate = Json::object();
        line.intermediate["provided_id"] = providedId;
        line.intermediate["amount"] = moneyJsonReal(amount);
        line.intermediate["payment_method"] = method;
        line.intermediate["category"] = category;
        line.intermediate["comment"] = trimText(draft.comment);
        // The head {"provided_id":null} loses its closing brace and the other fields are appended
        // as text. The amount is written through formatMoneyTwoDecimals rather than by the JSON
        // library, which fixes its spelling. Any change to this text, even in field order, changes
        // the derived ids.
        const std::string keyHead = Json::object({{"provided_id", providedId}}).dump();
        line.key = keyHead.substr(0, keyHead.size() - 1) + ",\"amount\":" + formatMoneyTwoDecimals(amount) +
                   ",\"payment_method\":" + Json(method).dump() + ",\"category\":" + Json(category).dump() +
                   ",\"comment\":" + Json(trimText(draft.comment)).dump() + "}";
        lines.push_back(std::move(line));
    }
    std::stable_sort(lines.begin(), lines.end(), [](const Line& a, const Line& b) { return a.key < b.key; });

    const std::string at = occurredAt.toUtc().toIso8601();
    const std::string actorName = cashActorName(login);
    std::map<std::string, int> occurrences;
    Json rows = Json::array();
    for (const Line& line : lines) {
        // Two identical drafts share a key but get occurrences 0 and 1, so their derived ids
        // differ. Without the counter both rows would have one id.
        const int occurrence = occurrences[line.key]++;
        const Json& i = line.intermediate;
        // A provided id is used as it is. Two drafts with the same one are not refused here;
        // recordClientDebtPaymentIn checks the ids for uniqueness before it records the rows.
        const std::string id = !i.at("provided_id").is_null()
                                   ? i.at("provided_id").get<std::string>()
                                   : deriveNameBasedUuid(operationId, kind + ":cash:" + sha256HexOfText(line.key) +
                                                                          ":" + std::to_string(occurrence));
        Json row = Json::object();
        row["id"] = id;
        row["shift_id"] = scope.shift_id ? Json(*scope.shift_id) : Json(nullptr);
        row["point_id"] = scope.point_id;
        row["employee_id"] = scope.employee_id;
        row["employee_local_id"] = scope.employee.id;
        row["employee_name"] = scope.employee.name;
        row["actor_name"] = actorName;
        row["type"] = "income";
        row["category"] = i.at("category");
        row["amount"] = i.at("amount");
        // The date is local while the times are UTC: at UTC+3, 22:30 UTC belongs to the next day's
        // date.
        row["date"] = formatDateYmd(occurredAt.toLocal());
        row["occurred_at"] = at;
        row["created_at"] = at;
        row["updated_at"] = at;
        row["payment_method"] = i.at("payment_method");
        row["payment_type_display"] = i.at("payment_method");
        row["comment"] = i.at("comment");
        row["entity_type"] = "rental";
        row["entity_id"] = entityId;
        row["revision"] = 1;
        rows.push_back(std::move(row));
    }
    return rows;
}

}  // namespace nurv
