/*
 * Turns repair, client and cash rows into analytics contributions: one row's facts for one
 * business day and point. The repair rule builds a view of each live repair from its lines,
 * catalogues and client, collapses duplicate records, then counts the price of a paid repair on
 * the repair's day and other repair money on the days of its cash rows. The client rule folds rows
 * by phone or id and gives one contribution for each kept row that has a day. The cash rule gives
 * the remaining income and expense facts and leaves repair and rental money to their own rules.
 * The repair and cash rules both read cash rows through readCashRow, so a row's day, amount and
 * side agree between them. Long loops stop through contributionCancellationCheckpoint.
 */
#include "analytics/projection/contribution_rules.h"
#include "analytics/projection/paid_payment_types.h"
#include "analytics/projection/projection_rebuild_task.h"
#include "cache/records/cash_row_tests.h"
#include "cache/records/expense_record.h"
#include "cache/records/income_record.h"
#include "cache/records/projections/repair_projection.h"
#include "cache/records/projections/repair_split_note.h"
#include "cache/records/record_predicates.h"
#include "cache/records/repair_duplicates.h"
#include "core/base/instant.h"
#include "core/base/text.h"
#include "core/errors/errors_compute.h"
#include "core/json/lenient_values.h"
#include "core/text/money_format.h"
#include "core/text/money_share.h"
#include "core/text/russian_phone.h"
#include "core/words/cash_payload_words.h"
#include "core/words/entity_types.h"
#include "core/words/payment_type.h"
#include "core/words/word_key.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <unordered_map>

namespace nurv {

namespace {

// A missing member gives a reference to one shared default value, so callers may take the address
// of the result. A found member is a reference into the payload, which must outlive it.
const Json& ruleField(const Json& payload, std::string_view key) {
    static const Json absent;
    const Json* found = findMember(payload, key);
    return found == nullptr ? absent : *found;
}

std::string ruleText(const Json& payload, const char* key) { return jsonTextForm(ruleField(payload, key)); }
std::string ruleTrimmed(const Json& payload, const char* key) { return trimText(ruleText(payload, key)); }

// Null or missing gives no text, while a present empty string stays as an empty text. Readers of
// the records below apply value_or("") and trimText, so both end up as "no entity" there.
std::optional<std::string> ruleOptionalText(const Json& payload, const char* key) {
    const Json& value = ruleField(payload, key);
    if (value.is_null()) return std::nullopt;
    return jsonTextForm(value);
}

// The decimal text of a hash, not the id itself: it cannot be turned back into an id, and two ids
// may share it.
std::string hashText(const std::string& text) { return std::to_string(stablePositiveHash31(text)); }

// The separator goes in only once something has been written, so leading empty parts leave no
// trace: with a comma, {"", "a"} gives "a", but {"a", "", "b"} gives "a,,b".
std::string joinTexts(const std::vector<std::string>& parts, const char* separator) {
    std::string joined;
    for (const std::string& part : parts) {
        if (!joined.empty()) joined += separator;
        joined += part;
    }
    return joined;
}

// Rounds to the nearest whole number and keeps it within 1 to 99: 2.5 gives 3, 0 gives 1 and 250
// gives 99. Infinity and NaN become 0 and so 1. The clamp comes before the cast, which would be
// undefined for a double outside the integer's range.
std::int64_t serviceLineQuantity(const Json& value) {
    const double raw = toDoubleLenient(value);
    const double rounded = std::isfinite(raw) ? std::round(raw) : 0;
    return static_cast<std::int64_t>(std::clamp(rounded, 1.0, 99.0));
}

// The ceiling is 999 here against 99 for services: 1500 gives 999 and -4 gives 1. The callers push
// one id per unit, so the bound also limits how long their id lists grow.
std::int64_t partLineQuantity(const Json& value) { return std::clamp<std::int64_t>(toIntLenient(value, 1), 1, 999); }

// The pointer is borrowed from the map and is null when the id has no row.
const Json* payloadAt(const SourcePayloadsById& map, const std::string& id) {
    const auto found = map.find(id);
    return found == map.end() ? nullptr : found->second;
}

// The facts are left empty for the caller to fill. Source type, source id and fact key together
// tell one contribution from another, so held money and a repair's own figures can share the type
// "repair".
AnalyticsContribution ruleContribution(const char* sourceType, std::string sourceId, const char* factKey,
                                       std::string businessDate, std::string pointId, std::string clientKey) {
    AnalyticsContribution contribution;
    contribution.sourceType = sourceType;
    contribution.sourceId = std::move(sourceId);
    contribution.factKey = factKey;
    contribution.businessDate = std::move(businessDate);
    contribution.pointId = std::move(pointId);
    contribution.clientKey = std::move(clientKey);
    return contribution;
}

// An exact match: callers trim and lower the word first, or "Paid" would count as unpaid.
bool isPaidRepairWord(const std::string& word) {
    return word == "paid" || word == "оплачен" || word == "оплачено" || word == "оплачена";
}

// A row of the repair rule's sources: read in place where they are held
// decoded, decoded into `scratch` where they are held as stored; none where
// it does not decode.
const AnalyticsSourceRow* ruleRow(const AnalyticsSourceRow& row, std::optional<AnalyticsSourceRow>&) { return &row; }
// Each call overwrites the scratch, so the pointer holds only until the next call with the same
// scratch. Whatever must live longer has to be copied.
const AnalyticsSourceRow* ruleRow(const StoredSourceRow& row, std::optional<AnalyticsSourceRow>& scratch) {
    scratch = decodeStoredSourceRow(row);
    return scratch ? &*scratch : nullptr;
}

// Gives a row's id without decoding a stored row, which lets the client index below be built
// without reading each payload.
std::string ruleRowId(const AnalyticsSourceRow& row) { return row.entityId; }
std::string ruleRowId(const StoredSourceRow& row) { return std::string(row.entityId()); }

// The places of a repair's lines by the repair they name, in their order.
template <typename Row>
std::unordered_map<std::string, std::vector<std::size_t>> linePlacesByRepair(const std::vector<Row>& lines,
                                                                             const CancellationToken* token) {
    // Indexes are kept instead of pointers because one scratch serves the whole pass. repairLines
    // reads the chosen lines again when their repair comes.
    std::unordered_map<std::string, std::vector<std::size_t>> places;
    std::optional<AnalyticsSourceRow> scratch;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        contributionCancellationCheckpoint(token, i);
        const AnalyticsSourceRow* line = ruleRow(lines[i], scratch);
        if (!line) continue;
        const std::string repairId = ruleTrimmed(line->payload, "repair_id");
        // A line that names no repair is dropped here and reaches no view.
        if (!repairId.empty()) places[repairId].push_back(i);
    }
    return places;
}

// One repair's lines, read into `scratch` where they are held as stored.
template <typename Row>
std::vector<const AnalyticsSourceRow*> repairLines(
    const std::vector<Row>& lines, const std::unordered_map<std::string, std::vector<std::size_t>>& placesByRepair,
    const std::string& repairId, std::vector<std::optional<AnalyticsSourceRow>>& scratch) {
    std::vector<const AnalyticsSourceRow*> found;
    const auto places = placesByRepair.find(repairId);
    if (places == placesByRepair.end()) return found;
    // Sized in full before a pointer is taken: growing it inside the loop would move the decoded
    // rows and leave the earlier pointers dangling. The next call with this scratch invalidates
    // them all.
    scratch.assign(places->second.size(), std::nullopt);
    for (std::size_t i = 0; i < places->second.size(); ++i) {
        // A line that does not decode is left out, so the result may be shorter than the list of
        // places.
        if (const AnalyticsSourceRow* line = ruleRow(lines[places->second[i]], scratch[i])) found.push_back(line);
    }
    return found;
}

// The repair's client by its id, read into `scratch` where the clients are
// held as stored: none or one payload.
template <typename Row>
SourcePayloadsById repairClient(const std::vector<Row>& clients,
                                const std::unordered_map<std::string, std::size_t>& placeById,
                                const std::string& clientId, std::optional<AnalyticsSourceRow>& scratch) {
    // The payload pointer in the result may lead into the scratch, so the map has to be used
    // before the next repair's client is read. An empty or unknown id gives an empty map.
    SourcePayloadsById found;
    const auto place = clientId.empty() ? placeById.end() : placeById.find(clientId);
    if (place == placeById.end()) return found;
    if (const AnalyticsSourceRow* client = ruleRow(clients[place->second], scratch))
        found.emplace(clientId, &client->payload);
    return found;
}

// A repair's work and parts in kopecks, as its paid facts would give them.
struct HeldRepairShares {
    // Both amounts are raised to at least zero when the map is filled, so the split of a payment
    // has no negative weight.
    std::int64_t labour = 0;
    std::int64_t parts = 0;
    bool cancelled = false;
};

// The money taken on a repair not paid, and the refunds linked to one, count
// on the day of their cash rows (as the cash section and the report count
// them); a paid repair's price already holds them. What was taken is work
// and parts by the repair's own shares (all work when it is not known or has
// no amount yet; neither on a cancelled one), as the report splits it.
// Source type "repair", fact "held_money", one per cash row.
template <typename Row>
std::vector<AnalyticsContribution> heldRepairMoneyContributions(
    const std::vector<Row>& moneyRows, const std::set<std::string>& paidRepairKeys,
    const std::map<std::string, std::string>& paidRepairDays,
    const std::unordered_map<std::string, HeldRepairShares>& sharesByRepair, const CancellationToken* token) {
    std::vector<AnalyticsContribution> contributions;
    std::optional<AnalyticsSourceRow> scratch;
    for (std::size_t i = 0; i < moneyRows.size(); ++i) {
        contributionCancellationCheckpoint(token, i);
        const AnalyticsSourceRow* read = ruleRow(moneyRows[i], scratch);
        if (!read) continue;
        const AnalyticsSourceRow& operation = *read;
        const std::optional<CashRowReading> row = readCashRow(operation);
        if (!row) continue;
        // Money moved on a paid repair after the day its price counts on (a
        // payment method corrected in a later shift) is a cash row of its
        // own day, as the report counts it.
        const auto movedAfterItsDay = [&](const std::optional<std::string>& repair) {
            // Days are compared as text, which works because both sides come from
            // businessDateTextOrNull. A repair missing from the map (not paid, cancelled, or
            // without a day) makes this false.
            const auto day = paidRepairDays.find(trimText(repair.value_or("")));
            return day != paidRepairDays.end() && day->second < row->day;
        };
        std::map<std::string, std::int64_t> facts;
        // Manual incomes are left out because cashOperationContributions counts those itself, and
        // taking them here would count the money twice. The rest pass in two cases: a repair
        // payment whose repair is not among the paid ones, or an income tied to a paid repair but
        // dated after its day. With a repair counted on the 10th, a row of the 12th passes and a
        // row of the 10th does not.
        if (row->income && !isManualIncome(*row->income) &&
            ((isRepairMoneyIncome(*row->income) &&
              !paidRepairKeys.contains(trimText(row->income->entity_id.value_or("")))) ||
             movedAfterItsDay(row->income->entity_id))) {
            facts["manual_income_minor"] = row->amount;
            addPaymentTypeIncome(facts, row->label, row->amount, true);
            // An unknown repair has no parts share, so a payment of 5000 gives 5000 for work and 0
            // for parts. A cancelled one gets neither fact, though its income is still counted
            // above.
            const auto shares = sharesByRepair.find(trimText(row->income->entity_id.value_or("")));
            if (shares == sharesByRepair.end() || !shares->second.cancelled) {
                const std::int64_t parts =
                    shares == sharesByRepair.end()
                        ? 0
                        : shareOfKopecks(row->amount, shares->second.parts,
                                         addKopecks(shares->second.labour, shares->second.parts));
                // Work is what remains after the parts share, not a second share, so the two facts
                // add up to the row's amount however the share is rounded.
                facts["repair_service_paid_minor"] = subtractKopecks(row->amount, parts);
                facts["repair_parts_paid_minor"] = parts;
            }
        } else if (row->expense && isRepairMoneyOperation(*row->expense)) {
            const std::string repair = trimText(row->expense->entity_id.value_or(""));
            // A refund that names no repair is skipped. One on a paid repair counts only when it
            // is dated after the repair's day, since up to that day the price already reflects it.
            if (repair.empty() || (paidRepairKeys.contains(repair) && !movedAfterItsDay(repair))) continue;
            if (isOrdinaryExpense(*row->expense)) facts["expense_minor"] = row->amount;
            if (isCashPaymentMethod(row->label)) facts["cash_expense_minor"] = row->amount;
        }
        // A row that met none of the conditions gives no contribution at all, rather than an empty
        // one.
        if (facts.empty()) continue;
        AnalyticsContribution contribution =
            ruleContribution("repair", operation.entityId, "held_money", row->day, row->point, std::string());
        contribution.facts = std::move(facts);
        contributions.push_back(std::move(contribution));
    }
    return contributions;
}

// Finds the point an advance belongs to by the employee, trying the payload's employee keys, then
// its shift, then the employee's name. An empty result means no point was found, and the caller
// then keeps the row's own point.
std::string advancePointOf(const Json& payload, const EmployeeShiftDirectory& directory) {
    std::vector<std::string> keys;
    for (const char* key : {"employee_id", "employee_local_id", "shift_employee_id"}) {
        std::string value = ruleTrimmed(payload, key);
        if (!value.empty()) keys.push_back(std::move(value));
    }
    const auto pointOfKey = [&](const std::string& key) {
        const auto found = directory.pointByEmployeeKey.find(key);
        return found == directory.pointByEmployeeKey.end() ? std::string() : found->second;
    };
    const auto pointOfName = [&](const std::string& name) {
        const auto found = directory.pointByUniqueEmployeeName.find(name);
        return found == directory.pointByUniqueEmployeeName.end() ? std::string() : found->second;
    };
    for (const std::string& key : keys) {
        std::string point = pointOfKey(key);
        if (!point.empty()) return point;
    }
    // Once the payload names an employee by key, the search ends here even if no key gave a point.
    // Going on to the shift or the name could charge the advance to another person's point.
    if (!keys.empty()) return std::string();
    std::string point;
    const auto shift = directory.shiftByKey.find(ruleTrimmed(payload, "shift_id"));
    if (shift != directory.shiftByKey.end()) {
        const ShiftDirectoryEntry& entry = shift->second;
        // A shift with employee keys is searched by those keys alone, and the first key with a
        // point wins. The shift's own point is used only when it has no keys and its employee name
        // gives no point.
        if (!entry.employeeKeys.empty()) {
            for (const std::string& key : entry.employeeKeys) {
                point = pointOfKey(key);
                if (!point.empty()) break;
            }
        } else {
            point = pointOfName(entry.employeeName);
            if (point.empty()) point = entry.pointId;
        }
    }
    // The last resort is the name in the payload, normalised before it is looked up. The directory
    // holds only names that are unique, so a shared name finds nothing.
    if (point.empty()) point = pointOfName(normaliseWordKey(ruleText(payload, "employee_name")));
    return point;
}

}  // namespace

// Gives one reading of a cash row for all the rules here: its day, its signed amount in kopecks
// and its income or expense record. A deleted row, one without a readable day and one with a zero
// amount give nothing.
std::optional<CashRowReading> readCashRow(const AnalyticsSourceRow& operation) {
    const Json& p = operation.payload;
    if (isDeletedSourceRow(p)) return std::nullopt;
    std::string dateText;
    // The first field that is not null is chosen, whether or not it can be read. A row with an
    // unreadable date is therefore dropped, and does not fall back to created_at.
    if (!ruleField(p, "date").is_null()) {
        dateText = ruleText(p, "date");
    } else if (!ruleField(p, "created_at").is_null()) {
        dateText = ruleText(p, "created_at");
    } else {
        dateText = operation.changedAt.value_or(std::string());
    }
    const std::optional<std::string> day = businessDateTextOrNull(Json(dateText));
    if (!day) return std::nullopt;
    CashRowReading row;
    row.day = *day;
    row.amount = toMinorUnitsLenient(ruleField(p, "amount"));
    if (row.amount == 0) return std::nullopt;
    row.label = paymentLabelOfPayload(p);
    row.point = ruleTrimmed(p, "point_id");
    const std::optional<std::string> direction = cashDirectionOfPayload(p);
    const Money amount = Money::fromKopecks(row.amount);
    if (direction == "income") {
        CashIncomeRecord income;
        income.date = dateText;
        income.category = ruleText(p, "category");
        income.amount = amount;
        income.payment_type = row.label;
        income.comment = ruleText(p, "comment");
        income.actor_name = ruleText(p, "actor_name");
        income.local_income_id = operation.entityId;
        income.entity_type = ruleOptionalText(p, "entity_type");
        income.entity_id = ruleOptionalText(p, "entity_id");
        row.income = std::move(income);
    } else if (direction == "expense") {
        CashOperationRecord expense;
        expense.date = dateText;
        expense.category = ruleText(p, "category");
        expense.amount = amount;
        expense.comment = ruleText(p, "comment");
        expense.payment_type = row.label;
        // The choice goes by null, so an employee_name that is present but empty still wins over
        // actor_name.
        expense.actor_name =
            ruleField(p, "employee_name").is_null() ? ruleText(p, "actor_name") : ruleText(p, "employee_name");
        expense.local_expense_id = operation.entityId;
        expense.entity_type = ruleOptionalText(p, "entity_type");
        expense.entity_id = ruleOptionalText(p, "entity_id");
        expense.shift_id = ruleOptionalText(p, "shift_id");
        row.expense = std::move(expense);
    }
    // A cash correction's row counts on the side of the row it corrects.
    std::vector<CashIncomeRecord> incomes;
    std::vector<CashOperationRecord> expenses;
    if (row.income) incomes.push_back(std::move(*row.income));
    if (row.expense) expenses.push_back(std::move(*row.expense));
    // Moving the record out leaves the optional engaged, so this still tells which side the row
    // began on. It has to be read before the resets below.
    const bool wasIncome = row.income.has_value();
    putCorrectionRowsOnTheirSide(incomes, expenses);
    // Both sides are cleared first, or a row that changed sides would keep its emptied record on
    // the old side and appear on both.
    row.income.reset();
    row.expense.reset();
    if (!incomes.empty()) row.income = std::move(incomes.front());
    if (!expenses.empty()) row.expense = std::move(expenses.front());
    // A row that changed sides keeps its effect on the balance by changing sign: an income of 500
    // kopecks placed among the expenses comes out as an expense of -500.
    if (wasIncome != row.income.has_value()) row.amount = -row.amount;
    return row;
}

// Asks the token at index 0 and then at each 256th step, so a call with 0 is a sure check. A null
// token means the work cannot be cancelled. Cancelling throws, and the partial result is lost with
// it.
void contributionCancellationCheckpoint(const CancellationToken* token, std::size_t index) {
    if (token && index % 256 == 0 && token->cancelled()) throw WorkerTaskCancelled();
}

// Builds one repair's figures and record from its own lines, which the caller has already picked
// out. The texts are copied into the view, so the rows behind the pointers may be reused once it
// returns.
RepairAnalyticsView buildRepairAnalyticsView(const AnalyticsSourceRow& repair,
                                             const std::vector<const AnalyticsSourceRow*>& serviceLines,
                                             const std::vector<const AnalyticsSourceRow*>& partLines,
                                             const SourcePayloadsById& partsById,
                                             const SourcePayloadsById& servicesById,
                                             const SourcePayloadsById& clientsById,
                                             const std::unordered_map<std::string, std::string>& pointNames) {
    const Json& p = repair.payload;
    RepairAnalyticsView view;
    view.pointId = ruleTrimmed(p, "point_id");
    const std::string clientId = ruleTrimmed(p, "client_id");
    const Json* client = clientId.empty() ? nullptr : payloadAt(clientsById, clientId);

    std::vector<std::string> serviceIds;
    std::vector<std::string> labels;
    std::int64_t servicesMinor = 0;
    for (const AnalyticsSourceRow* line : serviceLines) {
        const Json entityId(line->entityId);
        // A line without a service_id goes under its own row id, so a service typed in by hand
        // still has an id to list.
        const std::string key = firstNonEmptyTrimmed({&ruleField(line->payload, "service_id"), &entityId});
        const Json* catalogue = payloadAt(servicesById, key);
        const std::string name = firstNonEmptyTrimmed(
            {&ruleField(line->payload, "service_name"), catalogue ? &ruleField(*catalogue, "name") : nullptr});
        // A line with no name of its own and none in the catalogue is left out whole: its id, its
        // label and its money.
        if (name.empty()) continue;
        const std::int64_t quantity = serviceLineQuantity(ruleField(line->payload, "qty"));
        const std::int64_t unit = toMinorUnitsLenient(ruleField(line->payload, "price"));
        const std::string hashed = hashText(key);
        // The id is repeated for each unit: a quantity of 3 puts the same id in the list three
        // times. The quantity has no other place in the id list.
        for (std::int64_t i = 0; i < quantity; ++i) serviceIds.push_back(hashed);
        labels.push_back(name);
        servicesMinor = addKopecks(servicesMinor, multiplyKopecks(unit, quantity));
    }
    std::vector<std::string> partIds;
    std::int64_t linePartsMinor = 0;
    for (const AnalyticsSourceRow* line : partLines) {
        const std::string partId = ruleTrimmed(line->payload, "part_id");
        const Json* catalogue = payloadAt(partsById, partId);
        // Unlike a service, a part must be in the catalogue: a line whose part is unknown adds
        // nothing, even if it carries a price.
        if (!catalogue) continue;
        const std::int64_t quantity = partLineQuantity(ruleField(line->payload, "qty"));
        std::int64_t unit = toMinorUnitsLenient(ruleField(line->payload, "price"));
        // A line price below one kopeck counts as not given, and the catalogue's price takes its
        // place.
        if (unit < 1) unit = toMinorUnitsLenient(ruleField(*catalogue, "price"));
        const std::string hashed = hashText(partId);
        for (std::int64_t i = 0; i < quantity; ++i) partIds.push_back(hashed);
        const std::string partName = ruleTrimmed(*catalogue, "name");
        if (!partName.empty()) labels.push_back(std::to_string(quantity) + " x " + partName);
        linePartsMinor = addKopecks(linePartsMinor, multiplyKopecks(unit, quantity));
    }

    const RepairSplitNote note = parseRepairSplitNote(ruleTrimmed(p, "work_description"));
    view.totalMinor = toMinorUnitsLenient(ruleField(p, "total_amount"));
    // Lines count only when they bring money: lines that are all priced at zero leave the split as
    // if there were none.
    const bool hasLines = servicesMinor > 0 || linePartsMinor > 0;
    // A marker in the work description settles the split and outranks the lines. Without one, a
    // total of 5000 with parts of 1200 leaves 3800 for work. With no total the services' sum is
    // the work, and with no priced lines the whole total is.
    if (note.has_marker) {
        view.partsMinor = toMinorUnitsLenient(Json(note.parts_amount.roubles()));
        view.labourMinor = toMinorUnitsLenient(Json(note.labor_amount.roubles()));
    } else {
        view.partsMinor = hasLines ? linePartsMinor : 0;
        if (!hasLines) {
            view.labourMinor = view.totalMinor;
        } else if (view.totalMinor > 0) {
            // Parts dearer than the total leave work at zero, not below it: a total of 1000 with
            // parts of 1500 gives 0.
            view.labourMinor = std::max<std::int64_t>(0, subtractKopecks(view.totalMinor, view.partsMinor));
        } else {
            view.labourMinor = servicesMinor;
        }
    }
    // Catches a split that leaves money unassigned, such as a marker naming parts of 100 and no
    // work on a total of 300: work becomes 200. Where the parts reach the total, work stays as it
    // was.
    if (view.labourMinor <= 0 && view.partsMinor < view.totalMinor)
        view.labourMinor = subtractKopecks(view.totalMinor, view.partsMinor);

    const std::string status =
        ruleField(p, "status").is_null() ? std::string("new") : normalizeRepairPayloadStatus(ruleText(p, "status"));
    std::string completion =
        firstNonEmptyTrimmed({&ruleField(p, "closed_at"), &ruleField(p, "issued_at"), &ruleField(p, "completed_at")});
    // An issued repair without a completion moment takes its last update instead. This value also
    // becomes closed_at, so it sets both the business day and the repair's duration.
    if (completion.empty() && status == "issued") completion = ruleTrimmed(p, "updated_at");

    const std::string clientName = client ? payloadPersonName(*client) : std::string();
    const std::string clientPhone = client ? ruleTrimmed(*client, "phone") : std::string();
    // The id is enough by itself: the key is the same whether or not the client's row was found.
    if (!clientId.empty()) {
        view.clientKey = "id:" + hashText(clientId);
    } else if (const std::string phone = clientPhone.empty() ? std::string() : normalizeRussianPhone(clientPhone);
               !phone.empty()) {
        view.clientKey = "phone:" + phone;
    } else if (!clientName.empty()) {
        view.clientKey = "name:" + normaliseWordKey(clientName);
    }

    std::string description = ruleTrimmed(p, "problem_description");
    if (description.empty()) description = note.note;
    std::vector<std::string> shownLabels;
    for (const std::string& label : labels) {
        if (!trimText(label).empty()) shownLabels.push_back(label);
    }
    // Labels come from the services first and then the parts, as in "Tuning, 2 x Tube". The note's
    // text stands in only when no label has any text.
    std::string serviceNames = joinTexts(shownLabels, ", ");
    if (serviceNames.empty()) serviceNames = note.note;
    const std::string master = ruleTrimmed(p, "master_id");

    RepairRecord& r = view.repair;
    // The numeric ids in the record are hashes. The exact id is kept in local_repair_id, and that
    // is what the repair rule uses to find the view and the cash rows of this record.
    r.id = stablePositiveHash31(repair.entityId);
    if (!clientId.empty()) r.client_id = stablePositiveHash31(clientId);
    r.client_name = clientName;
    r.client_phone = clientPhone;
    if (!view.pointId.empty()) {
        r.point_id = stablePositiveHash31(view.pointId);
        const auto name = pointNames.find(view.pointId);
        if (name != pointNames.end()) r.point_name = name->second;
    }
    if (!master.empty()) r.employee_id = stablePositiveHash31(master);
    r.service_ids = joinTexts(serviceIds, ",");
    r.services_ids = r.service_ids;
    r.service_names = serviceNames;
    r.bike_name = ruleText(p, "bike_description");
    r.description = description;
    r.price = Money::fromKopecks(view.totalMinor);
    r.labor_amount = Money::fromKopecks(view.labourMinor);
    r.parts_amount = Money::fromKopecks(view.partsMinor);
    // Tells a split that was entered, by priced lines or a marker, from one worked out from the
    // total alone.
    r.amount_split_explicit = hasLines || note.has_marker;
    r.payment_type = ruleText(p, "payment_method");
    r.payment_status = ruleField(p, "payment_status").is_null() ? std::string("unpaid") : ruleText(p, "payment_status");
    r.status = status;
    r.created_at = ruleOptionalText(p, "created_at");
    r.updated_at = ruleOptionalText(p, "updated_at");
    // Left unset without a completion moment, and the repair then gets no duration facts.
    if (!completion.empty()) r.closed_at = completion;
    r.admin_name = master;
    r.parts_ids = joinTexts(partIds, ",");
    r.local_repair_id = repair.entityId;
    r.local_state.clear();
    r.paid_amount = Money::fromRoubles(toDoubleLenient(ruleField(p, "paid_amount")));
    r.revision = repair.revision;
    r.reopen_count = 0;

    // The first text that is not empty is chosen before it is read as a date. An unreadable
    // completion moment therefore leaves the repair without a day, and it does not fall back to
    // updated_at.
    const Json completionValue(completion);
    view.businessDate = businessDateTextOrNull(
        Json(firstNonEmptyTrimmed({&completionValue, &ruleField(p, "updated_at"), &ruleField(p, "created_at")})));
    return view;
}

namespace {

// The steps depend on their order: views first, then the set of paid repairs and their days, then
// the held money that needs both, and last the repairs' own contributions. Decoded and stored
// sources share this body, with ruleRow hiding the difference.
template <typename Row>
std::vector<AnalyticsContribution> repairContributionsOf(const RepairRuleSources<Row>& sources,
                                                         const CancellationToken* token) {
    // With no repairs at all, each repair payment is treated as one on an unknown repair, so its
    // whole amount counts as work.
    if (sources.repairs.empty()) return heldRepairMoneyContributions(sources.repairMoneyRows, {}, {}, {}, token);
    const auto servicesByRepair = linePlacesByRepair(sources.repairServices, token);
    const auto partsByRepair = linePlacesByRepair(sources.repairParts, token);
    std::unordered_map<std::string, std::string> pointNames;
    for (const AnalyticsSourceRow& point : sources.rentalPoints)
        pointNames[point.entityId] = ruleText(point.payload, "name");
    std::unordered_map<std::string, std::size_t> clientPlaces;
    SourcePayloadsById parts;
    SourcePayloadsById services;
    // Of several client rows with one id, the last one's place stays.
    for (std::size_t i = 0; i < sources.clients.size(); ++i) clientPlaces[ruleRowId(sources.clients[i])] = i;
    // The maps borrow the payloads, so the sources must stay alive and unchanged until the
    // contributions are made.
    for (const AnalyticsSourceRow& row : sources.parts) parts[row.entityId] = &row.payload;
    for (const AnalyticsSourceRow& row : sources.services) services[row.entityId] = &row.payload;
    contributionCancellationCheckpoint(token, 0);

    std::vector<RepairAnalyticsView> views;
    std::unordered_map<std::string, std::size_t> viewIndex;
    std::optional<AnalyticsSourceRow> repairScratch;
    std::optional<AnalyticsSourceRow> clientScratch;
    std::vector<std::optional<AnalyticsSourceRow>> serviceScratch;
    std::vector<std::optional<AnalyticsSourceRow>> partScratch;
    for (std::size_t i = 0; i < sources.repairs.size(); ++i) {
        contributionCancellationCheckpoint(token, i);
        const AnalyticsSourceRow* repair = ruleRow(sources.repairs[i], repairScratch);
        if (!repair || isDeletedSourceRow(repair->payload)) continue;
        RepairAnalyticsView view = buildRepairAnalyticsView(
            *repair, repairLines(sources.repairServices, servicesByRepair, repair->entityId, serviceScratch),
            repairLines(sources.repairParts, partsByRepair, repair->entityId, partScratch), parts, services,
            repairClient(sources.clients, clientPlaces, ruleTrimmed(repair->payload, "client_id"), clientScratch),
            pointNames);
        // A repair id met again replaces the earlier view in the same slot, so the later row wins,
        // the order stays and the stored index remains right.
        const auto known = viewIndex.find(repair->entityId);
        if (known != viewIndex.end()) {
            views[known->second] = std::move(view);
        } else {
            viewIndex.emplace(repair->entityId, views.size());
            views.push_back(std::move(view));
        }
    }
    std::vector<RepairRecord> records;
    records.reserve(views.size());
    std::set<std::string> paidRepairKeys;
    std::map<std::string, std::string> paidRepairDays;
    std::unordered_map<std::string, HeldRepairShares> sharesByRepair;
    // This runs over all the views, before duplicates are collapsed, so cash on a duplicate that
    // is later dropped is still judged by that repair's own paid state.
    for (const RepairAnalyticsView& view : views) {
        records.push_back(view.repair);
        const std::string local = trimText(view.repair.local_repair_id.value_or(""));
        if (!local.empty())
            sharesByRepair[local] = {std::max<std::int64_t>(0, view.labourMinor),
                                     std::max<std::int64_t>(0, view.partsMinor),
                                     view.repair.status == "cancelled" || view.repair.status == "canceled"};
        if (!isPaidRepairWord(toLowerText(trimText(view.repair.payment_status)))) continue;
        if (local.empty()) continue;
        // A cancelled paid repair is put in the set but gets no day. Its payments are then neither
        // held money nor money moved after its day.
        paidRepairKeys.insert(local);
        if (view.businessDate && view.repair.status != "cancelled" && view.repair.status != "canceled")
            paidRepairDays[local] = *view.businessDate;
    }
    // The collapse takes the records, while the views stay whole: each kept record finds its view
    // again through viewIndex.
    const std::vector<RepairRecord> kept = collapseDuplicateRepairRecords(std::move(records));

    std::vector<AnalyticsContribution> contributions =
        heldRepairMoneyContributions(sources.repairMoneyRows, paidRepairKeys, paidRepairDays, sharesByRepair, token);
    // The rows are copied here because moneyScratch is overwritten by the next row.
    std::unordered_map<std::string, std::vector<AnalyticsSourceRow>> incomesByRepair;
    // A paid repair's rows of its own day or before that the figures count
    // as expenses (its refunds not: its price holds them).
    std::unordered_map<std::string, std::vector<AnalyticsSourceRow>> heldRowsByRepair;
    std::optional<AnalyticsSourceRow> moneyScratch;
    for (const Row& money : sources.repairMoneyRows) {
        const AnalyticsSourceRow* read = ruleRow(money, moneyScratch);
        if (!read) continue;
        const AnalyticsSourceRow& operation = *read;
        const std::string repair = ruleTrimmed(operation.payload, "entity_id");
        if (repair.empty() || !paidRepairKeys.contains(repair)) continue;
        if (isLiveIncomeRow(operation)) incomesByRepair[repair].push_back(operation);
        const std::optional<CashRowReading> row = readCashRow(operation);
        // The day test is the other half of movedAfterItsDay: rows up to the repair's day are
        // gathered here, and later ones are left to heldRepairMoneyContributions. Changing one
        // side alone would count money twice or lose it.
        const auto day = paidRepairDays.find(repair);
        if (row && day != paidRepairDays.end() && row->day <= day->second &&
            (row->income || !isRepairMoneyOperation(*row->expense)))
            heldRowsByRepair[repair].push_back(operation);
    }
    for (std::size_t i = 0; i < kept.size(); ++i) {
        contributionCancellationCheckpoint(token, i);
        const RepairRecord& record = kept[i];
        const auto found = viewIndex.find(trimText(record.local_repair_id.value_or(std::string())));
        if (found == viewIndex.end()) continue;
        // The amounts, day, point and client key come from the view, while the status, payment
        // state, payment type and moments come from the record the collapse kept.
        const RepairAnalyticsView& view = views[found->second];
        if (!view.businessDate) continue;
        if (record.status == "cancelled" || record.status == "canceled") continue;
        AnalyticsContribution contribution =
            ruleContribution("repair", view.repair.local_repair_id.value_or(std::string()), "repair",
                             *view.businessDate, view.pointId, view.clientKey);
        std::map<std::string, std::int64_t>& facts = contribution.facts;
        facts["repair_count"] = 1;
        if (isPaidRepairWord(toLowerText(trimText(record.payment_status)))) {
            facts["paid_repair_count"] = 1;
            facts["repair_paid_minor"] = view.totalMinor;
            facts["repair_service_paid_minor"] = view.labourMinor;
            facts["repair_parts_paid_minor"] = view.partsMinor;
            const auto own = incomesByRepair.find(trimText(record.local_repair_id.value_or(std::string())));
            // One share goes in, so the first map of the result is this repair's split by payment
            // type. Its own live income rows go along with the price and the record's payment
            // type.
            const std::map<std::string, std::int64_t> byType =
                paymentTypesOfPaidShares({{view.totalMinor, record.payment_type}},
                                         own == incomesByRepair.end() ? std::vector<AnalyticsSourceRow>() : own->second)
                    .front();
            // Insert leaves a fact that is already set alone, so the split by type cannot
            // overwrite the amounts put in above.
            facts.insert(byType.begin(), byType.end());
            // What a payment method's correction gave back to the old method
            // is an expense while the price holds the money: the payment it
            // came from is an income too, as the report counts it.
            const auto held = heldRowsByRepair.find(trimText(record.local_repair_id.value_or(std::string())));
            if (held != heldRowsByRepair.end()) {
                for (const CashOperationRecord& expense : givenBackWithinPrice(held->second, view.totalMinor)) {
                    const std::int64_t kopecks = expense.amount.kopecks();
                    // The fact may not exist yet: the map then creates it as 0 before adding, and
                    // several expenses sum up.
                    facts["manual_income_minor"] += kopecks;
                    addPaymentTypeIncome(facts, expense.payment_type, kopecks, false);
                }
            }
        } else {
            // The whole price counts as unpaid, even if part of it was taken. That part appears
            // separately as held money on the day of its cash row.
            facts["repair_unpaid_minor"] = view.totalMinor;
        }
        const std::optional<Instant> created =
            record.created_at ? readIsoMoment(*record.created_at) : std::optional<Instant>();
        const std::optional<Instant> closed =
            record.closed_at ? readIsoMoment(*record.closed_at) : std::optional<Instant>();
        // A repair closed before it was created gets no duration. Equal moments do count, with 0
        // minutes, so that the number of durations and their sum stay in step.
        if (created && closed && !(*closed < *created)) {
            facts["repair_duration_count"] = 1;
            // The difference is in microseconds and the division drops the rest: 90 minutes and 30
            // seconds are 5430000000, which gives 90.
            facts["repair_duration_minutes"] = (*closed - *created).count() / 60000000;
        }
        contributions.push_back(std::move(contribution));
    }
    return contributions;
}

}  // namespace

std::vector<AnalyticsContribution> repairContributions(const RepairContributionSources& sources,
                                                       const CancellationToken* token) {
    return repairContributionsOf(sources, token);
}

// Repairs, their lines, clients and money rows are decoded as they are needed. Points, parts and
// services are read as decoded rows in both forms.
std::vector<AnalyticsContribution> repairContributions(const StoredRepairContributionSources& sources,
                                                       const CancellationToken* token) {
    return repairContributionsOf(sources, token);
}

// Clients with the same normalised phone share a key. Without a usable phone the key is the row's
// own id, so such a client merges with no other id. The prefixes keep an id that looks like a
// phone apart from a real one.
std::string clientDedupKeyOfPhone(std::string_view phoneText, const std::string& entityId) {
    const std::string normalised = normalizeRussianPhone(phoneText);
    if (!normalised.empty()) return "phone:" + normalised;
    return "id:" + entityId;
}

// Goes through the same member reader as the other form, so a decoded row and an undecoded one get
// the same key.
std::string clientDedupKey(const AnalyticsSourceRow& client) {
    return clientDedupKey(client.entityId, DecodedPayloadMembers(client.payload));
}

std::string clientDedupKey(const std::string& entityId, const PayloadMembers& payload) {
    return clientDedupKeyOfPhone(jsonTextForm(payload.member("phone")), entityId);
}

namespace {

std::string trimmedMember(const PayloadMembers& payload, std::string_view key) {
    return trimText(jsonTextForm(payload.member(key)));
}

// A client's name: the person's name, else the one-line `name` a client
// row may carry alone.
std::string clientRuleName(const PayloadMembers& payload) {
    std::string name = payloadPersonName(payload);
    return name.empty() ? trimmedMember(payload, "name") : name;
}

}  // namespace

int clientRowCompleteness(const AnalyticsSourceRow& client) {
    return clientRowCompleteness(DecodedPayloadMembers(client.payload));
}

// The score runs from 0 to 10, with an identity document weighing most. A name, an address and a
// photo make 5 and so beat a document alone, which makes 4. The phone adds nothing. ClientRuleFold
// stores the score in one byte.
int clientRowCompleteness(const PayloadMembers& p) {
    int score = 0;
    if (!clientRuleName(p).empty()) score += 1;
    if (!firstNonEmptyTrimmed({&p.member("document_number"), &p.member("document_note")}).empty()) score += 4;
    if (!firstNonEmptyTrimmed({&p.member("address"), &p.member("comment")}).empty()) score += 2;
    if (!trimmedMember(p, "photo_url").empty()) score += 2;
    if (parseBoolLenient(p.member("club_card"))) score += 1;
    return score;
}

namespace {

// What chooses between two rows of one key: the fuller, else the later
// created, else the kept one.
struct ClientRank {
    int completeness = 0;
    std::optional<std::int64_t> createdMicros;
};

ClientRank clientRank(const ClientRuleRecord& record) {
    return {record.completeness,
            record.created ? std::optional<std::int64_t>(record.created->microsSinceEpoch()) : std::nullopt};
}

// Strictly better, so on a full tie the row already kept stays, and the order of the rows decides.
bool isBetterClientRank(const ClientRank& candidate, const ClientRank& kept) {
    if (candidate.completeness != kept.completeness) return candidate.completeness > kept.completeness;
    if (candidate.createdMicros && kept.createdMicros) return *kept.createdMicros < *candidate.createdMicros;
    // Reached when at least one row has no creation moment: a dated candidate beats an undated
    // kept row, and an undated candidate loses either way.
    return candidate.createdMicros.has_value();
}

}  // namespace

ClientRuleRecord readClientRuleRecord(const AnalyticsSourceRow& client) {
    return readClientRuleRecord(client.entityId, DecodedPayloadMembers(client.payload));
}

// Reads from a client's payload what the fold needs, so the payload itself can be let go
// afterwards.
ClientRuleRecord readClientRuleRecord(const std::string& entityId, const PayloadMembers& p) {
    ClientRuleRecord record;
    record.entityId = entityId;
    record.dedupKey = clientDedupKey(entityId, p);
    record.completeness = clientRowCompleteness(p);
    record.created = readIsoMoment(trimmedMember(p, "created_at"));
    // Without a name or a phone the record gets no day and so no contribution. It still takes part
    // in the fold and can be the row kept for its key.
    if (!clientRuleName(p).empty() || !trimmedMember(p, "phone").empty()) {
        record.day = businessDateTextOrNull(p.member("created_at"));
    }
    // The point and the club card are read only for a record with a day, since no contribution
    // would use them otherwise.
    if (record.day) {
        record.point = firstNonEmptyTrimmed({&p.member("registration_point_id"), &p.member("registration_point_name")});
        record.clubCard = parseBoolLenient(p.member("club_card"));
    }
    return record;
}

// Ranks the rows exactly as the fold does, but does not check that they share a key: that is for
// the caller to know.
bool isBetterClientRow(const AnalyticsSourceRow& candidate, const AnalyticsSourceRow& kept) {
    return isBetterClientRank(clientRank(readClientRuleRecord(candidate)), clientRank(readClientRuleRecord(kept)));
}

// Keys lie end to end in one string and are found by offset, because appending may move the
// string. The view returned is good only until the next append.
std::string_view ClientRuleFold::keyOf(const Kept& kept) const {
    return std::string_view(keys_).substr(kept.keyAt, kept.keySize);
}

// Looks from the hash onwards for the key or the first empty slot. A slot holds a place in kept_
// plus one, and 0 means empty. The mask needs a power of two as the size, and the search ends
// because add keeps at least half of the slots empty.
std::size_t ClientRuleFold::slotOf(std::string_view key, std::size_t hash) const {
    const std::size_t mask = slots_.size() - 1;
    std::size_t slot = hash & mask;
    while (slots_[slot] != 0 && keyOf(kept_[slots_[slot] - 1]) != key) slot = (slot + 1) & mask;
    return slot;
}

void ClientRuleFold::growSlots() {
    std::vector<std::uint32_t> old = std::move(slots_);
    // Starts at 1024 and doubles, which keeps the size a power of two. With 1024 slots 512 keys
    // fit, and the 513th brings 2048.
    slots_.assign(old.empty() ? 1024 : old.size() * 2, 0);
    for (const std::uint32_t place : old) {
        if (place == 0) continue;
        const std::string_view key = keyOf(kept_[place - 1]);
        // The places themselves do not change, only the slots they sit in. The hash must be the
        // one add uses, or keys would no longer be found.
        slots_[slotOf(key, std::hash<std::string_view>()(key))] = place;
    }
}

// Equal days and points are stored once and named by a number, so a kept client holds two small
// numbers instead of two texts. The size is read before the value is added, which makes it the new
// value's place.
std::uint32_t ClientRuleFold::valuePlace(const std::string& value) {
    const auto [found, added] = valuePlaces_.try_emplace(value, static_cast<std::uint32_t>(values_.size()));
    if (added) values_.push_back(value);
    return found->second;
}

void ClientRuleFold::keep(Kept& kept, const ClientRuleRecord& record) {
    // The offset is taken before the id is appended. A replaced row's id stays in ids_ unused, and
    // the key's place is not touched, since both rows share the key.
    kept.idAt = ids_.size();
    kept.idSize = static_cast<std::uint32_t>(record.entityId.size());
    ids_ += record.entityId;
    kept.hasCreated = record.created.has_value();
    // The 0 for a missing moment is told from a real 0 by hasCreated.
    kept.createdMicros = record.created ? record.created->microsSinceEpoch() : 0;
    kept.day = record.day ? valuePlace(*record.day) : kNoDay;
    kept.point = valuePlace(record.point);
    kept.completeness = static_cast<std::uint8_t>(record.completeness);
    kept.clubCard = record.clubCard;
}

void ClientRuleFold::add(const ClientRuleRecord& record) {
    // Comes before the search: slotOf cannot work on an empty table, and growing afterwards would
    // make the slot it found wrong.
    if ((kept_.size() + 1) * 2 > slots_.size()) growSlots();
    const std::size_t slot = slotOf(record.dedupKey, std::hash<std::string_view>()(record.dedupKey));
    if (slots_[slot] == 0) {
        Kept kept;
        kept.keyAt = keys_.size();
        kept.keySize = static_cast<std::uint32_t>(record.dedupKey.size());
        keys_ += record.dedupKey;
        keep(kept, record);
        kept_.push_back(kept);
        // The size after the push is the new place plus one, the form slotOf expects.
        slots_[slot] = static_cast<std::uint32_t>(kept_.size());
        return;
    }
    Kept& kept = kept_[slots_[slot] - 1];
    const ClientRank rank{kept.completeness,
                          kept.hasCreated ? std::optional<std::int64_t>(kept.createdMicros) : std::nullopt};
    // The better row takes over in place, so a key keeps the position it had when it was first
    // met.
    if (isBetterClientRank(clientRank(record), rank)) keep(kept, record);
}

std::vector<AnalyticsContribution> ClientRuleFold::contributions(const CancellationToken* token) const {
    std::vector<AnalyticsContribution> contributions;
    for (std::size_t i = 0; i < kept_.size(); ++i) {
        contributionCancellationCheckpoint(token, i);
        const Kept& kept = kept_[i];
        // The kept row alone decides: if it has no day the key gives nothing, even when a row it
        // beat had one.
        if (kept.day == kNoDay) continue;
        AnalyticsContribution contribution =
            ruleContribution("client", std::string(std::string_view(ids_).substr(kept.idAt, kept.idSize)), "created",
                             values_[kept.day], values_[kept.point], std::string());
        contribution.facts["clients_added"] = 1;
        if (kept.clubCard) contribution.facts["club_cards_issued"] = 1;
        contributions.push_back(std::move(contribution));
    }
    return contributions;
}

std::vector<AnalyticsContribution> clientContributions(const std::vector<AnalyticsSourceRow>& clients,
                                                       const CancellationToken* token) {
    // The fold sees the rows in the order given, which matters only when two rows of a key rank
    // the same.
    ClientRuleFold fold;
    for (std::size_t i = 0; i < clients.size(); ++i) {
        contributionCancellationCheckpoint(token, i);
        fold.add(readClientRuleRecord(clients[i]));
    }
    return fold.contributions(token);
}

std::vector<AnalyticsContribution> cashOperationContributions(const AnalyticsSourceRow& operation,
                                                              const EmployeeShiftDirectory& directory) {
    // The directory is handed on by reference and used within this call only.
    return cashOperationContributionsWithDirectorySource(
        operation, [&directory]() -> const EmployeeShiftDirectory& { return directory; });
}

// The directory is asked for only when the row is an advance, so a source that builds it on demand
// does no work for other rows.
std::vector<AnalyticsContribution> cashOperationContributionsWithDirectorySource(
    const AnalyticsSourceRow& operation, const EmployeeShiftDirectorySource& directory) {
    const std::optional<CashRowReading> row = readCashRow(operation);
    if (!row) return {};
    std::string point = row->point;
    std::map<std::string, std::int64_t> facts;
    if (row->income) {
        const CashIncomeRecord& income = *row->income;
        if (isManualIncome(income)) {
            facts["manual_income_minor"] = row->amount;
            // Part and bike sales are shares of the manual income above, not additions to it.
            // Summing the three facts would count a sale twice.
            if (isPartSale(income)) facts["part_sales_minor"] = row->amount;
            if (isShopBikeSale(income)) facts["shop_bike_sales_minor"] = row->amount;
            addPaymentTypeIncome(facts, row->label, row->amount, true);
        }
    } else if (row->expense) {
        const CashOperationRecord& expense = *row->expense;
        // A repair's refund counts with its repair (the repair rule); a
        // rental's own money with its rental, as less of its revenue.
        if (isRentalOwnMoneyRow(expense.entity_type, expense.entity_id)) return {};
        // The tests below are independent, so one expense may set several facts. An advance paid
        // in cash can appear as an advance and as a cash expense, and these facts are not meant to
        // be added up.
        if (isOrdinaryExpense(expense) && !isRepairMoneyOperation(expense)) facts["expense_minor"] = row->amount;
        if (isEncashmentOperation(expense)) facts["encashment_minor"] = row->amount;
        if (isAdvanceExpense(expense)) {
            facts["payroll_advance_minor"] = row->amount;
            std::string advancePoint = advancePointOf(operation.payload, directory());
            // The employee's point replaces the row's for the whole contribution, so any other
            // fact of the same row moves with it. When no point is found, the row's own stays.
            if (!advancePoint.empty()) point = std::move(advancePoint);
        }
        if (isCashPaymentMethod(row->label) && !isRepairMoneyOperation(expense))
            facts["cash_expense_minor"] = row->amount;
    }
    // Ends here for an income that is not manual and for an expense that met none of the tests.
    if (facts.empty()) return {};
    AnalyticsContribution contribution =
        ruleContribution("cash_operation", operation.entityId, "operation", row->day, point, std::string());
    contribution.facts = std::move(facts);
    return {std::move(contribution)};
}

}  // namespace nurv
