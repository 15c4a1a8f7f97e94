/*
 * Turns a business operation's JSON text into a correction note. Kind and status are tested first,
 * then the target ids are gathered, and only then are the descriptive fields and amounts read. The
 * nested payload and result may be stored as objects or as JSON text, so both pass through the
 * same lenient reader.
 */
#include "cache/lists/cash_correction_note.h"

#include "cache/records/values/payload_values.h"
#include "cache/records/values/row_value_rules.h"
#include "core/base/text.h"
#include "core/json/lenient_double.h"

namespace nurv {

namespace {

// A decimal text or number as money to the kopeck; nothing past the bound.
std::optional<Money> moneyOf(const Json& value) {
    const std::optional<double> number = parseDecimalReal(trimmedValueText(value));
    return number ? exactMoneyOf(*number) : std::nullopt;
}

bool endsWith(std::string_view text, std::string_view suffix) {
    // The size test comes first, as the subtraction would wrap round for a shorter text.
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

}  // namespace

Json coerceJsonObject(const Json& value) {
    if (value.is_object()) return value;
    if (value.is_string()) {
        const std::string text = trimText(value.get<std::string>());
        if (!text.empty() && text.front() == '{') {
            std::optional<Json> decoded = tryParseJson(text);
            if (decoded && decoded->is_object()) return std::move(*decoded);
        }
    }
    return Json::object();
}

std::optional<CashCorrectionNote> parseCashCorrectionNote(std::string_view payloadJson) {
    const std::optional<Json> operation = tryParseJson(payloadJson);
    if (!operation || !operation->is_object()) return std::nullopt;
    if (!endsWith(trimmedValueText(rowValue(*operation, "kind")), "_correction")) return std::nullopt;
    if (normalizedKey(coerceRowText(rowValue(*operation, "status"), "applied")) != "applied") return std::nullopt;

    const Json payload = coerceJsonObject(rowValue(*operation, "payload_json"));
    const Json result = coerceJsonObject(rowValue(*operation, "result_json"));

    CashCorrectionNote note;
    // All filled ids are kept, not just the first found; the set holds an id named by both result
    // and payload once.
    for (const Json* target :
         {&rowValue(result, "cash_operation_id"), &rowValue(payload, "cash_operation_id"),
          &rowValue(payload, "advance_id"), &rowValue(payload, "payout_id"), &rowValue(payload, "rental_id"),
          &rowValue(payload, "repair_id"), &rowValue(payload, "sale_id")}) {
        std::string id = trimmedValueText(*target);
        if (!id.empty()) note.targets.insert(std::move(id));
    }
    if (note.targets.empty()) return std::nullopt;

    note.occurred_at = trimmedValueText(rowValue(*operation, "occurred_at"));
    const Json& actor = rowValue(*operation, "actor_user_id");
    // Only null falls back to the result: a blank text in the operation itself stays blank.
    note.actor_user_id = trimmedValueText(actor.is_null() ? rowValue(result, "actor_user_id") : actor);
    const Json& reason = rowValue(result, "reason");
    note.reason = trimmedValueText(reason.is_null() ? rowValueOr(payload, "reason", "comment") : reason);
    note.previous_amount = moneyOf(rowValue(result, "previous_amount"));
    // The result's amount wins even when it is 0; the payload's is read only for null. The
    // previous amount has no such fallback.
    const Json& amount = rowValue(result, "amount");
    note.amount = moneyOf(amount.is_null() ? rowValue(payload, "amount") : amount);
    return note;
}

}  // namespace nurv
